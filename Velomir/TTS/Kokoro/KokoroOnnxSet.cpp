/*
 * Keeps a Kokoro model set under the models folder and makes it when it is not complete. The way
 * through is ensure: it returns a complete set at once, and otherwise takes a lock, downloads the
 * export, has the source's making fill a staged folder and commits that folder as the set. One
 * test of completeness decides at each point: before the lock, after it, and on the staged result.
 * Download and making report on a single scale from 0 to 1, and voices already in the set are
 * carried into its replacement.
 */
#include "Velomir/TTS/Kokoro/KokoroOnnxSet.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/FileLock.hpp"
#include "Platform/Foundation/StagedFolder.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/HubFilesDownload.hpp"
#include "Velomir/ModelHub/ModelRegistry.hpp"
#include "Velomir/Onnx/OnnxGraph.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneConstants.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneSynthesisTypes.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneVoicePack.hpp"
#include "Velomir/TTS/Kokoro/KokoroOnnxImport.hpp"
#include "Velomir/TTS/TtsCacheDirectory.hpp"

#include <algorithm>
#include <atomic>
#include <memory>

namespace velomir::KokoroOnnxSet {
namespace {

namespace fs = std::filesystem;

// The share of the job the download takes; the making fills the rest.
constexpr double kDownloadShare = 0.9;
constexpr std::size_t kLongestVoiceName = 64;

const AppLogger& setLogger() {
    static const AppLogger logger("KokoroOnnxSet");
    return logger;
}

std::string defaultVoiceFile() { return defaultVoice(KokoroAneVariant::english) + ".bin"; }

// The name becomes a file name in the set, so separators, dots and spaces are refused. The ranges
// are spelled out because std::isalnum depends on the locale.
bool isVoiceName(const std::string& name) {
    return !name.empty() && name.size() <= kLongestVoiceName &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
           });
}

// The voices of the set in place (the fixed style, or what the user gave in its place, and the
// user's others) into the one that replaces it.
void keepVoices(const fs::path& from, const fs::path& into) {
    // On a first making there is no old set: the iterator then reports an error and the loop does
    // not run. This error is not passed on, since having no voices to keep is normal.
    std::error_code error;
    for (fs::directory_iterator it(from, error), end; !error && it != end; it.increment(error)) {
        const auto& path = it->path();
        if (path.extension() != ".bin" || !it->is_regular_file()) continue;
        std::error_code copyError;
        // Overwrites the default voice the making has just written, so an af_heart the user gave
        // wins over the fixed style. A voice that cannot be copied costs a warning, not the whole
        // making.
        fs::copy_file(path, into / path.filename(), fs::copy_options::overwrite_existing, copyError);
        if (copyError) setLogger().warning("Could not keep the voice " + path.string() + ": " + copyError.message());
    }
}

// The order matters: make, check, keep the voices, commit. The check comes before the old voices
// are copied, so an old af_heart.bin cannot hide that the making wrote none, and the commit is
// reached only by a complete set.
void makeFromExport(const fs::path& set, const fs::path& fetched, const Source& source,
                    const DownloadProgressHandler& progress) {
    foundation::StagedFolder staged(set);
    source.making(fetched / kModelFile, fetched / kTokenizerFile, staged.path(), [&](double done) {
        // Maps the making's own 0 to 1 onto 0.9 to 1: a report of 0.5 becomes 0.95. Values outside
        // the range are clamped, so they cannot fall back into the download's share.
        if (progress) progress({kDownloadShare + (1 - kDownloadShare) * std::clamp(done, 0.0, 1.0),
                                DownloadPhase::compiling(kFolder)});
    });
    if (!isComplete(staged.path()))
        throw KokoroAneError::modelNotLoaded(std::string(kFolder) + " (the making left it incomplete)");
    keepVoices(set, staged.path());
    staged.commit();
}

}  // namespace

KokoroAneVersion defaultModelSet(KokoroAneVariant variant) {
    return variant == KokoroAneVariant::english && ModelRegistry::asksPublicHub() ? KokoroAneVersion::onnx
                                                                                   : KokoroAneVersion::legacy;
}

fs::path folder(const std::optional<fs::path>& models) {
    return (models ? *models : TtsCacheDirectory::modelsFolder()) / kFolder;
}

// Tests that the files are there and does not read them. The error code keeps a missing or
// unreachable path from throwing; it simply counts as absent.
bool isComplete(const fs::path& set) {
    std::error_code error;
    for (const auto stage : allCases<KokoroAneStage>())
        if (!fs::is_regular_file(set / std::string(modelFileName(stage)) / "model.mil", error)) return false;
    return fs::is_regular_file(set / "vocab.json", error) && fs::is_regular_file(set / defaultVoiceFile(), error);
}

fs::path exportFolder(const fs::path& set) {
    return set.parent_path() / ("." + set.filename().string() + ".export");
}

// No voice is handed on, which selects the fixed style. The name it is written under has to match
// defaultVoiceFile(), or isComplete would turn down the staged set.
Making importMaking() {
    return [](const fs::path& model, const fs::path& tokenizer, const fs::path& into,
              const std::function<void(double)>& progress) {
        KokoroOnnxImport::writeModelSet(model, tokenizer, into, std::nullopt, KokoroOnnxImport::kDefaultVoice,
                                        [&](double fraction, const std::string&) {
                                            if (progress) progress(fraction);
                                        });
    };
}

namespace {

// The caller's handler, and a log line at every tenth of the job, so that a making nobody
// watches still shows in the log.
DownloadProgressHandler loggingEveryTenth(const DownloadProgressHandler& progress) {
    // Shared because a std::function may be copied, and the copies must count together; atomic so
    // that reports may come from several threads.
    auto logged = std::make_shared<std::atomic<int>>(0);
    return [progress, logged](const DownloadProgress& step) {
        if (progress) progress(step);
        const int tenth = int(std::clamp(step.fractionCompleted, 0.0, 1.0) * 10);
        // A failed exchange loads the current value into seen, so the loop ends once another
        // thread has logged this tenth or a later one. No tenth is logged twice, and a jump from
        // 0.1 to 0.4 logs 40% alone.
        for (int seen = logged->load(); tenth > seen;)
            if (logged->compare_exchange_weak(seen, tenth)) {
                setLogger().info(std::string(kFolder) + ": " + std::to_string(tenth * 10) + "% (" +
                                 (step.phase.kind() == DownloadPhase::Kind::compiling ? "making the set" : "fetching the export") +
                                 ")");
                break;
            }
    };
}

}  // namespace

fs::path ensure(const std::optional<fs::path>& models, const DownloadProgressHandler& callerProgress,
                const Source& source, const DownloadConfig& config) {
    const auto set = folder(models);
    if (isComplete(set)) return set;
    std::error_code error;
    // The lock file lies beside the set, so the parent folder has to be there before the lock is
    // taken.
    fs::create_directories(set.parent_path(), error);
    // Held until the function returns, so it covers the download, the making and the clearing
    // away.
    const foundation::FileLock lock(set.parent_path() / ("." + set.filename().string() + ".making"));
    if (isComplete(set)) return set;  // made while this one waited
    const fs::path fetched = exportFolder(set);
    const auto progress = loggingEveryTenth(callerProgress);
    setLogger().info("Making " + set.string() + " from " + source.repoId + " at " + ModelRegistry::baseURL());
    // Stands outside the try below, so a failed transfer leaves what was fetched in place for the
    // next attempt.
    ModelHub::downloadHubFiles({source.repoId, ModelRegistry::revision(source.repoId, source.revision),
                                {kModelFile, kTokenizerFile}},
                               fetched, config, ProgressReporter{progress, kDownloadShare});
    // Only the two error types that speak against the export files lead to their removal. Others,
    // such as a filesystem error while writing, pass through and keep the download.
    try {
        makeFromExport(set, fetched, source, progress);
    } catch (const OnnxError&) {
        fs::remove_all(fetched, error);  // fetched anew next time: these files make no set
        throw;
    } catch (const KokoroAneError&) {
        fs::remove_all(fetched, error);
        throw;
    }
    // The set is already in place, so a failure to clear up is ignored.
    fs::remove_all(fetched, error);
    if (progress) progress({1.0, DownloadPhase::compiling(kFolder)});
    setLogger().info("Made " + set.string());
    return set;
}

void remove(const fs::path& set) {
    // These overloads throw. The export goes first, so if it cannot be removed the set is still
    // untouched.
    fs::remove_all(exportFolder(set));
    fs::remove_all(set);
}

std::string addVoice(const fs::path& set, const fs::path& voiceFile) {
    const std::string name = voiceFile.stem().string();
    if (voiceFile.extension() != ".bin" || !isVoiceName(name))
        throw KokoroAneError::invalidVoicePack("a voice file is named <voice>.bin, the voice in letters, digits, _ and -, "
                                               "not " + voiceFile.filename().string());
    // Loaded and checked before anything is written, so a bad file leaves a voice of the same name
    // in the set as it was.
    const auto pack = KokoroAneVoicePack::load(voiceFile);
    foundation::writeFileAtomically(set / (name + ".bin"), pack.floatBytes());
    setLogger().info("Took the voice " + name + " into " + set.string());
    return name;
}

}  // namespace velomir::KokoroOnnxSet
