/*
 * Reads the multilingual model's metadata into a plain value, checks its bounds and maps language
 * codes to prompt ids. load replaces values it can't use with defaults but doesn't judge ranges,
 * so validate has to run before sizes or ids are relied on. promptId reads promptDictionary and
 * defaultPromptId and goes from the exact code to broader forms.
 */
#include "Velomir/ASR/Streaming/Nemotron/NemotronMultilingualStreamingConfig.hpp"

#include "Velomir/ASR/Streaming/Nemotron/NemotronConfigChecks.hpp"
#include "Velomir/ASR/Streaming/Nemotron/NemotronMetadata.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>

namespace velomir {
namespace {

// At most two pieces: the text up to the first "-" that ends a non-empty piece, then the rest.
// Empty pieces are dropped ("-en-us" gives en and us; "en--us" gives en and -us).
std::vector<std::string_view> splitAtFirstDash(std::string_view text) {
    // The pieces are views into text, so its storage must outlive them; promptId keeps the string
    // in a local.
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '-') continue;
        const bool tookPiece = i > start;
        if (tookPiece) pieces.push_back(text.substr(start, i - start));
        // Moves past the dash before the loop may end, so the tail doesn't begin with it:
        // "en-us-x" gives en and us-x.
        start = i + 1;
        if (tookPiece) break;
    }
    // A text that ends in its dash, such as "en-", leaves start at the size and gets no second
    // piece.
    if (start < text.size()) pieces.push_back(text.substr(start));
    return pieces;
}

}  // namespace

NemotronMultilingualStreamingConfig NemotronMultilingualStreamingConfig::load(
    const std::filesystem::path& file) {
    const NemotronMetadata metadata(file, "Invalid multilingual metadata.json format");
    NemotronMultilingualStreamingConfig config;
    config.sampleRate = metadata.integer("sample_rate", config.sampleRate);
    config.melFeatures = metadata.integer("mel_features", config.melFeatures);
    config.chunkMelFrames = metadata.integer("chunk_mel_frames", config.chunkMelFrames);
    // The fallbacks here and for total_mel_frames and blank_idx use fields assigned above them, so
    // the order of the reads matters: chunk_mel_frames 56 alone gives 560 ms and 65 total frames.
    config.chunkMs = metadata.integer("chunk_ms", config.chunkMelFrames * 10);
    config.preEncodeCache = metadata.integer("pre_encode_cache", config.preEncodeCache);
    config.totalMelFrames = metadata.integer("total_mel_frames", config.chunkMelFrames + 9);
    config.vocabSize = metadata.integer("vocab_size", config.vocabSize);
    config.blankIdx = metadata.integer("blank_idx", config.vocabSize);
    config.encoderDim = metadata.integer("encoder_dim", config.encoderDim);
    config.decoderHidden = metadata.integer("decoder_hidden", config.decoderHidden);
    config.decoderLayers = metadata.integer("decoder_layers", config.decoderLayers);
    if (auto shape = metadata.integers("cache_channel_shape")) config.cacheChannelShape = std::move(*shape);
    if (auto shape = metadata.integers("cache_time_shape")) config.cacheTimeShape = std::move(*shape);
    config.numPrompts = metadata.integer("num_prompts", config.numPrompts);
    config.defaultPromptId = metadata.integer("default_prompt_id", config.defaultPromptId);
    // Replaces the built-in dictionary whole: "auto" stays only if the file lists it.
    if (auto prompts = metadata.integerDictionary("prompt_dictionary")) config.promptDictionary = std::move(*prompts);
    if (auto tags = metadata.integers("lang_tag_token_ids"))
        config.langTagTokenIds = std::set<std::int64_t>(tags->begin(), tags->end());
    return config;
}

void NemotronMultilingualStreamingConfig::validate() const {
    nemotronchecks::requireGeometry(*this);
    nemotronchecks::requireWithin("num_prompts", numPrompts, 1, nemotronchecks::kMaxWidth);
    nemotronchecks::requireInt32("default_prompt_id", defaultPromptId);
    // The code is part of the key, so a failure names the entry at fault.
    for (const auto& [code, id] : promptDictionary)
        nemotronchecks::requireInt32("prompt_dictionary." + code, id);
    for (const auto id : langTagTokenIds) nemotronchecks::requireInt32("lang_tag_token_ids", id);
}

std::int64_t NemotronMultilingualStreamingConfig::promptId(
    std::optional<std::string_view> languageCode) const {
    if (!languageCode || languageCode->empty()) return defaultPromptId;
    auto lookUp = [&](const std::string& code) -> std::optional<std::int64_t> {
        const auto found = promptDictionary.find(code);
        if (found == promptDictionary.end()) return std::nullopt;
        return found->second;
    };
    std::string code(*languageCode);
    if (auto id = lookUp(code)) return *id;
    // Changes every underscore, and the later steps work on the result: "en_us" is tried as en-us,
    // then as en-US, then as en.
    std::replace(code.begin(), code.end(), '_', '-');
    if (auto id = lookUp(code)) return *id;
    const auto pieces = splitAtFirstDash(code);
    // The whole tail goes to upper case, so "zh-hans-cn" is tried as zh-HANS-CN before zh.
    if (pieces.size() == 2)
        if (auto id = lookUp(unicode::lowercased(pieces[0]) + "-" + unicode::uppercased(pieces[1])))
            return *id;
    if (!pieces.empty())
        if (auto id = lookUp(unicode::lowercased(pieces[0]))) return *id;
    return defaultPromptId;
}

std::string NemotronMultilingualStreamingConfig::describe() const {
    return std::to_string(chunkMs) + "ms chunks, vocab=" + std::to_string(vocabSize) + ", " +
           std::to_string(numPrompts) + " prompts";
}

}  // namespace velomir
