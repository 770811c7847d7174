#pragma once
// One recognized token of a chunk: its vocabulary id, the encoder frame (1280 samples) at which
// it was emitted counted from the start of the whole input, its probability and its length in
// frames. Chunk decodes, seam merges and gap repair exchange lists of these in time order.
namespace velomir {

struct ChunkToken {
    int token = 0;
    int timestamp = 0;
    float confidence = 0;
    int duration = 0;
    bool operator==(const ChunkToken&) const = default;
};

}  // namespace velomir
