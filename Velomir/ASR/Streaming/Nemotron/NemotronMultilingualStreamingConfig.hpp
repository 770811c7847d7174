#pragma once
// The streaming geometry of the multilingual Nemotron model folder, as its metadata.json gives
// it: the English configuration's thirteen fields (NemotronStreamingConfig, same keys) with the
// multilingual model's values, then its prompts and language tags. A plain value.
//
// A missing key (or a value not of its type) reads as the default, except three that follow
// other fields: chunk_ms is ten times the chunk's mel frames, total_mel_frames the chunk's mel
// frames plus 9 (not plus the pre_encode_cache read), and blank_idx the vocab_size read.
//
//   field             key                  default
//   chunkMelFrames    chunk_mel_frames     112
//   chunkMs           chunk_ms             1120
//   totalMelFrames    total_mel_frames     121
//   vocabSize         vocab_size           13087
//   blankIdx          blank_idx            13087
//   cacheChannelShape cache_channel_shape  [1, 24, 56, 1024]
//   numPrompts        num_prompts          128
//   defaultPromptId   default_prompt_id    101
//   promptDictionary  prompt_dictionary    {"auto": 101}   language code to prompt id
//   langTagTokenIds   lang_tag_token_ids   none            the ids of the language-tag tokens
//
// and the English defaults for the rest.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velomir {

struct NemotronMultilingualStreamingConfig {
    std::int64_t sampleRate = 16000;
    std::int64_t melFeatures = 128;
    std::int64_t chunkMelFrames = 112;
    std::int64_t chunkMs = 1120;
    std::int64_t preEncodeCache = 9;
    std::int64_t totalMelFrames = 121;
    std::int64_t vocabSize = 13087;
    std::int64_t blankIdx = 13087;
    std::int64_t encoderDim = 1024;
    std::int64_t decoderHidden = 640;
    std::int64_t decoderLayers = 2;
    std::vector<std::int64_t> cacheChannelShape{1, 24, 56, 1024};
    std::vector<std::int64_t> cacheTimeShape{1, 24, 1024, 8};
    std::int64_t numPrompts = 128;
    std::int64_t defaultPromptId = 101;
    std::map<std::string, std::int64_t> promptDictionary{{"auto", 101}};
    std::set<std::int64_t> langTagTokenIds;

    std::int64_t chunkSamples() const { return chunkMelFrames * 160; }

    // Throws the file's read error and the JSON parser's error unchanged, and
    // ASRError::processingFailed "Invalid multilingual metadata.json format" when the top level
    // is no object.
    static NemotronMultilingualStreamingConfig load(const std::filesystem::path& file);

    // The English configuration's checks, then a positive prompt count and the default prompt
    // id, every prompt id and every tag id within 32 bits.
    void validate() const;
    // "1120ms chunks, vocab=13087, 128 prompts" for the line the loader logs.
    std::string describe() const;

    // The prompt id for a language code, first match in promptDictionary: the code; the code
    // with "_" as "-"; that split at its first "-" as "xx-YY"; its first piece in lower case;
    // defaultPromptId for no code, an empty code or no match.
    std::int64_t promptId(std::optional<std::string_view> languageCode) const;

    bool operator==(const NemotronMultilingualStreamingConfig&) const = default;
};

}  // namespace velomir
