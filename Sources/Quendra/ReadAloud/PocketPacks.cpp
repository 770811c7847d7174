// The Pocket packs on disk (where they live, what they hold, their download and deletion) and the
// compute units their models run on.
#include "Sources/Quendra/ReadAloud/PocketPacks.hpp"

#include "Platform/Foundation/AsciiText.hpp"
#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Transcription/ModelSource.hpp"
#include "Velomir/Engines/SpeechSynthesizers.hpp"
#include "Velomir/ModelHub/DownloadConfig.hpp"
#include "Velomir/ModelHub/Repo.hpp"
#include "Velomir/ModelHub/SubfolderDownload.hpp"
#include "Velomir/ModelHub/SynthesisModelNames.hpp"
#include "Velomir/TTS/Pocket/PocketTTSError.hpp"
#include "Velomir/TTS/Pocket/PocketTtsConstants.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace quendra {

namespace fs = std::filesystem;
using coreml::MLComputeUnits;
using velomir::PocketTtsComputeUnits;
using velomir::PocketTtsLanguage;

namespace {

std::string joined(const std::vector<std::string>& names, const char* separator) {
    std::string text;
    for (const auto& name : names) text += (text.empty() ? "" : separator) + name;
    return text;
}

// The constants folder is left out because its files are checked one by one through
// constantsFiles. Sorting gives the file lists and log messages a fixed order.
std::vector<std::string> modelBundles() {
    std::vector<std::string> bundles;
    for (const auto& name : velomir::ModelNames::PocketTTS::requiredModels(velomir::PocketTtsPrecision::fp16,
                                                                           velomir::PocketTtsModelPlacement::gpu))
        if (name != velomir::ModelNames::PocketTTS::constantsDirectory) bundles.push_back(name);
    std::sort(bundles.begin(), bundles.end());
    return bundles;
}

fs::path repositoryFolder(const fs::path& root) {
    return root / velomir::PocketTtsConstants::modelsFolderName / velomir::folderName(velomir::Repo::pocketTts);
}

// The voice is not part of the path: packs of one language share this folder, whatever their
// voice, and deleting it removes them all.
fs::path packFolder(const fs::path& root, PocketTtsLanguage language) {
    return repositoryFolder(root) / velomir::repoPath(language);
}

// Throws for a language that packLanguage does not know, and so do folder, isInstalled, download,
// remove and configure, which all come through here.
PocketTtsLanguage languageOf(const VoicePack& pack) {
    const auto language = PocketPacks::packLanguage(pack.language);
    if (!language) throw velomir::PocketTTSError::modelNotFound("no Pocket pack for the language " + pack.language);
    return *language;
}

// The parts of a path below the pack ("/a/b" gives a, b); nothing when a part is empty, "." or
// "..", so no listed path can name a place outside the pack or two names for one file.
std::optional<std::vector<std::string>> safeParts(const std::string& rest) {
    std::vector<std::string> parts;
    if (rest.empty()) return parts;
    // Starts at 1 to step over the leading slash. With "/a/b" the parts begin at 1 and 3, and
    // start then ends at 5, past the size of 4. The "<=" lets "/a/" reach its empty last part, so
    // a trailing slash is refused.
    for (std::size_t start = 1; start <= rest.size();) {
        const auto slash = std::min(rest.find('/', start), rest.size());
        std::string part = rest.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..") return std::nullopt;
        parts.push_back(std::move(part));
        start = slash + 1;
    }
    return parts;
}

// Case and surrounding spaces are ignored, but not tabs. A blank name matches nothing and gives no
// value.
std::optional<MLComputeUnits> unitsNamed(std::string name) {
    const auto first = name.find_first_not_of(' ');
    const auto last = name.find_last_not_of(' ');
    name = first == std::string::npos ? "" : foundation::asciiLowercased(name.substr(first, last - first + 1));
    if (name == "cpu") return MLComputeUnits::cpuOnly;
    if (name == "gpu") return MLComputeUnits::cpuAndGPU;
    if (name == "ane") return MLComputeUnits::cpuAndNeuralEngine;
    if (name == "all") return MLComputeUnits::all;
    return std::nullopt;
}

// The caller supplies the word for a unit that is not set.
std::string unitsName(const std::optional<MLComputeUnits>& units, const char* otherwise) {
    if (!units) return otherwise;
    switch (*units) {
        case MLComputeUnits::cpuOnly:
            return "cpu";
        case MLComputeUnits::cpuAndGPU:
            return "gpu";
        case MLComputeUnits::all:
            return "all";
        case MLComputeUnits::cpuAndNeuralEngine:
            return "ane";
    }
    return otherwise;
}

}  // namespace

PocketPacks::IncompleteDownload::IncompleteDownload(std::vector<std::string> files)
    : std::runtime_error("missing or empty after download: " + joined(files, ", ")), files_(std::move(files)) {}

const VoicePack& PocketPacks::english() {
    static const VoicePack pack{"en", "pocket", "azelma", 371'548'535};
    return pack;
}

// The one place that maps a pack's language to the engine's; a new language has to be added here
// before its pack can be used.
std::optional<PocketTtsLanguage> PocketPacks::packLanguage(const std::string& language) {
    if (language == "en") return PocketTtsLanguage::english;
    return std::nullopt;
}

fs::path PocketPacks::folder(const VoicePack& pack, const fs::path& root) const {
    return packFolder(root, languageOf(pack));
}

// Lies inside the pack folder, so deletePack removes it along with the files it vouches for. The
// voice is in the name, as in ".quendra-azelma-complete", so each voice is marked as complete on
// its own.
fs::path PocketPacks::completionMarker(const fs::path& root, const VoicePack& pack) {
    return packFolder(root, languageOf(pack)) / (".quendra-" + pack.voice + "-complete");
}

// Four files common to all voices and the voice's own; isPackFile and requiredFiles both use this
// set, so what is downloaded and what is checked stay in step.
std::set<std::string> PocketPacks::constantsFiles(const std::string& voice) {
    return {"bos_emb.bin", "bos_before_voice.bin", "text_embed_table.bin", "tokenizer.model", voice + ".safetensors"};
}

std::vector<fs::path> PocketPacks::requiredFiles(const fs::path& root, PocketTtsLanguage language,
                                                 const std::string& voice) {
    const fs::path pack = packFolder(root, language);
    std::vector<fs::path> files;
    for (const auto& bundle : modelBundles()) files.push_back(pack / bundle);
    for (const auto& file : constantsFiles(voice))
        files.push_back(pack / velomir::ModelNames::PocketTTS::constantsDirectory / file);
    return files;
}

// The marker is written last, so files left by a broken download do not count as installed. Files
// are only tested for existence here; their sizes were checked before the marker was written.
bool PocketPacks::isInstalled(const VoicePack& pack, const fs::path& root) const {
    if (!fs::exists(completionMarker(root, pack))) return false;
    const auto files = requiredFiles(root, languageOf(pack), pack.voice);
    return std::all_of(files.begin(), files.end(), [](const fs::path& file) { return fs::exists(file); });
}

// Stricter than isInstalled: a required file that exists but takes no bytes is missing too.
std::vector<fs::path> PocketPacks::missingFiles(const fs::path& root, PocketTtsLanguage language,
                                                const std::string& voice) {
    std::vector<fs::path> missing;
    for (const auto& file : requiredFiles(root, language, voice)) {
        const auto size = sizeOnDisk(file);
        if (!size || *size == 0) missing.push_back(file);
    }
    return missing;
}

// A pack whose size cannot be had counts as 0 bytes.
std::int64_t PocketPacks::bytesOnDisk(const fs::path& root, PocketTtsLanguage language) {
    return sizeOnDisk(packFolder(root, language)).value_or(0);
}

std::int64_t PocketPacks::bytesOnDisk(const VoicePack& pack, const fs::path& root) const {
    return bytesOnDisk(root, languageOf(pack));
}

// Decides which repository paths download fetches. The pack folder and the constants folder pass
// as well as files, and everything below a model bundle passes at any depth. In the constants
// folder only the names from constantsFiles pass, and nothing deeper.
bool PocketPacks::isPackFile(const std::string& repositoryPath, PocketTtsLanguage language, const std::string& voice) {
    const std::string base(velomir::repoPath(language));
    // The slash keeps out a neighbour whose name merely begins alike: with base "a/b", "a/b/d"
    // passes and "a/bc/d" does not.
    if (repositoryPath != base && !repositoryPath.starts_with(base + "/")) return false;
    const auto safe = safeParts(repositoryPath.substr(base.size()));
    if (!safe) return false;
    const auto& parts = *safe;
    if (parts.empty()) return true;
    const auto bundles = modelBundles();
    if (std::find(bundles.begin(), bundles.end(), parts[0]) != bundles.end()) return true;
    if (parts[0] != velomir::ModelNames::PocketTTS::constantsDirectory) return false;
    if (parts.size() == 1) return true;
    return parts.size() == 2 && constantsFiles(voice).contains(parts[1]);
}

// Returns only once every required file is there and the marker is written; otherwise it throws.
// The progress fraction is that of the running attempt, so it can fall back when another one
// starts.
void PocketPacks::download(const VoicePack& pack, const fs::path& root, const std::function<void(double)>& progress,
                           const ModelSources& sources) const {
    const auto language = languageOf(pack);
    const auto start = std::chrono::steady_clock::now();
    const std::string repoPath(velomir::repoPath(language));
    const auto attempt = [&](const velomir::DownloadProgressHandler& report) {
        velomir::ModelHub::downloadSubfolder(
            velomir::Repo::pocketTts, repoPath, repositoryFolder(root), velomir::DownloadConfig::defaults(),
            [&](const velomir::DownloadProgress& step) {
                // Both listeners are optional: report belongs to whoever runs the attempt,
                // progress to the caller of download.
                if (report) report(step);
                if (progress) progress(step.fractionCompleted);
            },
            [&](const std::string& path) { return !isPackFile(path, language, pack.voice); });
    };
    // Two rounds at most. If files are missing after round 0, the pack is deleted and round 1
    // fetches it anew; if they are still missing, IncompleteDownload is thrown and the files stay,
    // without a marker.
    for (int round = 0;; ++round) {
        fs::create_directories(repositoryFolder(root));
        appLog("natural voice: downloading " + pack.language + " (" + repoPath + ")" + (round ? ", again" : ""));
        withModelSources("Natural voice: " + pack.language, repositoryFolder(root) / repoPath, attempt, sources);
        const auto missing = missingFiles(root, language, pack.voice);
        if (missing.empty()) break;
        std::vector<std::string> names;
        for (const auto& file : missing) names.push_back(file.filename().string());
        if (round > 0) throw IncompleteDownload(names);
        // Checked before the deletion, so a cancelled download keeps the files it already has.
        foundation::checkCancellation();
        appLog("natural voice: " + pack.language + " incomplete after download (" + joined(names, ", ") +
               "); deleting it and downloading once more");
        // Without this, an empty file from the first round would still be in place when the second
        // begins.
        deletePack(root, language);
    }
    // A cancellation noticed here leaves the pack without its marker, so it does not count as
    // installed.
    foundation::checkCancellation();
    foundation::writeFileAtomically(completionMarker(root, pack), std::string_view());
    appLog("natural voice: " + pack.language + " downloaded and checked (" +
           std::to_string(requiredFiles(root, language, pack.voice).size()) + " files), " +
           std::to_string(bytesOnDisk(root, language)) + " bytes in " +
           foundation::fixedDecimal(foundation::secondsSince(start), 1) + "s");
}

// Deletes the whole language folder, with every voice and marker in it. A folder that is not there
// is no error, since remove_all then has nothing to do.
void PocketPacks::deletePack(const fs::path& packsRoot, PocketTtsLanguage language) {
    // Both paths are resolved before they are compared, so links and ".." cannot hide where the
    // pack really lies. The weak form also accepts a path that does not exist yet.
    const fs::path root = fs::weakly_canonical(packsRoot);
    const fs::path pack = fs::weakly_canonical(packFolder(root, language));
    const std::string path = pack.string(), base = root.string();
    // The resolved path must still end in the language's repository path and lie below the root. A
    // pack folder that links to somewhere outside the root fails the second test, and nothing is
    // deleted.
    if (!path.ends_with("/" + std::string(velomir::repoPath(language))) || !path.starts_with(base + "/"))
        throw velomir::PocketTTSError::downloadFailed("refusing to delete " + path);
    fs::remove_all(pack);
}

void PocketPacks::remove(const VoicePack& pack, const fs::path& root) const { deletePack(root, languageOf(pack)); }

// Always throws; the file's name is used only for the message.
std::string PocketPacks::addVoice(const fs::path&, const fs::path& file) const {
    throw velomir::PocketTTSError::processingFailed("a Pocket pack takes no voice files (" + file.filename().string() +
                                                    ")");
}

// The engine is given the root that holds the packs, not the pack's own folder. The units are read
// from the environment on each call, so a changed setting applies to the next configuration.
void PocketPacks::configure(velomir::SpeechSynthesizerConfig& config, const VoicePack& pack,
                            const fs::path& root) const {
    config.modelsDirectory = root;
    config.pocket.language = languageOf(pack);
    config.pocket.computeUnits = computeUnits();
}

std::string PocketPacks::loadNote() const { return "units " + unitsText(computeUnits()); }

// All or nothing: one unknown name or a count other than four gives no value. "gpu, ANE,all,cpu"
// sets conditioner to gpu, flowLM to ane, flowDecoder to all and mimiDecoder to cpu.
std::optional<PocketTtsComputeUnits> PocketPacks::parseUnits(const std::string& text) {
    std::vector<MLComputeUnits> units;
    // The "<=" also reads the empty name after a last comma, so "gpu,gpu,gpu,cpu," is refused, as
    // is an empty text.
    for (std::size_t start = 0; start <= text.size();) {
        const auto comma = std::min(text.find(',', start), text.size());
        const auto parsed = unitsNamed(text.substr(start, comma - start));
        if (!parsed) return std::nullopt;
        units.push_back(*parsed);
        start = comma + 1;
    }
    if (units.size() != 4) return std::nullopt;
    PocketTtsComputeUnits result;
    result.conditioner = units[0];
    result.flowLM = units[1];
    result.flowDecoder = units[2];
    result.mimiDecoder = units[3];
    return result;
}

// A variable that is unset or does not parse falls back to gpuPreferred without a message;
// loadNote shows which units are in force.
PocketTtsComputeUnits PocketPacks::computeUnits() {
    const char* text = std::getenv("QUENDRA_POCKET_UNITS");
    if (text)
        if (const auto parsed = parseUnits(text)) return *parsed;
    return PocketTtsComputeUnits::gpuPreferred;
}

// Writes the order that parseUnits reads, so the text can be used as a setting again. With nothing
// set it gives "all,all,all,cpu".
std::string PocketPacks::unitsText(const PocketTtsComputeUnits& units) {
    return unitsName(units.conditioner, "all") + "," + unitsName(units.flowLM, "all") + "," +
           unitsName(units.flowDecoder, "all") + "," + unitsName(units.mimiDecoder, "cpu");
}

}  // namespace quendra
