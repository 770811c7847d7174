/*
 * Turns a word into phoneme characters by running an encoder once and a decoder repeatedly over
 * byte ids. phonemize takes the lock, loads the models if needed, encodes the tagged word, decodes
 * greedily and turns the ids back into text. The lock guards the two model pointers and is held
 * through prediction, so phonemize calls on one instance run one after another. Load and
 * prediction errors leave by exception, except that a load failure in CI becomes an absent result.
 */
#include "Velomir/TTS/FrontEnd/MultilingualG2PModel.hpp"

#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/ModelHub/SynthesisModelNames.hpp"
#include "Velomir/TTS/FrontEnd/G2PDecoding.hpp"

#include <system_error>

namespace velomir {
namespace {

namespace multilingualFiles = ModelNames::MultilingualG2P;
using MultilingualError = MultilingualG2PError;

// A character that is only horizontal white space: the tab or a space separator.
bool isHorizontalSpace(std::string_view character) {
    const auto scalars = unicode::codePoints(character);
    // Needed because the loop below would accept an empty character.
    if (scalars.empty()) return false;
    for (const auto scalar : scalars)
        if (scalar != U'\t' && !unicode::isSpaceSeparator(scalar)) return false;
    return true;
}

}  // namespace

MultilingualG2PError MultilingualG2PError::modelLoadFailed(const std::string& message) {
    return {Case::modelLoadFailed, "Failed to load multilingual G2P CoreML model: " + message};
}
MultilingualG2PError MultilingualG2PError::encoderPredictionFailed() {
    return {Case::encoderPredictionFailed, "Multilingual G2P encoder prediction failed."};
}
MultilingualG2PError MultilingualG2PError::decoderPredictionFailed() {
    return {Case::decoderPredictionFailed, "Multilingual G2P decoder prediction failed."};
}

MultilingualG2PModel& MultilingualG2PModel::shared() {
    // Built at the first call, which the language makes thread-safe; the bundles are not read
    // until a load is asked for.
    static MultilingualG2PModel model(G2PDecoding::modelsFolder);
    return model;
}

MultilingualG2PModel::MultilingualG2PModel(std::function<std::filesystem::path()> modelsFolder)
    : modelsFolder_(std::move(modelsFolder)) {}

MultilingualG2PModel::MultilingualG2PModel(std::shared_ptr<const coreml::MLModel> encoder,
                                           std::shared_ptr<const coreml::MLModel> decoder)
    : encoder_(std::move(encoder)), decoder_(std::move(decoder)) {}

std::vector<std::int32_t> MultilingualG2PModel::inputIds(const std::string& word, MultilingualG2PLanguage language) {
    const auto text = prefix(language) + word;
    std::vector<std::int32_t> ids;
    ids.reserve(text.size());
    // The cast to unsigned char matters where char is signed: byte 0xC3 has to become 195 + 3 =
    // 198, not a negative id.
    for (const auto byte : text) ids.push_back(std::int32_t(static_cast<unsigned char>(byte)) + byteOffset);
    return ids;
}

std::optional<std::vector<std::string>> MultilingualG2PModel::phonemeCharacters(
    const std::vector<std::int32_t>& generatedIds) {
    std::string bytes;
    for (const auto id : generatedIds)
        if (id >= byteOffset && id - byteOffset <= 255) bytes.push_back(static_cast<char>(id - byteOffset));
    // Validity is checked over all the bytes, so a reply cut off inside a multi-byte character
    // gives no result at all, not the characters before it.
    if (bytes.empty() || !unicode::isValidUTF8(bytes)) return std::nullopt;
    std::vector<std::string> characters;
    for (const auto character : unicode::graphemeClusters(bytes))
        if (!isHorizontalSpace(character)) characters.emplace_back(character);
    return characters;
}

void MultilingualG2PModel::loadModels() {
    const std::lock_guard lock(mutex_);
    loadLocked();
}

// The caller must hold mutex_. phonemize calls this and not loadModels because the mutex is not
// recursive and must not be locked twice by one thread.
void MultilingualG2PModel::loadLocked() {
    if (encoder_ && decoder_) return;
    const auto folder = modelsFolder_ ? modelsFolder_() : G2PDecoding::modelsFolder();
    // The error-code form of exists does not throw a filesystem error of its own; a false answer
    // becomes modelLoadFailed below.
    std::error_code missing;
    for (const auto file : {multilingualFiles::encoderFile, multilingualFiles::decoderFile})
        if (!std::filesystem::exists(folder / file, missing))
            throw MultilingualError::modelLoadFailed(std::string(file) + " not found at " + (folder / file).string());
    // Both are assigned again if the decoder failed to load earlier: a lone encoder does not pass
    // the check at the top.
    encoder_ = G2PDecoding::loadOnCpu(folder / multilingualFiles::encoderFile);
    decoder_ = G2PDecoding::loadOnCpu(folder / multilingualFiles::decoderFile);
    logger_.info("Loaded multilingual G2P CoreML models from " + folder.string());
}

std::optional<std::vector<std::string>> MultilingualG2PModel::phonemize(const std::string& word,
                                                                        MultilingualG2PLanguage language) {
    const std::lock_guard lock(mutex_);
    try {
        loadLocked();
    } catch (const std::exception&) {
        // A bare throw keeps the original exception type, whether MultilingualG2PError or another.
        if (!G2PDecoding::runsInCI()) throw;
        logger_.warning("Multilingual G2P unavailable in CI, returning nil for word: " + word);
        return std::nullopt;
    }
    if (!encoder_ || !decoder_) return std::nullopt;
    return phonemeCharacters(decode(inputIds(word, language)));
}

std::vector<std::int32_t> MultilingualG2PModel::decode(const std::vector<std::int32_t>& inputIds) const {
    const auto ids = G2PDecoding::int32Row(inputIds);
    const auto attentionMask = G2PDecoding::int32Row(std::vector<std::int32_t>(inputIds.size(), 1));
    const coreml::MLDictionaryFeatureProvider encoderInput(
        {{"input_ids", coreml::MLFeatureValue(ids)}, {"attention_mask", coreml::MLFeatureValue(attentionMask)}});
    const auto hiddenState = G2PDecoding::predictedArray(*encoder_, encoderInput, "last_hidden_state");
    if (!hiddenState) throw MultilingualError::encoderPredictionFailed();

    std::vector<std::int32_t> generated;
    for (int step = 0; step < maxDecodeSteps; ++step) {
        // The whole prefix is sent again at each step, pad first: after "o" and "k" it is 0, 114,
        // 110.
        std::vector<std::int32_t> decoderIds{padTokenId};
        decoderIds.insert(decoderIds.end(), generated.begin(), generated.end());
        const auto T = std::int64_t(decoderIds.size());
        const coreml::MLDictionaryFeatureProvider decoderInput({
            {"decoder_input_ids", coreml::MLFeatureValue(G2PDecoding::int32Row(decoderIds))},
            {"encoder_hidden_states", coreml::MLFeatureValue(hiddenState)},
            {"encoder_attention_mask", coreml::MLFeatureValue(attentionMask)},
        });
        const auto logits = G2PDecoding::predictedArray(*decoder_, decoderInput, "logits");
        if (!logits) throw MultilingualError::decoderPredictionFailed();
        // The last row scores the next id: with two ids generated, T is 3 and row 2 is read.
        const auto chosen = G2PDecoding::greedyId(*logits, T - 1);
        if (!chosen) throw MultilingualError::decoderPredictionFailed();
        // The end id is not kept. Reaching the step limit instead ends the loop without an error
        // and returns the 128 ids so far.
        if (*chosen == eosTokenId) break;
        generated.push_back(std::int32_t(*chosen));
    }
    return generated;
}

}  // namespace velomir
