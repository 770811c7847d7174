/*
 * Writes two Core ML diarizer models, streaming and offline, whose few weights are computed here
 * so that each of two carrier tones drives one speaker slot. Both average log-mel over groups of 8
 * mel frames, pick the bands around the carriers, and turn the two values into four slot
 * probabilities through a linear layer and a sigmoid. The streaming graph also places its new
 * embeddings behind the valid cache and FIFO rows before predicting, so embeddings a caller feeds
 * back are scored by the same weights. The offline graph has no such state and instead silences
 * frames beyond the given length.
 */
#include "tools/mlbundle/SortformerBundle.hpp"

#include <cmath>
#include <string>

namespace mlbundle {
namespace {

// The mel layout, embedding width and slot count are shared by both graphs; kSubsampling is the
// number of mel frames behind one output frame.
constexpr std::int64_t kMelBands = 128, kSubsampling = 8, kDims = 512, kSpeakers = 4;

// The Slaney mel scale the diarizer's front end uses, and the band centred nearest `hz`.
double slaneyMel(double hz) { return hz < 1000 ? 3 * hz / 200 : 15 + 27 * std::log(hz / 1000) / std::log(6.4); }
// The 128 band centres are spaced evenly in mel between 0 and 8000 Hz, with the two ends as outer
// edges, hence 129 steps and the -1 for a zero-based band. 8000 Hz is about 45.25 mel, so a step
// is about 0.351; 250 Hz (3.75 mel) falls on band 10 and 1000 Hz (15 mel) on band 42.
std::int64_t melBand(double hz) {
    const double step = slaneyMel(8000) / double(kMelBands + 1);
    return std::llround(slaneyMel(hz) / step) - 1;
}

// The pick of the three bands around each carrier, averaged: 2 x 128.
std::vector<float> carrierPick(double carrierAHz, double carrierBHz) {
    // Row-major weights, one row per voice, each with three entries of 1/3. With the default
    // carriers these are bands 9 .. 11 in row 0 and 41 .. 43 in row 1. Both centre bands must lie
    // in 1 .. 126, or the neighbours would leave their row.
    std::vector<float> pick(std::size_t(2 * kMelBands), 0.0f);
    const std::int64_t bands[2] = {melBand(carrierAHz), melBand(carrierBHz)};
    for (std::int64_t voice = 0; voice < 2; ++voice)
        for (std::int64_t band = bands[voice] - 1; band <= bands[voice] + 1; ++band)
            pick[std::size_t(voice * kMelBands + band)] = 1.0f / 3;
    return pick;
}

std::string suffixed(const SortformerBundle& layout, const std::string& name) {
    return layout.plainNames ? name : name + "_out";
}

}  // namespace

void writeSortformerBundle(const std::filesystem::path& bundle, const SortformerBundle& layout) {
    // With the defaults, 6 + 1 + 7 = 14 frames, a window of 112 mel frames, and 188 + 40 + 14 =
    // 242 prediction rows. These sizes are baked into the shapes, so another chunk or cache length
    // needs a new bundle.
    const std::int64_t frames = layout.chunkLen + layout.chunkLeftContext + layout.chunkRightContext;
    const std::int64_t window = frames * kSubsampling, cache = layout.spkcacheLen, fifo = layout.fifoLen;
    const std::int64_t rows = cache + fifo + frames;
    BundleBuilder b("main", layout.opset);
    auto chunk = b.input("chunk", DataType::float32, {1, window, kMelBands});
    auto chunkLengths = b.input("chunk_lengths", DataType::int32, {1});
    auto spkcache = b.input("spkcache", DataType::float32, {1, cache, kDims});
    auto spkcacheLengths = b.input("spkcache_lengths", DataType::int32, {1});
    auto fifoIn = b.input("fifo", DataType::float32, {1, fifo, kDims});
    auto fifoLengths = b.input("fifo_lengths", DataType::int32, {1});

    // Embeddings: the carriers' log-mel, averaged over each frame's 8 mel frames and over the
    // three bands around each carrier.
    auto groups = b.op("reshape", {{"x", chunk}, {"shape", b.integers("group_shape", {1, frames, kSubsampling, kMelBands})}},
                       {"groups", DataType::float32, {1, frames, kSubsampling, kMelBands}});
    // The chunk is time-major, so the reshape splits consecutive mel frames into groups, and
    // averaging axis 2 without keeping it leaves one row of 128 bands per frame.
    auto mean = b.op("reduce_mean", {{"x", groups}, {"axes", b.integers("group_axes", {2})}, {"keep_dims", b.flag("drop", false)}},
                     {"frame_mel", DataType::float32, {1, frames, kMelBands}});
    const auto pick = carrierPick(layout.carrierAHz, layout.carrierBHz);
    auto carriers = b.op("linear", {{"x", mean}, {"weight", b.weight("carrier_pick", DataType::float32, {2, kMelBands}, pick)},
                                    {"bias", b.constant("carrier_offset", DataType::float32, {2}, {20, 20})}},
                         {"carriers", DataType::float32, {1, frames, 2}});
    // Zeros fill the remaining 510 values, so the embedding has the full width although only its
    // first two values carry anything.
    auto rest = b.weight("rest", DataType::float32, {1, frames, kDims - 2}, std::vector<float>(std::size_t(frames * (kDims - 2)), 0));
    auto embeddings = b.op("concat", {{"values", std::vector<std::string>{carriers, rest}}, {"axis", b.integer("last_axis", 2)},
                                      {"interleave", b.flag("no_interleave", false)}},
                           {"embeddings", DataType::float32, {1, frames, kDims}});

    // Predictions of every row in the model's packing: cache rows, FIFO rows, chunk rows.
    auto cacheRows = b.op("reshape", {{"x", spkcache}, {"shape", b.integers("cache_rows_shape", {cache, kDims})}},
                          {"cache_rows", DataType::float32, {cache, kDims}});
    auto fifoRows = b.op("reshape", {{"x", fifoIn}, {"shape", b.integers("fifo_rows_shape", {fifo, kDims})}},
                         {"fifo_rows", DataType::float32, {fifo, kDims}});
    auto chunkRows = b.op("reshape", {{"x", embeddings}, {"shape", b.integers("chunk_rows_shape", {frames, kDims})}},
                          {"chunk_rows", DataType::float32, {frames, kDims}});
    // The buffers are joined at full capacity, padding included: cache rows start at 0, FIFO rows
    // at `cache` and chunk rows at `cache + fifo`. The index arithmetic below depends on this
    // order.
    auto all = b.op("concat", {{"values", std::vector<std::string>{cacheRows, fifoRows, chunkRows}}, {"axis", b.integer("row_axis", 0)},
                               {"interleave", b.flag("rows_no_interleave", false)}},
                    {"all_rows", DataType::float32, {rows, kDims}});
    auto row = b.op("range_1d", {{"start", b.integer("row_start", 0)}, {"end", b.integer("row_end", rows)}, {"step", b.integer("row_step", 1)}},
                    {"row", DataType::int32, {rows}});
    // Lengths are capped at capacity, so a larger count can't make the cache or the FIFO claim
    // rows of the block after it.
    auto cached = b.op("minimum", {{"x", spkcacheLengths}, {"y", b.integer("cache_capacity", cache)}}, {"cached", DataType::int32, {1}});
    auto queued = b.op("minimum", {{"x", fifoLengths}, {"y", b.integer("fifo_capacity", fifo)}}, {"queued", DataType::int32, {1}});
    auto remembered = b.op("add", {{"x", cached}, {"y", queued}}, {"remembered", DataType::int32, {1}});
    // Each output row is given a source row. With 2 cached and 3 queued rows and the default
    // sizes, rows 0 .. 1 read 0 .. 1, rows 2 .. 4 read 188 .. 190, and rows 5 .. 18 read the chunk
    // at 228 .. 241.
    auto inCache = b.op("less", {{"x", row}, {"y", cached}}, {"in_cache", DataType::boolean, {rows}});
    auto inFifo = b.op("less", {{"x", row}, {"y", remembered}}, {"in_fifo", DataType::boolean, {rows}});
    auto fifoOffset = b.op("sub", {{"x", row}, {"y", cached}}, {"fifo_offset", DataType::int32, {rows}});
    auto fifoIndex = b.op("add", {{"x", fifoOffset}, {"y", b.integer("fifo_base", cache)}}, {"fifo_index", DataType::int32, {rows}});
    auto chunkOffset = b.op("sub", {{"x", row}, {"y", remembered}}, {"chunk_offset", DataType::int32, {rows}});
    auto chunkIndex = b.op("add", {{"x", chunkOffset}, {"y", b.integer("chunk_base", cache + fifo)}}, {"chunk_index", DataType::int32, {rows}});
    auto notCache = b.op("select", {{"cond", inFifo}, {"a", fifoIndex}, {"b", chunkIndex}}, {"not_cache_index", DataType::int32, {rows}});
    // The cache test is applied last because a cache row also passes the "in_fifo" test; with the
    // selects swapped, cache rows would be read from the FIFO.
    auto packed = b.op("select", {{"cond", inCache}, {"a", row}, {"b", notCache}}, {"packed_index", DataType::int32, {rows}});
    // Rows past the packed content would index beyond the joined table, so they repeat the last
    // chunk row. In the example above that is row 19 onwards, and their predictions are no new
    // frames.
    auto bounded = b.op("minimum", {{"x", packed}, {"y", b.integer("last_row", rows - 1)}}, {"bounded_index", DataType::int32, {rows}});
    auto gathered = b.op("gather", {{"x", all}, {"indices", bounded}, {"axis", b.integer("gather_axis", 0)}},
                         {"packed_rows", DataType::float32, {rows, kDims}});
    // A 4 x 512 matrix in row-major order: element 0 links slot 0 to value 0, and element 513
    // links slot 1 to value 1. The other two slots have zero weights.
    std::vector<float> slotWeights(std::size_t(kSpeakers * kDims), 0.0f);
    slotWeights[0] = float(layout.gain);
    slotWeights[std::size_t(kDims + 1)] = float(layout.gain);
    // gain * (value - threshold) split into weight and bias. With gain 2 and threshold 12 the bias
    // is -24, so a value of 12 gives 0.5, 15 gives about 0.998, and an all-zero row practically 0.
    // The bias of -30 does the same for slots 2 and 3 whatever the input.
    const double offset = -layout.gain * layout.threshold;
    auto logits = b.op("linear", {{"x", gathered}, {"weight", b.weight("slot_weights", DataType::float32, {kSpeakers, kDims}, slotWeights)},
                                  {"bias", b.constant("slot_bias", DataType::float32, {kSpeakers}, {offset, offset, -30, -30})}},
                       {"logits", DataType::float32, {rows, kSpeakers}});
    auto probabilities = b.op("sigmoid", {{"x", logits}}, {"probabilities", DataType::float32, {rows, kSpeakers}});
    b.output(b.op("reshape", {{"x", probabilities}, {"shape", b.integers("preds_shape", {1, rows, kSpeakers})}},
                  {suffixed(layout, "speaker_preds"), DataType::float32, {1, rows, kSpeakers}}));

    // The embeddings get a separate output value, as the inner one also feeds the chunk rows; the
    // float16 choice therefore doesn't touch the predictions.
    const auto embsName = suffixed(layout, "chunk_pre_encoder_embs");
    if (layout.float16Embeddings)
        b.output(b.op("cast", {{"x", embeddings}, {"dtype", b.text("half", "fp16")}}, {embsName, DataType::float16, {1, frames, kDims}}));
    else
        b.output(b.op("identity", {{"x", embeddings}}, {embsName, DataType::float32, {1, frames, kDims}}));
    // Adding 7 before the floor division rounds up, so a partly filled group counts as a frame: 9
    // mel frames give 2, 112 give 14 and 0 gives 0. "chunk_lengths" affects this output only; the
    // chunk's rows are predicted in full.
    auto grown = b.op("add", {{"x", chunkLengths}, {"y", b.integer("round_up", kSubsampling - 1)}}, {"grown", DataType::int32, {1}});
    b.output(b.op("floor_div", {{"x", grown}, {"y", b.integer("subsampling", kSubsampling)}},
                  {suffixed(layout, "chunk_pre_encoder_lengths"), DataType::int32, {1}}));

    // Defaults taken from the same layout as the shapes, so the two agree. A map given in the
    // layout replaces them as a whole, and an empty one writes no entries.
    const std::map<std::string, std::string> exported{
        {"chunk_len", std::to_string(layout.chunkLen)},         {"chunk_left_context", std::to_string(layout.chunkLeftContext)},
        {"chunk_right_context", std::to_string(layout.chunkRightContext)}, {"fifo_len", std::to_string(layout.fifoLen)},
        {"spkcache_len", std::to_string(layout.spkcacheLen)}};
    for (const auto& [key, value] : layout.metadata.value_or(exported)) b.metadata(key, value);
    b.write(bundle);
}

void writeOfflineSortformerBundle(const std::filesystem::path& bundle, const OfflineSortformerBundle& layout) {
    constexpr std::int64_t frames = 384, window = frames * kSubsampling;
    BundleBuilder b("main", layout.opset);
    auto mel = b.input("mel", DataType::float32, {1, kMelBands, window});
    auto melLength = b.input("mel_length", DataType::int32, {1});
    // Two bits can index four values, and neither matrix has more than two distinct ones (0 and
    // 1/3, 0 and the gain), so the palette can hold them exactly.
    auto weight = [&](const std::string& name, const Shape& shape, const std::vector<float>& values) {
        return layout.palettized ? b.palettizedWeight(name, DataType::float32, shape, values, 2)
                                 : b.weight(name, DataType::float32, shape, values);
    };

    // Each output frame's 8 mel frames averaged, then the carriers' bands picked.
    auto groups = b.op("reshape", {{"x", mel}, {"shape", b.integers("group_shape", {1, kMelBands, frames, kSubsampling})}},
                       {"groups", DataType::float32, {1, kMelBands, frames, kSubsampling}});
    auto mean = b.op("reduce_mean", {{"x", groups}, {"axes", b.integers("group_axes", {3})}, {"keep_dims", b.flag("drop", false)}},
                     {"band_mel", DataType::float32, {1, kMelBands, frames}});
    // The linear op works on the last axis, so the bands have to be moved there first.
    auto frameMajor = b.op("transpose", {{"x", mean}, {"perm", b.integers("to_frames", {0, 2, 1})}},
                           {"frame_mel", DataType::float32, {1, frames, kMelBands}});
    auto carriers = b.op("linear", {{"x", frameMajor}, {"weight", weight("carrier_pick", {2, kMelBands}, carrierPick(layout.carrierAHz, layout.carrierBHz))},
                                    {"bias", b.constant("carrier_offset", DataType::float32, {2}, {20, 20})}},
                         {"carriers", DataType::float32, {1, frames, 2}});
    // Converted first because a double variable in the braced list of floats below would be a
    // narrowing error.
    const auto gain = float(layout.gain);
    const double offset = -layout.gain * layout.threshold;
    auto logits = b.op("linear", {{"x", carriers}, {"weight", weight("slot_weights", {kSpeakers, 2}, {gain, 0, 0, gain, 0, 0, 0, 0})},
                                  {"bias", b.constant("slot_bias", DataType::float32, {kSpeakers}, {offset, offset, -30, -30})}},
                       {"logits", DataType::float32, {1, frames, kSpeakers}});
    auto probabilities = b.op("sigmoid", {{"x", logits}}, {"probabilities", DataType::float32, {1, frames, kSpeakers}});

    // A frame says something only when its 8 mel frames all lie within the valid length (the
    // zeros after it are no log-mel of anything).
    auto lastMel = b.op("range_1d", {{"start", b.integer("last_start", kSubsampling - 1)},
                                     {"end", b.integer("last_end", window + kSubsampling - 1)},
                                     {"step", b.integer("last_step", kSubsampling)}},
                        {"last_mel", DataType::int32, {frames}});
    // Shaped [1, 384, 1] so that one test per frame broadcasts over the four slots.
    auto lastMelRows = b.op("reshape", {{"x", lastMel}, {"shape", b.integers("row_shape", {1, frames, 1})}},
                            {"last_mel_rows", DataType::int32, {1, frames, 1}});
    // Testing only the last mel frame covers the whole group. A length of 16 keeps frames 0 and 1
    // (7 and 15 are below 16), and so does 20, since frame 2 ends at 23.
    auto inside = b.op("less", {{"x", lastMelRows}, {"y", melLength}}, {"inside", DataType::boolean, {1, frames, 1}});
    b.output(b.op("select", {{"cond", inside}, {"a", probabilities}, {"b", b.real("silent", 0)}},
                  {"speaker_preds", DataType::float32, {1, frames, kSpeakers}}));
    b.write(bundle);
}

}  // namespace mlbundle
