#pragma once
// A loaded recognizer model set and everything about a version's files: their names, where
// they are cached, how they are found, loaded and downloaded. Copies of the record share the
// model objects.
#include "Velomir/ASR/AsrModelVersion.hpp"
#include "Velomir/ASR/ParakeetImport/ParakeetCheckpointSet.hpp"
#include "Velomir/ASR/TokenVocabulary.hpp"
#include "Velomir/ModelHub/DownloadProgress.hpp"
#include "Velomir/ModelHub/ModelNameSet.hpp"
#include "Velomir/ModelHub/ParakeetEncoderPrecision.hpp"

#include "Platform/CoreML/MLModelConfiguration.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace coreml { class MLModel; }

namespace velomir {

class AppLogger;

struct AsrModels {
    std::shared_ptr<coreml::MLModel> encoder;  // null for the fused front end of tdtCtc110m
    std::shared_ptr<coreml::MLModel> preprocessor;
    std::shared_ptr<coreml::MLModel> decoder;
    std::shared_ptr<coreml::MLModel> joint;
    std::shared_ptr<coreml::MLModel> ctcHead;  // null unless found and loaded
    coreml::MLModelConfiguration configuration;
    TokenVocabulary vocabulary;
    AsrModelVersion version = AsrModelVersion::v3;

    bool usesSplitFrontend() const { return !hasFusedEncoder(version); }

    struct FileNames {
        std::string encoder, decoder, joint, vocabulary;
        bool operator==(const FileNames&) const = default;
    };
    struct ModelSpec {
        std::string fileName;
        coreml::MLComputeUnits computeUnits;
        bool operator==(const ModelSpec&) const = default;
    };
    struct DownloadSpec {
        std::string fileName;
        coreml::MLComputeUnits computeUnits;
        bool operator==(const DownloadSpec&) const = default;
    };

    static const AppLogger& logger();  // category "AsrModels"

    // --- files, folders and configurations
    static FileNames fileNames(AsrModelVersion version,
                               ParakeetEncoderPrecision precision = ParakeetEncoderPrecision::int8);
    // The bundles that must be present (the vocabulary is tested apart).
    static ModelNames::NameSet requiredModels(
        AsrModelVersion version, ParakeetEncoderPrecision precision = ParakeetEncoderPrecision::int8);
    static const ModelNames::NameSet& requiredModelNames();  // the v2 set
    // The precision's variant name for v3, nothing for every other version.
    static std::optional<std::string> variant(AsrModelVersion version,
                                              ParakeetEncoderPrecision precision);
    // Asked before every load and download. Models run on this platform's own interpreter,
    // which has no operating-system release to wait for, so every version passes; a bundle
    // whose operations the interpreter lacks fails when it is loaded instead.
    static void checkPlatformSupport(AsrModelVersion version);
    // CPU only when the environment holds "CI" (any value), CPU and Neural Engine otherwise.
    static coreml::MLModelConfiguration defaultConfiguration(
        bool allowLowPrecisionAccumulationOnGPU = true);
    static coreml::MLModelConfiguration fallbackConfiguration();
    static std::filesystem::path defaultCacheDirectory(AsrModelVersion version);
    // The version's folder beside `directory` (itself when it already is that folder).
    static std::filesystem::path repositoryFolder(const std::filesystem::path& directory,
                                                  AsrModelVersion version);

    // --- vocabulary and presence
    // Throws AsrModelsError: modelNotFound, loadingFailed("Vocabulary parsing failed") (followed
    // by ": <reason>" for a file no read takes: a pipe, a folder, a device, one past the bound),
    // loadingFailed("Vocabulary file has unexpected format") or, for a vocabulary without a
    // single piece, loadingFailed("Vocabulary file holds no pieces").
    static TokenVocabulary loadVocabulary(const std::filesystem::path& url);
    // Throws AsrModelsError::loadingFailed(failure) unless the vocabulary holds every token below
    // the version's blank.
    static void requireCompleteVocabulary(const TokenVocabulary& vocabulary, AsrModelVersion version,
                                          const std::string& failure);
    static bool modelsExist(const std::filesystem::path& directory, AsrModelVersion version,
                            ParakeetEncoderPrecision precision = ParakeetEncoderPrecision::int8);
    // The version is read from the path's folder names (v3 when none matches).
    static bool modelsExist(const std::filesystem::path& at);
    static AsrModelVersion inferVersion(const std::filesystem::path& at);
    // Loads every bundle of the default cache folder once; false on any failure.
    static bool validate(AsrModelVersion version,
                         ParakeetEncoderPrecision precision = ParakeetEncoderPrecision::int8);

    // Whether the set of the version and precision is made on this machine from its maker's
    // checkpoint (ParakeetCheckpointSet::madeHere) rather than fetched as a repository.
    static bool madeFromCheckpoint(AsrModelVersion version, ParakeetEncoderPrecision precision);

    // --- loading (blocking; the hub downloads what is missing first)
    // `directory` is the version's cache folder; its parent is the models folder. A null
    // configuration means fallbackConfiguration(), null encoder units the configuration's. A set
    // made from the checkpoint (madeFromCheckpoint) is made first, from `checkpoint`, when its
    // files are missing, and made anew once after a load that failed.
    static AsrModels load(const std::filesystem::path& directory,
                          std::optional<coreml::MLModelConfiguration> configuration,
                          AsrModelVersion version,
                          ParakeetEncoderPrecision precision = ParakeetEncoderPrecision::int8,
                          std::optional<coreml::MLComputeUnits> encoderComputeUnits = std::nullopt,
                          const DownloadProgressHandler& progressHandler = {},
                          const ParakeetCheckpointSource& checkpoint = {});
    static AsrModels loadFromCache(std::optional<coreml::MLModelConfiguration> configuration,
                                   AsrModelVersion version,
                                   std::optional<coreml::MLComputeUnits> encoderComputeUnits = std::nullopt,
                                   const DownloadProgressHandler& progressHandler = {});
    static AsrModels loadV3(std::optional<std::filesystem::path> directory,
                            std::optional<coreml::MLModelConfiguration> configuration,
                            std::optional<coreml::MLComputeUnits> encoderComputeUnits = std::nullopt,
                            const DownloadProgressHandler& progressHandler = {});
    // Reads a complete folder only: no hub, no download, no recovery. The vocabulary must hold
    // every token below the blank.
    static AsrModels loadLocal(const std::filesystem::path& directory,
                               std::optional<coreml::MLModelConfiguration> configuration,
                               AsrModelVersion version,
                               ParakeetEncoderPrecision precision = ParakeetEncoderPrecision::int8,
                               std::optional<coreml::MLComputeUnits> encoderComputeUnits = std::nullopt);
    // Throws AsrModelsError.modelNotFound when nothing is at the path; Core ML's errors else.
    static std::shared_ptr<coreml::MLModel> loadModel(const std::string& fileName,
                                                      coreml::MLComputeUnits computeUnits,
                                                      const std::filesystem::path& directory,
                                                      const coreml::MLModelConfiguration& configuration);
    // The hub's load under the shared recovery policy; the map may lack a requested name.
    static std::map<std::string, std::shared_ptr<coreml::MLModel>> loadWithRecovery(
        Repo repo, const std::vector<std::string>& modelNames, const std::filesystem::path& root,
        coreml::MLComputeUnits computeUnits, const std::optional<std::string>& variant,
        const DownloadProgressHandler& progressHandler);

    // --- download (blocking)
    // Returns the cache folder once every bundle and the vocabulary are in place (a set made
    // from the checkpoint made there).
    static std::filesystem::path download(std::optional<std::filesystem::path> directory,
                                          bool force, AsrModelVersion version,
                                          ParakeetEncoderPrecision precision = ParakeetEncoderPrecision::int8,
                                          const DownloadProgressHandler& progressHandler = {},
                                          const ParakeetCheckpointSource& checkpoint = {});
    // Fetches the vocabulary straight from the hub when the repository download lacked it.
    static void ensureVocabulary(AsrModelVersion version, ParakeetEncoderPrecision precision,
                                 const std::filesystem::path& directory);
    static AsrModels downloadAndLoad(std::optional<std::filesystem::path> directory,
                                     std::optional<coreml::MLModelConfiguration> configuration,
                                     AsrModelVersion version,
                                     ParakeetEncoderPrecision precision = ParakeetEncoderPrecision::int8,
                                     std::optional<coreml::MLComputeUnits> encoderComputeUnits = std::nullopt,
                                     const DownloadProgressHandler& progressHandler = {},
                                     const ParakeetCheckpointSource& checkpoint = {});
};

}  // namespace velomir
