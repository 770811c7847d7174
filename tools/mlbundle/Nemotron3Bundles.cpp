#include "tools/mlbundle/Nemotron3Bundles.hpp"

#include "tools/mlbundle/MelBandTones.hpp"

#include <string>

namespace mlbundle {
namespace {

constexpr std::int64_t kNemotron3MelBands = 128, kNemotron3Subsampling = 8, kNemotron3Dims = 512, kNemotron3Speakers = 8, kNemotron3Upsample = 8;

// The bands around each voice's carrier that its value averages.
std::vector<std::int64_t> carrierBands(double hz) {
    const auto band = nearestMelBand(hz);
    return {band - 1, band, band + 1};
}

// "speaker_preds" and "speaker_preds_10ms" from `rows` x 512 embeddings: slots 0 and 1 follow
// values 0 and 1 past `threshold`, the others stay near 0; `rowBias` (rows x 1) is added to
// every logit, `rowMask` (rows x 1) multiplies every probability.
void writePredictions(BundleBuilder& b, const std::string& embeddings, std::int64_t rows, const Nemotron3Bundles& layout,
                      double threshold, const std::string& rowBias = {}, const std::string& rowMask = {}) {
    std::vector<float> slotWeights(std::size_t(kNemotron3Speakers * kNemotron3Dims), 0.0f);
    slotWeights[0] = float(layout.gain);
    slotWeights[std::size_t(kNemotron3Dims + 1)] = float(layout.gain);
    const double offset = -layout.gain * threshold;
    std::vector<double> bias(std::size_t(kNemotron3Speakers), -30.0);
    bias[0] = bias[1] = offset;
    auto logits = b.op("linear", {{"x", embeddings}, {"weight", b.weight("slot_weights", DataType::float32, {kNemotron3Speakers, kNemotron3Dims}, slotWeights)},
                                  {"bias", b.weight("slot_bias", DataType::float32, {kNemotron3Speakers}, std::vector<float>(bias.begin(), bias.end()))}},
                       {"logits", DataType::float32, {rows, kNemotron3Speakers}});
    if (!rowBias.empty()) logits = b.op("add", {{"x", logits}, {"y", rowBias}}, {"masked_logits", DataType::float32, {rows, kNemotron3Speakers}});
    auto probabilities = b.op("sigmoid", {{"x", logits}}, {"probabilities", DataType::float32, {rows, kNemotron3Speakers}});
    if (!rowMask.empty())
        probabilities = b.op("mul", {{"x", probabilities}, {"y", rowMask}}, {"masked_probabilities", DataType::float32, {rows, kNemotron3Speakers}});
    b.output(b.op("reshape", {{"x", probabilities}, {"shape", b.integers("preds_shape", {1, rows, kNemotron3Speakers})}},
                  {"speaker_preds", DataType::float32, {1, rows, kNemotron3Speakers}}));
    auto single = b.op("reshape", {{"x", probabilities}, {"shape", b.integers("single_shape", {rows, 1, kNemotron3Speakers})}},
                       {"single", DataType::float32, {rows, 1, kNemotron3Speakers}});
    auto repeated = b.op("tile", {{"x", single}, {"reps", b.integers("upsample", {1, kNemotron3Upsample, 1})}},
                         {"repeated", DataType::float32, {rows, kNemotron3Upsample, kNemotron3Speakers}});
    b.output(b.op("reshape", {{"x", repeated}, {"shape", b.integers("hires_shape", {1, rows * kNemotron3Upsample, kNemotron3Speakers})}},
                  {"speaker_preds_10ms", DataType::float32, {1, rows * kNemotron3Upsample, kNemotron3Speakers}}));
}

}  // namespace

void writeNemotron3MonolithicBundle(const std::filesystem::path& bundle, const Nemotron3Bundles& layout) {
    const std::int64_t frames = layout.chunkFrames, window = frames * kNemotron3Subsampling, cache = layout.spkcacheLen,
                       fifo = layout.fifoLen, rows = cache + fifo + frames;
    BundleBuilder b("main", layout.opset);
    auto chunk = b.input("chunk", DataType::float32, {1, window, kNemotron3MelBands});
    b.input("chunk_lengths", DataType::int32, {1});
    auto spkcache = b.input("spkcache", DataType::float32, {1, cache, kNemotron3Dims});
    auto spkcacheLengths = b.input("spkcache_lengths", DataType::int32, {1});
    auto fifoIn = b.input("fifo", DataType::float32, {1, fifo, kNemotron3Dims});
    auto fifoLengths = b.input("fifo_lengths", DataType::int32, {1});

    auto groups = b.op("reshape", {{"x", chunk}, {"shape", b.integers("group_shape", {1, frames, kNemotron3Subsampling, kNemotron3MelBands})}},
                       {"groups", DataType::float32, {1, frames, kNemotron3Subsampling, kNemotron3MelBands}});
    auto mean = b.op("reduce_mean", {{"x", groups}, {"axes", b.integers("group_axes", {2})}, {"keep_dims", b.flag("drop", false)}},
                     {"frame_mel", DataType::float32, {1, frames, kNemotron3MelBands}});
    std::vector<float> pick(std::size_t(2 * kNemotron3MelBands), 0.0f);
    const double carriers[2] = {layout.carrierAHz, layout.carrierBHz};
    for (std::int64_t voice = 0; voice < 2; ++voice)
        for (const auto band : carrierBands(carriers[voice])) pick[std::size_t(voice * kNemotron3MelBands + band)] = 1.0f / 3;
    auto values = b.op("linear", {{"x", mean}, {"weight", b.weight("carrier_pick", DataType::float32, {2, kNemotron3MelBands}, pick)},
                                  {"bias", b.constant("carrier_offset", DataType::float32, {2}, {20, 20})}},
                       {"carriers", DataType::float32, {1, frames, 2}});
    auto rest = b.weight("rest", DataType::float32, {1, frames, kNemotron3Dims - 2}, std::vector<float>(std::size_t(frames * (kNemotron3Dims - 2)), 0));
    auto embeddings = b.op("concat", {{"values", std::vector<std::string>{values, rest}}, {"axis", b.integer("last_axis", 2)},
                                      {"interleave", b.flag("no_interleave", false)}},
                           {"embeddings", DataType::float32, {1, frames, kNemotron3Dims}});
    b.output(b.op("identity", {{"x", embeddings}}, {"chunk_pre_encode_embs", DataType::float32, {1, frames, kNemotron3Dims}}));

    // The packed sequence the predictions follow: valid cache rows, valid FIFO rows, chunk rows.
    auto cacheRows = b.op("reshape", {{"x", spkcache}, {"shape", b.integers("cache_rows_shape", {cache, kNemotron3Dims})}},
                          {"cache_rows", DataType::float32, {cache, kNemotron3Dims}});
    auto fifoRows = b.op("reshape", {{"x", fifoIn}, {"shape", b.integers("fifo_rows_shape", {fifo, kNemotron3Dims})}},
                         {"fifo_rows", DataType::float32, {fifo, kNemotron3Dims}});
    auto chunkRows = b.op("reshape", {{"x", embeddings}, {"shape", b.integers("chunk_rows_shape", {frames, kNemotron3Dims})}},
                          {"chunk_rows", DataType::float32, {frames, kNemotron3Dims}});
    auto all = b.op("concat", {{"values", std::vector<std::string>{cacheRows, fifoRows, chunkRows}}, {"axis", b.integer("row_axis", 0)},
                               {"interleave", b.flag("rows_no_interleave", false)}},
                    {"all_rows", DataType::float32, {rows, kNemotron3Dims}});
    auto row = b.op("range_1d", {{"start", b.integer("row_start", 0)}, {"end", b.integer("row_end", rows)}, {"step", b.integer("row_step", 1)}},
                    {"row", DataType::int32, {rows}});
    auto cached = b.op("minimum", {{"x", spkcacheLengths}, {"y", b.integer("cache_capacity", cache)}}, {"cached", DataType::int32, {1}});
    auto queued = b.op("minimum", {{"x", fifoLengths}, {"y", b.integer("fifo_capacity", fifo)}}, {"queued", DataType::int32, {1}});
    auto remembered = b.op("add", {{"x", cached}, {"y", queued}}, {"remembered", DataType::int32, {1}});
    auto inCache = b.op("less", {{"x", row}, {"y", cached}}, {"in_cache", DataType::boolean, {rows}});
    auto inFifo = b.op("less", {{"x", row}, {"y", remembered}}, {"in_fifo", DataType::boolean, {rows}});
    auto fifoOffset = b.op("sub", {{"x", row}, {"y", cached}}, {"fifo_offset", DataType::int32, {rows}});
    auto fifoIndex = b.op("add", {{"x", fifoOffset}, {"y", b.integer("fifo_base", cache)}}, {"fifo_index", DataType::int32, {rows}});
    auto chunkOffset = b.op("sub", {{"x", row}, {"y", remembered}}, {"chunk_offset", DataType::int32, {rows}});
    auto chunkIndex = b.op("add", {{"x", chunkOffset}, {"y", b.integer("chunk_base", cache + fifo)}}, {"chunk_index", DataType::int32, {rows}});
    auto notCache = b.op("select", {{"cond", inFifo}, {"a", fifoIndex}, {"b", chunkIndex}}, {"not_cache_index", DataType::int32, {rows}});
    auto packed = b.op("select", {{"cond", inCache}, {"a", row}, {"b", notCache}}, {"packed_index", DataType::int32, {rows}});
    auto bounded = b.op("minimum", {{"x", packed}, {"y", b.integer("last_row", rows - 1)}}, {"bounded_index", DataType::int32, {rows}});
    auto gathered = b.op("gather", {{"x", all}, {"indices", bounded}, {"axis", b.integer("gather_axis", 0)}},
                         {"packed_rows", DataType::float32, {rows, kNemotron3Dims}});
    writePredictions(b, gathered, rows, layout, layout.threshold);
    b.write(bundle);
}

void writeNemotron3SplitBundle(const std::filesystem::path& bundle, const Nemotron3Bundles& layout) {
    const std::int64_t rows = layout.spkcacheLen + layout.splitFifoLen + layout.splitChunkFrames;
    BundleBuilder b("main", layout.opset);
    auto packed = b.input("packed", DataType::float32, {1, rows, kNemotron3Dims});
    auto attnBias = b.input("attn_bias", DataType::float32, {1, 1, 1, rows});
    auto outputMask = b.input("output_mask", DataType::float32, {1, rows, 1});
    auto packedRows = b.op("reshape", {{"x", packed}, {"shape", b.integers("packed_rows_shape", {rows, kNemotron3Dims})}},
                           {"packed_rows", DataType::float32, {rows, kNemotron3Dims}});
    auto rowBias = b.op("reshape", {{"x", attnBias}, {"shape", b.integers("bias_shape", {rows, 1})}}, {"row_bias", DataType::float32, {rows, 1}});
    auto rowMask = b.op("reshape", {{"x", outputMask}, {"shape", b.integers("mask_shape", {rows, 1})}}, {"row_mask", DataType::float32, {rows, 1}});
    // The projected values carry no offset: the threshold moves down by it.
    writePredictions(b, packedRows, rows, layout, layout.threshold - 20, rowBias, rowMask);
    b.write(bundle);
}

void writeNemotron3WeightFiles(const std::filesystem::path& folder, const Nemotron3Bundles& layout) {
    constexpr std::int64_t rows = kNemotron3Subsampling * kNemotron3MelBands;
    std::vector<float> projection(std::size_t(rows * kNemotron3Dims), 0.0f);
    const double carriers[2] = {layout.carrierAHz, layout.carrierBHz};
    for (std::int64_t voice = 0; voice < 2; ++voice)
        for (std::int64_t frame = 0; frame < kNemotron3Subsampling; ++frame)
            for (const auto band : carrierBands(carriers[voice]))
                projection[std::size_t((frame * kNemotron3MelBands + band) * kNemotron3Dims + voice)] = 1.0f / float(3 * kNemotron3Subsampling);
    std::vector<float> silence(std::size_t(kNemotron3Dims), 0.0f);
    silence[0] = silence[1] = -20;
    writeFile(folder / "pre_encode_proj_t.bin", projection.data(), projection.size() * sizeof(float));
    writeFile(folder / "learnable_sil_emb.bin", silence.data(), silence.size() * sizeof(float));
}

void writeNemotron3Bundles(const std::filesystem::path& repositoryFolder, const Nemotron3Bundles& layout) {
    writeNemotron3MonolithicBundle(repositoryFolder / "monolithic/v2/Nemotron3Diarizer_low.mlmodelc", layout);
    writeNemotron3SplitBundle(repositoryFolder / "split/Nemotron3Diarizer_s32_split.mlmodelc", layout);
    writeNemotron3WeightFiles(repositoryFolder, layout);
}

}  // namespace mlbundle
