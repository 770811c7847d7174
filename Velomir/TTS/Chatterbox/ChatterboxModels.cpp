#include "Velomir/TTS/Chatterbox/ChatterboxModels.hpp"

#include "Platform/CoreML/MLModel.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/DownloadConfig.hpp"
#include "Velomir/ModelHub/SynthesisModelNames.hpp"
#include "Velomir/ModelHub/OfflineMode.hpp"
#include "Velomir/ModelHub/RepoDownload.hpp"
#include "Velomir/ModelHub/ResolvedFileFetch.hpp"
#include "Velomir/ModelHub/RetryPolicy.hpp"
#include "Velomir/TTS/TtsCacheDirectory.hpp"

#include <system_error>

namespace velomir {

namespace fs = std::filesystem;
namespace Names = ModelNames::Chatterbox;

namespace {

constexpr const char* localFolder = "chatterbox-multilingual";
// Far above the largest auxiliary file (the tables are about 40 MB in half precision).
constexpr std::uint64_t maximumAuxiliaryBytes = std::uint64_t{1} << 30;

const AppLogger& chatterboxModelsLogger() {
    static const AppLogger shared("ChatterboxModels");
    return shared;
}

std::shared_ptr<coreml::MLModel> loadBundle(const fs::path& repoDir, std::string_view name) {
    coreml::MLModelConfiguration configuration;
    configuration.computeUnits = coreml::MLComputeUnits::cpuAndGPU;
    return coreml::MLModel::load(repoDir / name, configuration);
}

bool allPresent(const fs::path& repoDir) {
    std::error_code error;
    for (const auto name : {Names::prefillFile, Names::decodeFile, Names::flowFile, Names::vocoderFile})
        if (!fs::exists(repoDir / name, error)) return false;
    for (const auto file : Names::auxiliaryFiles)
        if (!fs::exists(repoDir / file, error)) return false;
    return true;
}

}  // namespace

fs::path ChatterboxModels::defaultCacheDirectory() {
    const fs::path root = TtsCacheDirectory::baseURL() / "Models";
    fs::create_directories(root);
    return root;
}

ChatterboxAuxiliaryAssets ChatterboxModels::loadAuxiliaryAssets(const fs::path& repoDir) {
    auto tokenizer = std::make_shared<const ChatterboxTokenizer>(repoDir / Names::auxiliaryFiles[2]);
    auto tables = std::make_shared<const ChatterboxTables>(repoDir / Names::auxiliaryFiles[0]);
    auto voice = std::make_shared<const ChatterboxTables::Voice>(repoDir / Names::auxiliaryFiles[1]);
    tables->validate(*voice);
    tokenizer->validate(tables->textEmb.rows);
    return {std::move(tokenizer), std::move(tables), std::move(voice)};
}

void ChatterboxModels::fetchAuxiliaryAssets(const fs::path& repoDir) {
    for (const auto file : Names::auxiliaryFiles) {
        const fs::path destination = repoDir / file;
        std::error_code error;
        if (fs::exists(destination, error)) continue;
        fs::create_directories(destination.parent_path());
        ModelHub::fetchResolvedFile(Repo::chatterbox, std::string(file), destination, "chatterbox " + std::string(file),
                                    chatterboxModelsLogger(), maximumAuxiliaryBytes);
    }
}

ChatterboxModels ChatterboxModels::download(const std::optional<fs::path>& directory,
                                            const DownloadProgressHandler& progressHandler) {
    const fs::path root = directory ? *directory : defaultCacheDirectory();
    const fs::path repoDir = root / localFolder;
    if (allPresent(repoDir)) {
        chatterboxModelsLogger().info("Chatterbox assets found in cache at " + repoDir.string());
    } else {
        chatterboxModelsLogger().info("Downloading Chatterbox Multilingual CoreML assets from HuggingFace\u2026");
        ModelHub::downloadRepo(Repo::chatterbox, root, std::nullopt, {}, DownloadConfig::defaults(), progressHandler);
        fetchAuxiliaryAssets(repoDir);
    }

    ChatterboxModels models;
    models.prefill = loadBundle(repoDir, Names::prefillFile);
    models.decode = loadBundle(repoDir, Names::decodeFile);
    models.flow = loadBundle(repoDir, Names::flowFile);
    models.vocoder = loadBundle(repoDir, Names::vocoderFile);
    models.repoDir = repoDir;

    ChatterboxAuxiliaryAssets assets;
    try {
        assets = loadAuxiliaryAssets(repoDir);
    } catch (const std::exception& error) {
        if (ModelHub::offlineMode()) {
            chatterboxModelsLogger().warning(
                std::string("Offline mode: aux assets failed to load and re-fetch blocked. ") + error.what());
            throw;
        }
        if (RetryPolicy::isCancellation(std::current_exception())) throw;
        chatterboxModelsLogger().warning(std::string("Aux assets failed to load (") + error.what() + "); re-fetching");
        for (const auto file : Names::auxiliaryFiles) {
            std::error_code ignored;
            fs::remove(repoDir / file, ignored);
        }
        fetchAuxiliaryAssets(repoDir);
        assets = loadAuxiliaryAssets(repoDir);
    }
    models.tokenizer = std::move(assets.tokenizer);
    models.tables = std::move(assets.tables);
    models.voice = std::move(assets.voice);
    return models;
}

}  // namespace velomir
