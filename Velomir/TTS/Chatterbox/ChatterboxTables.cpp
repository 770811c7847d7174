#include "Velomir/TTS/Chatterbox/ChatterboxTables.hpp"

#include "Velomir/TTS/Chatterbox/ChatterboxConstants.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxError.hpp"

namespace velomir {

ChatterboxTables::ChatterboxTables(const std::filesystem::path& url) {
    const ChatterboxSafetensorsFile file(url);
    textEmb = file.table("text_emb");
    speechEmb = file.table("speech_emb");
    textPos = file.table("text_pos_emb");
    speechPos = file.table("speech_pos_emb");
}

ChatterboxTables::Nano::Nano(const std::filesystem::path& url) {
    const ChatterboxSafetensorsFile file(url);
    textEmb = file.table("text_emb");
    speechEmb = file.table("speech_emb");
}

ChatterboxTables::Voice::Voice(const std::filesystem::path& url) {
    const ChatterboxSafetensorsFile file(url);
    condEmb = file.table("t3_cond_emb");
    promptFeat = file.table("prompt_feat");
    promptTokens = file.int32s("prompt_token");
    embedding = file.table("embedding").values;
}

namespace {

// At most 1000 prompt frames of 80 values, two per prompt token, and a 192-value embedding.
void validateVoice(const ChatterboxTables::Voice& voice, std::int64_t hiddenSize) {
    const bool voiceFits = voice.condEmb.cols == hiddenSize && voice.promptFeat.cols == 80 &&
                           voice.promptFeat.rows <= ChatterboxConstants::vocoderFrames &&
                           voice.promptFeat.rows == 2 * static_cast<std::int64_t>(voice.promptTokens.size()) &&
                           voice.embedding.size() == 192;
    if (!voiceFits) throw ChatterboxError::malformedAsset("voice dimensions mismatch");
}

}  // namespace

void ChatterboxTables::Nano::validate(const Voice& voice) const {
    using C = ChatterboxNanoConstants;
    const bool tablesFit = textEmb.cols == C::hiddenSize && speechEmb.cols == C::hiddenSize &&
                           textEmb.rows >= C::textVocabularySize && speechEmb.rows >= C::speechVocabularySize;
    if (!tablesFit) throw ChatterboxError::malformedAsset("tables dimensions mismatch");
    validateVoice(voice, C::hiddenSize);
}

void ChatterboxTables::validate(const Voice& voice) const {
    using C = ChatterboxConstants;
    const bool tablesFit = textEmb.cols == C::hiddenSize && speechEmb.cols == C::hiddenSize &&
                           textPos.cols == C::hiddenSize && speechPos.cols == C::hiddenSize &&
                           textEmb.rows >= C::textVocabularySize && speechEmb.rows >= C::speechVocabularySize &&
                           textPos.rows >= C::prefillWindow && speechPos.rows >= C::cachePositions;
    if (!tablesFit) throw ChatterboxError::malformedAsset("tables dimensions mismatch");
    validateVoice(voice, C::hiddenSize);
}

}  // namespace velomir
