/*
 * Turns a word into phoneme symbols by running an encoder once and a decoder repeatedly. The
 * vocabulary maps the word to input ids, the decoder extends a list of ids one at a time, and the
 * vocabulary maps that list back to symbols. Vocabulary and models are loaded on first use and
 * kept in the object. One mutex covers both loading and decoding, so a word waits until the one
 * before it is finished.
 */
#include "Velomir/TTS/FrontEnd/G2PModel.hpp"

#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Velomir/ModelHub/SynthesisModelNames.hpp"
#include "Velomir/TTS/FrontEnd/BoundedFileText.hpp"
#include "Velomir/TTS/FrontEnd/G2PDecoding.hpp"

#include <system_error>

namespace velomir {
namespace {

namespace g2pFiles = ModelNames::G2P;
using G2PError = G2PModel::G2PModelError;

// Positions start at 2, so a prefix of three ids gets 2, 3, 4.
std::shared_ptr<coreml::MLMultiArray> positionIds(std::int64_t count) {
    std::vector<std::int32_t> positions(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) positions[std::size_t(i)] = std::int32_t(i + 2);
    return G2PDecoding::int32Row(positions);
}

// Row i is what position i may attend to: itself and earlier positions get 0, later ones a large
// negative number. For a count of 3, row 0 is 0, -10000, -10000 and row 2 is all 0.
std::shared_ptr<coreml::MLMultiArray> causalMask(std::int64_t count) {
    auto mask = coreml::MLMultiArray::make({1, count, count}, coreml::MLMultiArrayDataType::float32);
    auto* values = mask->data<float>();
    for (std::int64_t i = 0; i < count; ++i)
        for (std::int64_t j = 0; j < count; ++j) values[i * count + j] = j > i ? -10000.0f : 0.0f;
    return mask;
}

}  // namespace

G2PModel::G2PModelError G2PModel::G2PModelError::vocabLoadFailed(const std::string& message) {
    return {Case::vocabLoadFailed, "Failed to load G2P " + std::string(g2pFiles::vocabularyFile) + ": " + message};
}
G2PModel::G2PModelError G2PModel::G2PModelError::modelLoadFailed(const std::string& message) {
    return {Case::modelLoadFailed, "Failed to load G2P CoreML model: " + message};
}
G2PModel::G2PModelError G2PModel::G2PModelError::encoderPredictionFailed() {
    return {Case::encoderPredictionFailed, "G2P encoder prediction failed."};
}
G2PModel::G2PModelError G2PModel::G2PModelError::decoderPredictionFailed() {
    return {Case::decoderPredictionFailed, "G2P decoder prediction failed."};
}

G2PModel& G2PModel::shared() {
    // The folder function is passed, not its result, so the path is worked out at load time and
    // its errors surface there instead of while the static is being built.
    static G2PModel model(G2PDecoding::modelsFolder);
    return model;
}

G2PModel::G2PModel(std::function<std::filesystem::path()> modelsFolder) : modelsFolder_(std::move(modelsFolder)) {}

// No folder function is set here. With both models non-null the load step returns at once and
// touches no files.
G2PModel::G2PModel(G2PVocabulary vocabulary, std::shared_ptr<const coreml::MLModel> encoder,
                   std::shared_ptr<const coreml::MLModel> decoder)
    : vocabulary_(std::move(vocabulary)), encoder_(std::move(encoder)), decoder_(std::move(decoder)) {}

void G2PModel::loadModels() {
    const std::lock_guard lock(mutex_);
    loadLocked();
}

// The caller must already hold the mutex. It is not recursive, so phonemize calls this function
// and not loadModels, which would lock it again.
void G2PModel::loadLocked() {
    if (vocabulary_ && encoder_ && decoder_) return;
    const auto folder = modelsFolder_ ? modelsFolder_() : G2PDecoding::modelsFolder();
    const auto vocabularyFile = folder / g2pFiles::vocabularyFile;
    // The error-code form of exists does not throw: a path that cannot be examined counts as not
    // found.
    std::error_code missing;
    if (!std::filesystem::exists(vocabularyFile, missing))
        throw G2PError::vocabLoadFailed(std::string(g2pFiles::vocabularyFile) + " not found at " + vocabularyFile.string());
    vocabulary_ = G2PVocabulary::decode(boundedFileText(vocabularyFile, maximumVocabularyBytes),
                                        vocabulary_.value_or(G2PVocabulary{}));
    logger_.info("Loaded G2P vocab (" + std::to_string(vocabulary_->graphemeToId.size()) + " graphemes, " +
                 std::to_string(vocabulary_->idToPhoneme.size()) + " phonemes)");
    // Both bundles are checked before either is loaded, so a missing decoder is reported without
    // first loading the encoder.
    for (const auto file : {g2pFiles::encoderFile, g2pFiles::decoderFile})
        if (!std::filesystem::exists(folder / file, missing))
            throw G2PError::modelLoadFailed(std::string(file) + " not found at " + (folder / file).string());
    // If the decoder load throws, the encoder stays set, but the next call still fails the test at
    // the top and goes through all the steps again.
    encoder_ = G2PDecoding::loadOnCpu(folder / g2pFiles::encoderFile);
    decoder_ = G2PDecoding::loadOnCpu(folder / g2pFiles::decoderFile);
    logger_.info("Loaded G2P CoreML models");
}

std::optional<std::vector<std::string>> G2PModel::phonemize(const std::string& word) {
    const std::lock_guard lock(mutex_);
    // Only loading is inside the try. A prediction error from decode below reaches the caller even
    // in CI.
    try {
        loadLocked();
    } catch (const std::exception&) {
        if (!G2PDecoding::runsInCI()) throw;
        logger_.warning("G2P unavailable in CI, returning nil for word: " + word);
        return std::nullopt;
    }
    if (!vocabulary_ || !encoder_ || !decoder_) return std::nullopt;
    return vocabulary_->phonemes(decode(vocabulary_->inputIds(word)));
}

// Returns the begin id followed by the chosen ids, without the end id. The vocabulary and both
// models must be present.
std::vector<std::int32_t> G2PModel::decode(const std::vector<std::int32_t>& inputIds) const {
    const coreml::MLDictionaryFeatureProvider encoderInput({{"input_ids", coreml::MLFeatureValue(G2PDecoding::int32Row(inputIds))}});
    const auto hiddenStates = G2PDecoding::predictedArray(*encoder_, encoderInput, "encoder_hidden_states");
    if (!hiddenStates) throw G2PError::encoderPredictionFailed();

    std::vector<std::int32_t> decoderIds{vocabulary_->bosTokenId};
    // The encoder output is reused at every step, while ids, positions and mask are rebuilt for
    // the longer prefix. Reaching the limit is not an error: the ids so far, at most 65 with the
    // begin id, are returned.
    for (int step = 0; step < maxDecodeSteps; ++step) {
        const auto T = std::int64_t(decoderIds.size());
        const coreml::MLDictionaryFeatureProvider decoderInput({
            {"decoder_input_ids", coreml::MLFeatureValue(G2PDecoding::int32Row(decoderIds))},
            {"encoder_hidden_states", coreml::MLFeatureValue(hiddenStates)},
            {"position_ids", coreml::MLFeatureValue(positionIds(T))},
            {"causal_mask", coreml::MLFeatureValue(causalMask(T))},
        });
        const auto logits = G2PDecoding::predictedArray(*decoder_, decoderInput, "logits");
        if (!logits) throw G2PError::decoderPredictionFailed();
        // The last row scores the id that follows the whole prefix; with three ids so far, that is
        // row 2.
        const auto chosen = G2PDecoding::greedyId(*logits, T - 1);
        if (!chosen) throw G2PError::decoderPredictionFailed();
        if (*chosen == vocabulary_->eosTokenId) break;
        decoderIds.push_back(std::int32_t(*chosen));
    }
    return decoderIds;
}

}  // namespace velomir
