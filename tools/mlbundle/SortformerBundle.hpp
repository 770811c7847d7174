#pragma once
// The streaming Sortformer model as a tiny real bundle, with the file name, features, shapes and
// creator-defined metadata the diarizer loads, following the two synthetic voices of the
// diarizer set (DiarizerBundles.hpp):
//   "chunk" [1, W, 128] mel frames (W = (chunk + left + right context) × 8), "chunk_lengths" [1],
//   "spkcache" [1, C, 512], "spkcache_lengths" [1], "fifo" [1, Q, 512], "fifo_lengths" [1] ->
//   "chunk_pre_encoder_embs" [1, W / 8, 512]: per group of 8 mel frames, value 0 and 1 the mean
//     log-mel at voice A's and voice B's carrier (plus 20, so that a row of zeros is no voice),
//     the rest 0;
//   "chunk_pre_encoder_lengths" [1] = (chunk_lengths + 7) / 8;
//   "speaker_preds" [1, C + Q + W / 8, 4]: rows the valid cache rows, the valid FIFO rows, then
//     the chunk's, packed from the front; slot s < 2 = sigmoid(gain × (value s − threshold)),
//     slots 2 and 3 near 0.
// Names take "_out" unless `plainNames`; the embeddings can be float16.
#include "tools/mlbundle/BundleBuilder.hpp"

#include <map>
#include <optional>

namespace mlbundle {

struct SortformerBundle {
    std::int64_t chunkLen = 6, chunkLeftContext = 1, chunkRightContext = 7, fifoLen = 40, spkcacheLen = 188;
    double carrierAHz = 250, carrierBHz = 1000;  // the diarizer set's voices
    double threshold = 12;  // 20 + a log-mel of -8
    double gain = 2;
    bool plainNames = false;       // "speaker_preds" instead of "speaker_preds_out", ...
    bool float16Embeddings = false;
    // Written as the model's creator-defined metadata; the export lengths by default.
    std::optional<std::map<std::string, std::string>> metadata;
    std::string opset = "ios17";
};

// Writes the bundle to `bundle` (a ".mlmodelc" folder).
void writeSortformerBundle(const std::filesystem::path& bundle, const SortformerBundle& layout = {});

// The offline Sortformer model, after the same voices:
//   "mel" [1, 128, 3072] band-major, "mel_length" [1] -> "speaker_preds" [1, 384, 4]: output frame
//   f reads mel frames 8f .. 8f + 7; slot s < 2 = sigmoid(gain × (value s − threshold)) of the
//   mean log-mel at voice s's carrier (plus 20), slots 2 and 3 near 0; every slot 0 for a frame
//   whose 8 mel frames do not all lie below "mel_length".
// `palettized` stores the two weight matrices as 2-bit look-up tables, as the palettized build
// of the model does.
struct OfflineSortformerBundle {
    double carrierAHz = 250, carrierBHz = 1000;
    double threshold = 12;
    double gain = 2;
    bool palettized = false;
    std::string opset = "ios17";
};

void writeOfflineSortformerBundle(const std::filesystem::path& bundle, const OfflineSortformerBundle& layout = {});

}  // namespace mlbundle
