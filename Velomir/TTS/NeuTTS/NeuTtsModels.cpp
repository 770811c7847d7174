/*
 * Finds or downloads the engine's files, then loads three CoreML models and the tokenizer into one
 * NeuTtsModels value. The list from requiredFiles decides between cache and download, and it names
 * one sample file for each speaker in the constants. Speaker samples still absent after the
 * repository download are fetched one by one. Any exception on the way leaves the caller without a
 * partly filled value.
 */
#include "Velomir/TTS/NeuTTS/NeuTtsModels.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/DownloadConfig.hpp"
#include "Velomir/ModelHub/RepoDownload.hpp"
#include "Velomir/ModelHub/ResolvedFileFetch.hpp"
#include "Velomir/ModelHub/SynthesisModelNames.hpp"
#include "Velomir/TTS/NeuTTS/NeuTtsConstants.hpp"
#include "Velomir/TTS/TtsCacheDirectory.hpp"

#include <system_error>

namespace velomir {

namespace fs = std::filesystem;
namespace NeuTtsNames = ModelNames::NeuTts;

namespace {

// Far above a speaker reference (a few seconds of codes and a transcript).
constexpr std::uint64_t maximumSpeakerSampleBytes = std::uint64_t{16} << 20;

const AppLogger& neuTtsModelsLogger() {
    static const AppLogger shared("NeuTtsModels");
    return shared;
}

// Each call builds its own configuration, so the compute units picked for one model do not carry
// over to the next.
std::shared_ptr<coreml::MLModel> loadNeuTtsBundle(const fs::path& repoDir, std::string_view name,
                                            coreml::MLComputeUnits units) {
    coreml::MLModelConfiguration configuration;
    configuration.computeUnits = units;
    return coreml::MLModel::load(repoDir / name, configuration);
}

// Only tests that the paths exist, not what they hold. The error_code form makes a path that
// cannot be examined count as absent, which leads to the download instead of an exception.
bool neuTtsFilesPresent(const fs::path& repoDir) {
    std::error_code error;
    for (const auto& name : NeuTtsModels::requiredFiles())
        if (!fs::exists(repoDir / name, error)) return false;
    return true;
}

}  // namespace

fs::path NeuTtsModels::defaultCacheDirectory() {
    return TtsCacheDirectory::ensureModelsFolder();
}

std::vector<std::string> NeuTtsModels::requiredFiles() {
    std::vector<std::string> files{std::string(NeuTtsNames::prefillFile), std::string(NeuTtsNames::decodeFile),
                                   std::string(NeuTtsNames::codecDecoderFile), std::string(NeuTtsNames::tokenizerFile)};
    // A speaker added to the constants becomes required here too, so a cache filled earlier no
    // longer counts as complete and load takes the download branch again.
    for (const auto speaker : NeuTtsConstants::speakers) files.push_back("samples/" + std::string(speaker) + ".json");
    return files;
}

void NeuTtsModels::ensureSpeakerSamples(const fs::path& repoDir) {
    fs::create_directories(repoDir / "samples");
    for (const auto speaker : NeuTtsConstants::speakers) {
        // One relative path serves as the name in the repository and as the place under repoDir,
        // so a fetched sample lands exactly where requiredFiles looks for it.
        const std::string path = "samples/" + std::string(speaker) + ".json";
        std::error_code error;
        // Samples already on disk are kept, so a repeated call after a failure fetches only those
        // still absent.
        if (fs::exists(repoDir / path, error)) continue;
        ModelHub::fetchResolvedFile(Repo::neuTts, path, repoDir / path, "neutts " + path, neuTtsModelsLogger(),
                                    maximumSpeakerSampleBytes);
    }
}

NeuTtsModels NeuTtsModels::load(const std::optional<fs::path>& directory,
                                const DownloadProgressHandler& progressHandler) {
    const fs::path root = directory ? *directory : defaultCacheDirectory();
    // The models live in the repository's own folder under the root, also when the caller passes a
    // directory; that directory is the parent, not the model folder.
    const fs::path repoDir = root / folderName(Repo::neuTts);
    if (neuTtsFilesPresent(repoDir)) {
        neuTtsModelsLogger().info("NeuTTS-2E assets found in cache at " + repoDir.string());
    } else {
        neuTtsModelsLogger().info("Downloading NeuTTS-2E CoreML assets from HuggingFace\u2026");
        // The download gets root, while the steps after it read from repoDir beneath it. Passing
        // repoDir here would mix up the two levels.
        ModelHub::downloadRepo(Repo::neuTts, root, std::nullopt, {}, DownloadConfig{1800, 1048576, 120, 4},
                               progressHandler);
        // Needed only on this branch, because the cache check above already covers the samples. It
        // has to follow the download so that it fetches only what that left out.
        ensureSpeakerSamples(repoDir);
    }
    NeuTtsModels models;
    // The three models run on different units: prefill may use all of them, decode the CPU and
    // GPU, the codec the CPU and Neural Engine.
    models.prefill = loadNeuTtsBundle(repoDir, NeuTtsNames::prefillFile, coreml::MLComputeUnits::all);
    models.decode = loadNeuTtsBundle(repoDir, NeuTtsNames::decodeFile, coreml::MLComputeUnits::cpuAndGPU);
    models.codec = loadNeuTtsBundle(repoDir, NeuTtsNames::codecDecoderFile, coreml::MLComputeUnits::cpuAndNeuralEngine);
    models.tokenizer = std::make_shared<const NeuTtsBpeTokenizer>(repoDir / NeuTtsNames::tokenizerFile);
    // Keeps the folder with the models, so files beneath it, such as the speaker samples, can be
    // found later without working out the root again.
    models.repoDir = repoDir;
    return models;
}

}  // namespace velomir
