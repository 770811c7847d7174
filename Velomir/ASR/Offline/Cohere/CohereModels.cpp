// Loading the Cohere model set from the folders the caller names.
#include "Velomir/ASR/Offline/Cohere/CoherePipeline.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Velomir/ASR/Offline/Cohere/CohereAsrError.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/RecognitionModelNames.hpp"

#include <system_error>

namespace velomir {
namespace {

namespace fs = std::filesystem;

const AppLogger& coherePipelineLogger() {
    static const AppLogger instance("CoherePipeline");
    return instance;
}

}  // namespace

// Any variant other than v2 selects the V1 file, so a new enumerator needs its own branch here.
std::string_view CoherePipeline::modelFileName(DecoderVariant variant) {
    return variant == DecoderVariant::v2 ? ModelNames::CohereTranscribe::decoderFile
                                         : ModelNames::CohereTranscribe::decoderV1File;
}

// Encoder, decoder and vocabulary may sit in three different folders. Both models get the same
// compute units, and the variant is stored in the result beside the decoder it selected.
CoherePipeline::LoadedModels CoherePipeline::loadModels(const fs::path& encoderDirectory,
                                                        const fs::path& decoderDirectory,
                                                        const fs::path& vocabularyDirectory, DecoderVariant variant,
                                                        coreml::MLComputeUnits computeUnits) {
    coreml::MLModelConfiguration configuration;
    configuration.computeUnits = computeUnits;
    const fs::path encoderURL = encoderDirectory / ModelNames::CohereTranscribe::encoderFile;
    const fs::path decoderURL = decoderDirectory / modelFileName(variant);
    std::error_code error;
    // Checked before either load, so a missing decoder is reported without first loading the
    // encoder. The error_code overload does not throw on a file system error; a path whose status
    // cannot be read counts as not found. The encoder has no such check, so its failures come from
    // MLModel::load.
    if (!fs::exists(decoderURL, error))
        throw CohereAsrError::modelNotFound("Decoder not found at " + decoderURL.string() + " (variant: " +
                                            std::string(name(variant)) + ").");
    coherePipelineLogger().info("Loading encoder from " + encoderURL.string());
    auto encoder = coreml::MLModel::load(encoderURL, configuration);
    coherePipelineLogger().info("Loading decoder from " + decoderURL.string());
    auto decoder = coreml::MLModel::load(decoderURL, configuration);
    const auto& inputs = decoder->modelDescription().inputDescriptionsByName;
    // The caches must be inputs that the caller feeds at each step. The first cache's name stands
    // for all of them; the other layers are not checked here.
    if (inputs.empty() || !inputs.contains("k_cache_0"))
        throw CohereAsrError::decodingFailed("Decoder at " + decoderURL.string() +
                                             " is not cache-external (missing k_cache_0).");
    return {std::move(encoder), std::move(decoder), loadVocabulary(vocabularyDirectory), variant};
}

TokenVocabulary CoherePipeline::loadVocabulary(const fs::path& directory) {
    // Read outside the try block, so read errors reach the caller unchanged.
    const auto text =
        readVocabularyText(directory / ModelNames::CohereTranscribe::vocabularyFile, maxTokenVocabularyBytes);
    TokenVocabulary vocabulary;
    try {
        vocabulary = piecesById(text, PieceForms::object);
    } catch (const VocabularyFileError& error) {
        // Text that is not JSON keeps its original error. Other VocabularyFileError reasons, where
        // the content does not have the expected form, become modelNotFound, so what() reads
        // "Model not found: Invalid vocab.json format".
        if (error.reason() == VocabularyFileError::Reason::notJSON) throw;
        throw CohereAsrError::modelNotFound("Invalid vocab.json format");
    }
    coherePipelineLogger().info("Loaded vocabulary with " + std::to_string(vocabulary.size()) + " tokens");
    return vocabulary;
}

}  // namespace velomir
