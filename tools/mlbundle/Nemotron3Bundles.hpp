#pragma once
// The Nemotron 3 diarization repository as tiny real bundles, with the file names, features and
// shapes the diarizer loads, following the two synthetic voices of the diarizer set
// (DiarizerBundles.hpp). S = 8 slots, D = 512, T = cache + FIFO + chunk frames of the preset.
//   monolithic/v2/Nemotron3Diarizer_low.mlmodelc: "chunk" [1, 8F, 128], "chunk_lengths" [1],
//     "spkcache" [1, C, 512], "spkcache_lengths" [1], "fifo" [1, Q, 512], "fifo_lengths" [1] ->
//     "chunk_pre_encode_embs" [1, F, 512]: per group of 8 mel frames, value 0 and 1 the mean
//       log-mel around voice A's and voice B's carrier plus 20 (so a row of zeros is no voice);
//     "speaker_preds" [1, T, 8]: rows the valid cache rows, the valid FIFO rows, then the
//       chunk's; slot s < 2 = sigmoid(gain × (value s − threshold)), the other slots near 0;
//     "speaker_preds_10ms" [1, 8T, 8]: each row of "speaker_preds" eight times.
//   split/Nemotron3Diarizer_s32_split.mlmodelc: "packed" [1, T, 512], "attn_bias" [1, 1, 1, T],
//     "output_mask" [1, T, 1] -> "speaker_preds" and "speaker_preds_10ms" as above, from the
//     packed rows, whose value 0 and 1 are the projected mean log-mels (no offset); masked rows 0.
//   pre_encode_proj_t.bin: the 1024 x 512 projection that makes those two values of 8 mel frames.
//   learnable_sil_emb.bin: 512 floats, −20 in values 0 and 1 (no voice in either graph).
#include "tools/mlbundle/BundleBuilder.hpp"

#include <filesystem>

namespace mlbundle {

struct Nemotron3Bundles {
    // The low preset: chunk 9 + right context 4, FIFO 264, cache 264.
    std::int64_t chunkFrames = 13, fifoLen = 264, spkcacheLen = 264;
    // The fast32-split variant: chunk 32 + right context 4, FIFO 40, cache 264.
    std::int64_t splitChunkFrames = 36, splitFifoLen = 40;
    double carrierAHz = 250, carrierBHz = 1000;  // the diarizer set's voices
    double threshold = 12;                       // 20 + a log-mel of −8
    double gain = 2;
    std::string opset = "ios17";
};

// Writes the monolithic bundle to `bundle` (a ".mlmodelc" folder).
void writeNemotron3MonolithicBundle(const std::filesystem::path& bundle, const Nemotron3Bundles& layout = {});
// Writes the split bundle to `bundle`.
void writeNemotron3SplitBundle(const std::filesystem::path& bundle, const Nemotron3Bundles& layout = {});
// The 2,097,152-byte projection and the 2,048-byte silence embedding into `folder`.
void writeNemotron3WeightFiles(const std::filesystem::path& folder, const Nemotron3Bundles& layout = {});
// All of them into `repositoryFolder` as the hub lays them out.
void writeNemotron3Bundles(const std::filesystem::path& repositoryFolder, const Nemotron3Bundles& layout = {});

}  // namespace mlbundle
