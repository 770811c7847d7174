// Bringing a version's bundles and vocabulary into the model cache.
#include "Velomir/ASR/Parakeet/AsrModels.hpp"

#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/FileFetcher.hpp"
#include "Velomir/ModelHub/ModelNames.hpp"
#include "Velomir/ModelHub/ModelRegistry.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Network/URL.hpp"

namespace velomir {
namespace fs = std::filesystem;

// Fills the model cache for one model version and hands back the folder that the loading side
// reads. A set that is already complete is returned untouched; a forced call clears the folder
// first. From there a set is either made from a checkpoint on this machine, or its bundles are
// fetched from the hub one by one and its vocabulary last. The bundles are loaded once here as a
// check and loaded again by load, so downloadAndLoad runs the two in that order on the same
// folder.
std::filesystem::path AsrModels::download(std::optional<fs::path> directory, bool force,
                                          AsrModelVersion version,
                                          ParakeetEncoderPrecision precision,
                                          const DownloadProgressHandler& progressHandler,
                                          const ParakeetCheckpointSource& checkpoint) {
    checkPlatformSupport(version);
    const fs::path target = directory ? *directory : defaultCacheDirectory(version);
    logger().info("Downloading ASR models to: " + target.string());
    // The hub is given the parent folder as its root. Pass directory without a trailing slash,
    // since parent_path of "a/b/" is "a/b" and not "a".
    const fs::path root = target.parent_path();
    if (force) {
        std::error_code error;
        if (fs::exists(target, error)) fs::remove_all(target);  // a failure is thrown
    } else if (modelsExist(target, version, precision)) {
        logger().info("ASR models already present at: " + target.string());
        return target;
    }
    // This branch returns before ensureVocabulary, so the vocabulary has to come out of the making
    // along with the bundles.
    if (madeFromCheckpoint(version, precision)) {
        ParakeetCheckpointSet::ensure(repositoryFolder(target, version), {precision, progressHandler, checkpoint});
        return target;
    }
    const FileNames names = fileNames(version, precision);
    const auto neural = fallbackConfiguration().computeUnits;
    std::vector<DownloadSpec> layouts;
    // A fused version has no encoder bundle to ask for, and its preprocessor gets the configured
    // units. A split version pins the preprocessor to the CPU. loadSet makes the same choice, so
    // the check here uses the units of the later load.
    if (hasFusedEncoder(version)) {
        layouts = {{std::string(ModelNames::ASR::preprocessorFile), neural},
                 {names.decoder, neural},
                 {names.joint, neural}};
    } else {
        layouts = {{std::string(ModelNames::ASR::preprocessorFile), coreml::MLComputeUnits::cpuOnly},
                 {names.encoder, neural},
                 {names.decoder, neural},
                 {names.joint, neural}};
    }
    // Each call fetches, loads and checks one bundle; the models themselves are not kept.
    for (const auto& layout : layouts)
        loadWithRecovery(repo(version), {layout.fileName}, root, layout.computeUnits,
                         variant(version, precision), progressHandler);
    ensureVocabulary(version, precision, target);
    logger().info("Successfully downloaded ASR models");
    return target;
}

void AsrModels::ensureVocabulary(AsrModelVersion version, ParakeetEncoderPrecision precision,
                                 const fs::path& directory) {
    const std::string file = fileNames(version, precision).vocabulary;
    const fs::path path = repositoryFolder(directory, version) / file;
    std::error_code error;
    // Presence is enough here; the content is not looked at until the set is loaded. A status
    // error also reads as absent and leads to a fetch.
    if (fs::exists(path, error)) return;
    logger().info("Vocabulary " + file + " missing after model download; fetching directly");
    const std::string address = ModelRegistry::baseURL() + "/" +
                                ModelRegistry::resolveRepoId(remotePath(repo(version))) +
                                "/resolve/main/" + file;
    auto url = network::URL::parse(address);
    if (!url) throw ModelRegistry::Error(address);
    const std::vector<uint8_t> bytes = ModelHub::fetchFile(*url, file, 4, 1.0);
    // The folder may not exist yet when this is called on its own. The atomic write keeps a
    // broken-off write from leaving half a file, which the presence check above would accept on
    // the next call.
    fs::create_directories(path.parent_path());
    foundation::writeFileAtomically(path, bytes);
    // Whole kilobytes, rounded down: 10002 bytes are logged as 9 KB.
    logger().info("Downloaded vocabulary " + file + " (" + std::to_string(bytes.size() / 1024) +
                  " KB)");
}

AsrModels AsrModels::downloadAndLoad(std::optional<fs::path> directory,
                                     std::optional<coreml::MLModelConfiguration> configuration,
                                     AsrModelVersion version, ParakeetEncoderPrecision precision,
                                     std::optional<coreml::MLComputeUnits> encoderComputeUnits,
                                     const DownloadProgressHandler& progressHandler,
                                     const ParakeetCheckpointSource& checkpoint) {
    // Not forced, so a complete set costs no fetch.
    const fs::path folder = download(std::move(directory), false, version, precision, progressHandler, checkpoint);
    return load(folder, std::move(configuration), version, precision, encoderComputeUnits, progressHandler,
                checkpoint);
}

}  // namespace velomir
