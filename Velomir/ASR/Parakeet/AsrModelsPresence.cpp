// Reading a version's vocabulary, and the presence and validation checks of its files.
#include "Velomir/ASR/Parakeet/AsrModels.hpp"
#include "Velomir/ASR/AsrModelsError.hpp"

#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/ModelNames.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <utility>

namespace velomir {
namespace fs = std::filesystem;
namespace {

// The error_code overload doesn't throw, so a path that can't be examined counts as absent. A
// file, a folder or a link to either will do; a link whose target is gone will not.
bool asrModelsPresenceSomethingAt(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

}  // namespace

// Separates a missing file, text that can't be read or parsed, JSON of the wrong shape, and a
// vocabulary with no pieces. Each becomes an AsrModelsError with its own message.
TokenVocabulary AsrModels::loadVocabulary(const fs::path& url) {
    if (!asrModelsPresenceSomethingAt(url)) {
        logger().warning("Vocabulary file not found at " + url.string() +
                         ". Please ensure the vocab file is downloaded with the models.");
        throw AsrModelsError::modelNotFound(url.filename().string(), url);
    }
    // `detail`: the reason, for a file no read takes (a pipe, a folder, a device, one past the bound).
    const auto parsingFailed = [&](const std::exception& error, bool detail = false) {
        // The log line holds the path and the cause; the returned error holds the cause only when
        // `detail` is set. The caller must throw it.
        logger().error("Failed to load or parse vocabulary file at " + url.string() + ": " + error.what());
        return AsrModelsError::loadingFailed("Vocabulary parsing failed" + (detail ? ": " + std::string(error.what()) : ""));
    };
    TokenVocabulary vocabulary;
    try {
        vocabulary = piecesById(readVocabularyText(url, maxTokenVocabularyBytes), PieceForms::arrayOrObject);
    } catch (const VocabularyFileError& error) {
        // Only text that isn't JSON counts as a parsing failure. Other reasons mean the JSON
        // parsed but isn't a list or object of pieces, such as 42 or {"0": 7}. This handler and
        // the next must come before std::exception, which would otherwise catch both types.
        if (error.reason() == VocabularyFileError::Reason::notJSON) throw parsingFailed(error);
        throw AsrModelsError::loadingFailed("Vocabulary file has unexpected format");
    } catch (const foundation::Error& error) {
        throw parsingFailed(error, true);
    } catch (const std::exception& error) {
        throw parsingFailed(error);
    }
    // Keys that aren't ids are dropped without an error, so {"x": "a"} parses and still ends here.
    if (vocabulary.empty()) throw AsrModelsError::loadingFailed("Vocabulary file holds no pieces");
    logger().info("Loaded vocabulary with " + std::to_string(vocabulary.size()) + " tokens from " +
                  url.string());
    return vocabulary;
}

void AsrModels::requireCompleteVocabulary(const TokenVocabulary& vocabulary, AsrModelVersion version,
                                          const std::string& failure) {
    bool complete = !vocabulary.empty();
    // Walks the ids from 0 up to, but not including, the blank and stops at the first gap; for v2
    // that is 0 to 1023. Comparing sizes wouldn't do, since a vocabulary may also hold negative
    // ids.
    for (int id = 0; complete && id < blankId(version); ++id) complete = vocabulary.contains(id);
    if (!complete) throw AsrModelsError::loadingFailed(failure);
}

bool AsrModels::modelsExist(const fs::path& directory, AsrModelVersion version,
                            ParakeetEncoderPrecision precision) {
    const fs::path folder = repositoryFolder(directory, version);
    for (const auto& name : requiredModels(version, precision))
        if (!asrModelsPresenceSomethingAt(folder / name)) return false;
    // The vocabulary isn't among the required models, so it needs its own check. Only presence
    // counts: a file holding [] passes here and fails in loadVocabulary.
    return asrModelsPresenceSomethingAt(folder / fileNames(version, precision).vocabulary);
}

AsrModelVersion AsrModels::inferVersion(const fs::path& at) {
    using enum AsrModelVersion;
    // The 110M marker first: its folder name also holds other versions' words.
    static const std::pair<AsrModelVersion, const char*> markers[] = {
        {tdtCtc110m, "parakeet-tdt-ctc-110m"}, {v2, "parakeet-tdt-0.6b-v2"},
        {v3, "parakeet-tdt-0.6b-v3"},          {redux, "parakeet-redux"},
        {ultra, "parakeet-ultra"},             {tavishe2, "tavishe-2"},
        {tdtJa, "parakeet-ja"},
    };
    // The markers are lower case, so the path must be too. The whole path is searched, parent
    // folders included, and the first marker in table order wins, wherever it stands in the path.
    const std::string path = unicode::lowercased(at.string());
    for (const auto& [version, marker] : markers)
        if (path.find(marker) != std::string::npos) return version;
    // A path with no marker is taken as v3.
    return v3;
}

bool AsrModels::modelsExist(const fs::path& at) { return modelsExist(at, inferVersion(at)); }

bool AsrModels::validate(AsrModelVersion version, ParakeetEncoderPrecision precision) {
    const fs::path directory = defaultCacheDirectory(version);
    if (!modelsExist(directory, version, precision)) {
        logger().info("Model validation failed: model files not found");
        return false;
    }
    coreml::MLModelConfiguration configuration;
    // Keeps the check independent of the GPU and the Neural Engine.
    configuration.computeUnits = coreml::MLComputeUnits::cpuOnly;
    const fs::path folder = repositoryFolder(directory, version);
    const FileNames names = fileNames(version, precision);
    std::vector<std::pair<const char*, std::string>> bundles = {
        {"Preprocessor", std::string(ModelNames::ASR::preprocessorFile)}};
    // A version with a fused encoder has no encoder bundle of its own, so loading one would fail a
    // complete folder.
    if (!hasFusedEncoder(version)) bundles.emplace_back("Encoder", names.encoder);
    bundles.emplace_back("Decoder", names.decoder);
    bundles.emplace_back("Joint", names.joint);
    for (const auto& [label, file] : bundles) {
        try {
            // The loaded model is dropped at once; what counts is whether loading throws. The
            // first failure ends the check, and its label tells which bundle it was.
            coreml::MLModel::load(folder / file, configuration);
        } catch (const std::exception& error) {
            logger().error(std::string("Model validation failed: ") + label + " - " + error.what());
            return false;
        }
    }
    return true;
}

}  // namespace velomir
