#pragma once
// The parts of a Pocket language pack that are not models: its constants_bin folder.
#include "Velomir/Foundation/SentencePieceTokenizer.hpp"

#include <optional>
#include <vector>

namespace velomir {

struct PocketTtsConstantsBundle {
    std::vector<float> bosEmbedding;    // 32 values: the start latent of generation
    std::vector<float> textEmbedTable;  // rows of 1024 values, one per token id
    SentencePieceTokenizer tokenizer;
    std::optional<std::vector<float>> bosBeforeVoice;  // 1024 values; absent in older packs
};

}  // namespace velomir
