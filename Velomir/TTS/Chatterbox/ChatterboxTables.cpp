/*
 * Loads the embedding tables and voice files into memory and checks their dimensions. The
 * constructors open a file, look up tensors by fixed names and keep them as tables or plain
 * vectors, with the reader's SafetensorsDefect turned into a malformedAsset error on the way.
 * Loading does not judge dimensions: validate compares tables and voice with the engine's
 * constants, and has to pass before rows are indexed by token or position.
 */
#include "Velomir/TTS/Chatterbox/ChatterboxTables.hpp"

#include "Velomir/TTS/Chatterbox/ChatterboxConstants.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxError.hpp"

#include "Platform/Foundation/LittleEndian.hpp"

namespace velomir {

namespace ChatterboxFile {
namespace {

std::string tensorText(const std::string& name) { return "tensor '" + name + "'"; }

const SafetensorsTensor& entry(const SafetensorsFile& file, const std::string& name) {
    const auto* found = file.find(name);
    if (!found) throw ChatterboxError::malformedAsset("missing " + tensorText(name));
    return *found;
}

// What the reader found wrong with a tensor, in the engine's words.
template <typename Read>
auto worded(const std::string& name, Read&& read) {
    // Catches SafetensorsDefect alone; other exceptions pass through unchanged.
    try {
        return read();
    } catch (const SafetensorsDefect& defect) {
        throw ChatterboxError::malformedAsset(tensorText(name) + ": " + defect.what());
    }
}

}  // namespace

SafetensorsFile open(const std::filesystem::path& url) {
    try {
        return SafetensorsFile(url);
    } catch (const SafetensorsDefect& defect) {
        throw ChatterboxError::malformedAsset(url.filename().string() + ": " + defect.what());
    }
}

ChatterboxTable table(const SafetensorsFile& file, const std::string& name) {
    const auto& tensor = entry(file, name);
    const auto& shape = tensor.shape;
    // [1, 2, 3] skips one dimension and gives cols 3 and rows 6 / 3 = 2; [2, 1, 3] skips none and
    // gives the same. Inner ones need no handling, since they do not change the product.
    std::size_t first = 0;
    while (first < shape.size() && shape[first] == 1) ++first;
    const std::span<const std::int64_t> kept = std::span(shape).subspan(first);
    // A scalar, [1] or [1, 1] has nothing left and becomes one row of one value. A last dimension
    // of 0 gives 0 rows, which avoids a division by zero.
    const std::int64_t cols = kept.empty() ? 1 : kept.back();
    // The reader checked that the shape's product fits and matches the tensor's bytes.
    const std::int64_t rows = cols == 0 ? 0 : SafetensorsFile::elementCount(tensor) / cols;
    auto values = worded(name, [&] { return file.floats(tensor); });
    // Checked at load, because a NaN or infinity in an embedding would spread through the model's
    // sums.
    if (!foundation::allFinite(values))
        throw ChatterboxError::malformedAsset(tensorText(name) + ": a value is not a finite number");
    return {rows, cols, std::move(values)};
}

std::vector<std::int32_t> int32s(const SafetensorsFile& file, const std::string& name) {
    const auto& tensor = entry(file, name);
    return worded(name, [&] { return file.int32s(tensor); });
}

}  // namespace ChatterboxFile

ChatterboxTables::ChatterboxTables(const std::filesystem::path& url) {
    const auto file = ChatterboxFile::open(url);
    textEmb = ChatterboxFile::table(file, "text_emb");
    speechEmb = ChatterboxFile::table(file, "speech_emb");
    textPos = ChatterboxFile::table(file, "text_pos_emb");
    speechPos = ChatterboxFile::table(file, "speech_pos_emb");
}

ChatterboxTables::Nano::Nano(const std::filesystem::path& url) {
    const auto file = ChatterboxFile::open(url);
    textEmb = ChatterboxFile::table(file, "text_emb");
    speechEmb = ChatterboxFile::table(file, "speech_emb");
}

ChatterboxTables::Voice::Voice(const std::filesystem::path& url) {
    const auto file = ChatterboxFile::open(url);
    condEmb = ChatterboxFile::table(file, "t3_cond_emb");
    promptFeat = ChatterboxFile::table(file, "prompt_feat");
    promptTokens = ChatterboxFile::int32s(file, "prompt_token");
    // Keeps the values and drops the shape, so [192] and [1, 192] load alike; validate checks the
    // count.
    embedding = ChatterboxFile::table(file, "embedding").values;
}

namespace {

// At most 1000 prompt frames of 80 values, two per prompt token, and a 192-value embedding.
void validateVoice(const ChatterboxTables::Voice& voice, std::int64_t hiddenSize) {
    // The frame limit also caps the prompt at 500 tokens, since 501 would need 1002 frames. The
    // exact ratio keeps prompt tokens and mel frames aligned.
    const bool voiceFits = voice.condEmb.cols == hiddenSize && voice.promptFeat.cols == 80 &&
                           voice.promptFeat.rows <= ChatterboxConstants::vocoderFrames &&
                           voice.promptFeat.rows == 2 * static_cast<std::int64_t>(voice.promptTokens.size()) &&
                           voice.embedding.size() == 192;
    if (!voiceFits) throw ChatterboxError::malformedAsset("voice dimensions mismatch");
}

}  // namespace

void ChatterboxTables::Nano::validate(const Voice& voice) const {
    using C = ChatterboxNanoConstants;
    // Columns must match exactly, while rows may exceed the minimum: a token id below the
    // vocabulary size then has a full row.
    const bool tablesFit = textEmb.cols == C::hiddenSize && speechEmb.cols == C::hiddenSize &&
                           textEmb.rows >= C::textVocabularySize && speechEmb.rows >= C::speechVocabularySize;
    if (!tablesFit) throw ChatterboxError::malformedAsset("tables dimensions mismatch");
    validateVoice(voice, C::hiddenSize);
}

void ChatterboxTables::validate(const Voice& voice) const {
    using C = ChatterboxConstants;
    // The position tables need a row per slot: text up to the 256-position window, speech up to
    // the 1024 cache positions.
    const bool tablesFit = textEmb.cols == C::hiddenSize && speechEmb.cols == C::hiddenSize &&
                           textPos.cols == C::hiddenSize && speechPos.cols == C::hiddenSize &&
                           textEmb.rows >= C::textVocabularySize && speechEmb.rows >= C::speechVocabularySize &&
                           textPos.rows >= C::prefillWindow && speechPos.rows >= C::cachePositions;
    if (!tablesFit) throw ChatterboxError::malformedAsset("tables dimensions mismatch");
    validateVoice(voice, C::hiddenSize);
}

}  // namespace velomir
