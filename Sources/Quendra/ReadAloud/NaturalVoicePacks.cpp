// The voice packs on disk: where they live, what they hold, their download and their deletion.
#include "Sources/Quendra/ReadAloud/PocketVoice.hpp"

#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Transcription/ModelSource.hpp"
#include "Velomir/ModelHub/DownloadConfig.hpp"
#include "Velomir/ModelHub/Repo.hpp"
#include "Velomir/ModelHub/SubfolderDownload.hpp"
#include "Velomir/ModelHub/SynthesisModelNames.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"
#include "Velomir/TTS/Kokoro/KokoroOnnxSet.hpp"
#include "Velomir/TTS/Pocket/PocketTTSError.hpp"
#include "Velomir/TTS/Pocket/PocketTtsConstants.hpp"
#include "Velomir/TTS/TtsCacheDirectory.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace quendra {

namespace fs = std::filesystem;
using velomir::PocketTtsLanguage;

namespace {

std::string joined(const std::vector<std::string>& names, const char* separator) {
    std::string text;
    for (const auto& name : names) text += (text.empty() ? "" : separator) + name;
    return text;
}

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

fs::path packFolder(const fs::path& root, PocketTtsLanguage language) {
    return repositoryFolder(root) / velomir::repoPath(language);
}

fs::path modelsFolder(const fs::path& root) { return root / velomir::PocketTtsConstants::modelsFolderName; }

fs::path kokoroSet(const fs::path& root) { return velomir::KokoroOnnxSet::folder(modelsFolder(root)); }

std::string seconds(std::chrono::steady_clock::time_point start) {
    return foundation::fixedDecimal(foundation::secondsSince(start), 1) + "s";
}

// The parts of a path below the pack ("/a/b" gives a, b); nothing when a part is empty, "." or
// "..", so no listed path can name a place outside the pack or two names for one file.
std::optional<std::vector<std::string>> safeParts(const std::string& rest) {
    std::vector<std::string> parts;
    if (rest.empty()) return parts;
    for (std::size_t start = 1; start <= rest.size();) {
        const auto slash = std::min(rest.find('/', start), rest.size());
        std::string part = rest.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..") return std::nullopt;
        parts.push_back(std::move(part));
        start = slash + 1;
    }
    return parts;
}

}  // namespace

PocketVoice::IncompleteDownload::IncompleteDownload(std::vector<std::string> files)
    : std::runtime_error("missing or empty after download: " + joined(files, ", ")), files_(std::move(files)) {}

const std::map<std::string, PocketVoice::Pack>& PocketVoice::packs() {
    static const std::map<std::string, Pack> table{{"en", {"en", PocketTtsLanguage::english, "azelma", 371'548'535}}};
    return table;
}

const PocketVoice::Pack& PocketVoice::english() { return packs().at("en"); }

PocketVoice::Pack PocketVoice::kokoro(const std::string& voice) {
    return {"en", PocketTtsLanguage::english, voice, velomir::KokoroOnnxSet::kDownloadBytes, Engine::kokoro};
}

std::optional<PocketVoice::Pack> PocketVoice::readingPack(const std::string& language, const Settings& settings) {
    const auto found = packs().find(language);
    if (found == packs().end()) return std::nullopt;
    if (language != "en" || isInstalled(found->second) || ModelSources::fromEnvironment().mirrorGiven())
        return found->second;
    const std::string given = settings.naturalVoiceName.get();
    if (!given.empty() && isInstalled(kokoro(given))) return kokoro(given);
    return kokoro();
}

fs::path PocketVoice::packsFolder() {
    const char* folder = std::getenv("QUENDRA_POCKET_DIR");
    if (folder && *folder) return fs::path(folder);
    return velomir::TtsCacheDirectory::baseURL();
}

fs::path PocketVoice::folder(const Pack& pack, const fs::path& root) {
    return pack.engine == Engine::kokoro ? kokoroSet(root) : packFolder(root, pack.pocket);
}

fs::path PocketVoice::completionMarker(const fs::path& root, const Pack& pack) {
    return folder(pack, root) / (".quendra-" + pack.voice + "-complete");
}

std::set<std::string> PocketVoice::constantsFiles(const std::string& voice) {
    return {"bos_emb.bin", "bos_before_voice.bin", "text_embed_table.bin", "tokenizer.model", voice + ".safetensors"};
}

std::vector<fs::path> PocketVoice::requiredFiles(const fs::path& root, PocketTtsLanguage language,
                                                 const std::string& voice) {
    const fs::path pack = packFolder(root, language);
    std::vector<fs::path> files;
    for (const auto& bundle : modelBundles()) files.push_back(pack / bundle);
    for (const auto& file : constantsFiles(voice))
        files.push_back(pack / velomir::ModelNames::PocketTTS::constantsDirectory / file);
    return files;
}

bool PocketVoice::isInstalled(const Pack& pack) {
    try {
        const fs::path root = packsFolder();
        if (pack.engine == Engine::kokoro) {
            const fs::path set = kokoroSet(root);
            return velomir::KokoroOnnxSet::isComplete(set) && fs::is_regular_file(set / (pack.voice + ".bin"));
        }
        if (!fs::exists(completionMarker(root, pack))) return false;
        const auto files = requiredFiles(root, pack.pocket, pack.voice);
        return std::all_of(files.begin(), files.end(), [](const fs::path& file) { return fs::exists(file); });
    } catch (...) {
        return false;
    }
}

std::optional<std::int64_t> PocketVoice::sizeOnDisk(const fs::path& path) {
    std::error_code error;
    const auto status = fs::status(path, error);
    if (error || !fs::exists(status)) return std::nullopt;
    if (fs::is_regular_file(status)) return static_cast<std::int64_t>(fs::file_size(path, error));
    std::int64_t total = 0;
    for (fs::recursive_directory_iterator it(path, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error)) total += static_cast<std::int64_t>(it->file_size(error));
    return total;
}

std::vector<fs::path> PocketVoice::missingFiles(const fs::path& root, PocketTtsLanguage language,
                                                const std::string& voice) {
    std::vector<fs::path> missing;
    for (const auto& file : requiredFiles(root, language, voice)) {
        const auto size = sizeOnDisk(file);
        if (!size || *size == 0) missing.push_back(file);
    }
    return missing;
}

std::int64_t PocketVoice::bytesOnDisk(const fs::path& root, PocketTtsLanguage language) {
    return sizeOnDisk(packFolder(root, language)).value_or(0);
}

std::int64_t PocketVoice::locatePack(const Pack& pack) {
    const fs::path root = packsFolder();
    return pack.engine == Engine::kokoro ? sizeOnDisk(folder(pack, root)).value_or(0) : bytesOnDisk(root, pack.pocket);
}

bool PocketVoice::isPackFile(const std::string& repositoryPath, PocketTtsLanguage language, const std::string& voice) {
    const std::string base(velomir::repoPath(language));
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

void PocketVoice::download(const Pack& pack, const std::function<void(double)>& progress) {
    download(pack, progress, ModelSources::shared());
}

void PocketVoice::download(const Pack& pack, const std::function<void(double)>& progress,
                           const ModelSources& sources) {
    if (isInstalled(pack)) {
        if (progress) progress(1.0);
        return;
    }
    const fs::path root = packsFolder();
    const auto start = std::chrono::steady_clock::now();
    if (pack.engine == Engine::kokoro) {
        appLog("natural voice: downloading " + pack.language + " (" + velomir::KokoroOnnxSet::kRepository +
               ", made into " + velomir::KokoroOnnxSet::kFolder + ")");
        const auto attempt = [&](const velomir::DownloadProgressHandler& report) {
            velomir::KokoroOnnxSet::ensure(modelsFolder(root), [&](const velomir::DownloadProgress& step) {
                if (report) report(step);
                if (progress) progress(step.fractionCompleted);
            });
        };
        // The export is on the public hub; our own copy is asked only as a mirror.
        const std::string name = "Natural voice: " + pack.language;
        if (sources.mirrorGiven())
            withModelSources(name, folder(pack, root), attempt, sources);
        else
            withModelSource(name, folder(pack, root), attempt, sources.fallback);
        if (!isInstalled(pack))
            throw velomir::KokoroAneError::voicePackMissing(folder(pack, root) / (pack.voice + ".bin"));
        foundation::checkCancellation();
        if (progress) progress(1.0);
        appLog("natural voice: " + pack.language + " made and checked (kokoro), " +
               std::to_string(sizeOnDisk(folder(pack, root)).value_or(0)) + " bytes in " + seconds(start));
        return;
    }
    const std::string repoPath(velomir::repoPath(pack.pocket));
    const auto attempt = [&](const velomir::DownloadProgressHandler& report) {
        velomir::ModelHub::downloadSubfolder(
            velomir::Repo::pocketTts, repoPath, repositoryFolder(root), velomir::DownloadConfig::defaults(),
            [&](const velomir::DownloadProgress& step) {
                if (report) report(step);
                if (progress) progress(step.fractionCompleted);
            },
            [&](const std::string& path) { return !isPackFile(path, pack.pocket, pack.voice); });
    };
    for (int round = 0;; ++round) {
        fs::create_directories(repositoryFolder(root));
        appLog("natural voice: downloading " + pack.language + " (" + repoPath + ")" + (round ? ", again" : ""));
        withModelSources("Natural voice: " + pack.language, repositoryFolder(root) / repoPath, attempt, sources);
        const auto missing = missingFiles(root, pack.pocket, pack.voice);
        if (missing.empty()) break;
        std::vector<std::string> names;
        for (const auto& file : missing) names.push_back(file.filename().string());
        if (round > 0) throw IncompleteDownload(names);
        foundation::checkCancellation();
        appLog("natural voice: " + pack.language + " incomplete after download (" + joined(names, ", ") +
               "); deleting it and downloading once more");
        deletePack(pack.pocket);
    }
    foundation::checkCancellation();
    foundation::writeFileAtomically(completionMarker(root, pack), std::string_view());
    if (progress) progress(1.0);
    appLog("natural voice: " + pack.language + " downloaded and checked (" +
           std::to_string(requiredFiles(root, pack.pocket, pack.voice).size()) + " files), " +
           std::to_string(bytesOnDisk(root, pack.pocket)) + " bytes in " + seconds(start));
}

void PocketVoice::deletePack(PocketTtsLanguage language) {
    const fs::path root = fs::weakly_canonical(packsFolder());
    const fs::path pack = fs::weakly_canonical(packFolder(root, language));
    const std::string path = pack.string(), base = root.string();
    if (!path.ends_with("/" + std::string(velomir::repoPath(language))) || !path.starts_with(base + "/"))
        throw velomir::PocketTTSError::downloadFailed("refusing to delete " + path);
    fs::remove_all(pack);
}

void PocketVoice::deletePack(const Pack& pack) {
    if (pack.engine == Engine::pocket) return deletePack(pack.pocket);
    const fs::path root = fs::weakly_canonical(packsFolder());
    const fs::path set = fs::weakly_canonical(kokoroSet(root));
    if (set.parent_path() != modelsFolder(root) || set.filename() != velomir::KokoroOnnxSet::kFolder)
        throw velomir::PocketTTSError::downloadFailed("refusing to delete " + set.string());
    velomir::KokoroOnnxSet::remove(set);
}

std::string PocketVoice::addKokoroVoice(const fs::path& file) {
    const fs::path set = kokoroSet(packsFolder());
    if (!velomir::KokoroOnnxSet::isComplete(set))
        throw velomir::KokoroAneError::modelNotLoaded(std::string(velomir::KokoroOnnxSet::kFolder));
    const auto name = velomir::KokoroOnnxSet::addVoice(set, file);
    appLog("natural voice: took the voice " + name + " from " + file.filename().string());
    return name;
}

}  // namespace quendra
