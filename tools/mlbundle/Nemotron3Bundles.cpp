/*
 * Turns a small layout into two Core ML graphs and two float files for a scripted diarizer. In
 * both graphs, values 0 and 1 of a 512-wide embedding say how loud each voice is, and one shared
 * helper turns rows of such embeddings into slot probabilities. The monolithic graph computes
 * embeddings from mel frames and packs them behind the cache and FIFO; the split graph receives
 * rows already packed. Only the monolithic graph adds 20 to the values, so the split graph's
 * threshold and the silence row must allow for it.
 */
#include "tools/mlbundle/Nemotron3Bundles.hpp"

#include "tools/mlbundle/MelBandTones.hpp"
#include "tools/mlbundle/SpeakerCachePacking.hpp"

#include <string>

namespace mlbundle {
namespace {

// Mel bands, mel frames per encoder frame, embedding width, speaker slots, 10 ms rows per frame.
constexpr std::int64_t kN3Mels = 128, kN3Group = 8, kN3Dims = 512, kN3Slots = 8, kN3Repeat = 8;

// "speaker_preds" and "speaker_preds_10ms" from `rows` x 512 embeddings: slots 0 and 1 follow
// values 0 and 1 past `threshold`, the others stay near 0; `rowBias` (rows x 1) is added to
// every logit, `rowMask` (rows x 1) multiplies every probability.
void writePredictions(BundleBuilder& b, const std::string& embeddings, std::int64_t rows, const Nemotron3Bundles& layout,
                      double threshold, const std::string& rowBias = {}, const std::string& rowMask = {}) {
    // Row-major, one row of 512 per slot: index 0 is slot 0 reading value 0, and index 512 + 1 is
    // slot 1 reading value 1.
    std::vector<float> slotWeights(std::size_t(kN3Slots * kN3Dims), 0.0f);
    slotWeights[0] = float(layout.gain);
    slotWeights[std::size_t(kN3Dims + 1)] = float(layout.gain);
    // Gain times value plus this equals gain times (value - threshold). With gain 2 and threshold
    // 12 it is -24, so a value of 14 gives logit 4, a probability of about 0.98.
    const double offset = -layout.gain * threshold;
    // Slots 2 to 7 have zero weights, so before any row bias their logit is -30 whatever the
    // embedding holds, about 1e-13 after the sigmoid.
    std::vector<double> bias(std::size_t(kN3Slots), -30.0);
    bias[0] = bias[1] = offset;
    auto logits = b.op("linear", {{"x", embeddings}, {"weight", b.weight("slot_weights", DataType::float32, {kN3Slots, kN3Dims}, slotWeights)},
                                  {"bias", b.weight("slot_bias", DataType::float32, {kN3Slots}, std::vector<float>(bias.begin(), bias.end()))}},
                       {"logits", DataType::float32, {rows, kN3Slots}});
    // The bias has to go in before the sigmoid, where a large negative one pushes the whole row's
    // probabilities towards 0.
    if (!rowBias.empty()) logits = b.op("add", {{"x", logits}, {"y", rowBias}}, {"masked_logits", DataType::float32, {rows, kN3Slots}});
    auto probabilities = b.op("sigmoid", {{"x", logits}}, {"probabilities", DataType::float32, {rows, kN3Slots}});
    if (!rowMask.empty())
        probabilities = b.op("mul", {{"x", probabilities}, {"y", rowMask}}, {"masked_probabilities", DataType::float32, {rows, kN3Slots}});
    b.output(b.op("reshape", {{"x", probabilities}, {"shape", b.integers("preds_shape", {1, rows, kN3Slots})}},
                  {"speaker_preds", DataType::float32, {1, rows, kN3Slots}}));
    // The extra axis makes the tile repeat each row in place: row r ends up at rows 8r to 8r + 7
    // after the last reshape. Tiling the first axis instead would repeat the whole sequence end to
    // end.
    auto single = b.op("reshape", {{"x", probabilities}, {"shape", b.integers("single_shape", {rows, 1, kN3Slots})}},
                       {"single", DataType::float32, {rows, 1, kN3Slots}});
    auto repeated = b.op("tile", {{"x", single}, {"reps", b.integers("upsample", {1, kN3Repeat, 1})}},
                         {"repeated", DataType::float32, {rows, kN3Repeat, kN3Slots}});
    b.output(b.op("reshape", {{"x", repeated}, {"shape", b.integers("hires_shape", {1, rows * kN3Repeat, kN3Slots})}},
                  {"speaker_preds_10ms", DataType::float32, {1, rows * kN3Repeat, kN3Slots}}));
}

}  // namespace

void writeNemotron3MonolithicBundle(const std::filesystem::path& bundle, const Nemotron3Bundles& layout) {
    const std::int64_t frames = layout.chunkFrames, window = frames * kN3Group, cache = layout.spkcacheLen,
                       fifo = layout.fifoLen, rows = cache + fifo + frames;
    BundleBuilder b("main", layout.opset);
    auto chunk = b.input("chunk", DataType::float32, {1, window, kN3Mels});
    b.input("chunk_lengths", DataType::int32, {1});
    auto spkcache = b.input("spkcache", DataType::float32, {1, cache, kN3Dims});
    auto spkcacheLengths = b.input("spkcache_lengths", DataType::int32, {1});
    auto fifoIn = b.input("fifo", DataType::float32, {1, fifo, kN3Dims});
    auto fifoLengths = b.input("fifo_lengths", DataType::int32, {1});

    // Time is the slower axis, so eight consecutive mel frames fall into one group without a
    // transpose.
    auto groups = b.op("reshape", {{"x", chunk}, {"shape", b.integers("group_shape", {1, frames, kN3Group, kN3Mels})}},
                       {"groups", DataType::float32, {1, frames, kN3Group, kN3Mels}});
    auto mean = b.op("reduce_mean", {{"x", groups}, {"axes", b.integers("group_axes", {2})}, {"keep_dims", b.flag("drop", false)}},
                     {"frame_mel", DataType::float32, {1, frames, kN3Mels}});
    const auto pick = carrierBandPick(layout.carrierAHz, layout.carrierBHz);
    // The added 20 lifts a mean log-mel of -8 to 12, the default threshold, where the probability
    // is 0.5, and leaves an all-zero row well below it.
    auto values = b.op("linear", {{"x", mean}, {"weight", b.weight("carrier_pick", DataType::float32, {2, kN3Mels}, pick)},
                                  {"bias", b.constant("carrier_offset", DataType::float32, {2}, {20, 20})}},
                       {"carriers", DataType::float32, {1, frames, 2}});
    auto rest = b.weight("rest", DataType::float32, {1, frames, kN3Dims - 2}, std::vector<float>(std::size_t(frames * (kN3Dims - 2)), 0));
    auto embeddings = b.op("concat", {{"values", std::vector<std::string>{values, rest}}, {"axis", b.integer("last_axis", 2)},
                                      {"interleave", b.flag("no_interleave", false)}},
                           {"embeddings", DataType::float32, {1, frames, kN3Dims}});
    b.output(b.op("identity", {{"x", embeddings}}, {"chunk_pre_encode_embs", DataType::float32, {1, frames, kN3Dims}}));

    // The packed sequence the predictions follow: valid cache rows, valid FIFO rows, chunk rows.
    const auto gathered = packSpeakerCacheSequence(
        b, {spkcache, spkcacheLengths, fifoIn, fifoLengths, embeddings, cache, fifo, frames, kN3Dims});
    writePredictions(b, gathered, rows, layout, layout.threshold);
    b.write(bundle);
}

// Scores rows the caller has packed, 264 + 40 + 36 = 340 with the defaults. The threshold becomes
// 12 - 20 = -8, so a log-mel of -6 gives 2 × (-6 + 8) = 4, just as 14 does in the monolithic
// graph. A change to carrier_offset there must be repeated here.
void writeNemotron3SplitBundle(const std::filesystem::path& bundle, const Nemotron3Bundles& layout) {
    const std::int64_t rows = layout.spkcacheLen + layout.splitFifoLen + layout.splitChunkFrames;
    BundleBuilder b("main", layout.opset);
    auto packed = b.input("packed", DataType::float32, {1, rows, kN3Dims});
    auto attnBias = b.input("attn_bias", DataType::float32, {1, 1, 1, rows});
    auto outputMask = b.input("output_mask", DataType::float32, {1, rows, 1});
    auto packedRows = b.op("reshape", {{"x", packed}, {"shape", b.integers("packed_rows_shape", {rows, kN3Dims})}},
                           {"packed_rows", DataType::float32, {rows, kN3Dims}});
    auto rowBias = b.op("reshape", {{"x", attnBias}, {"shape", b.integers("bias_shape", {rows, 1})}}, {"row_bias", DataType::float32, {rows, 1}});
    auto rowMask = b.op("reshape", {{"x", outputMask}, {"shape", b.integers("mask_shape", {rows, 1})}}, {"row_mask", DataType::float32, {rows, 1}});
    // The projected values carry no offset: the threshold moves down by it.
    writePredictions(b, packedRows, rows, layout, layout.threshold - 20, rowBias, rowMask);
    b.write(bundle);
}

void writeNemotron3WeightFiles(const std::filesystem::path& folder, const Nemotron3Bundles& layout) {
    constexpr std::int64_t rows = kN3Group * kN3Mels;
    std::vector<float> projection(std::size_t(rows * kN3Dims), 0.0f);
    // Each of a frame's 8 mel frames takes an eighth of the bands' pick.
    const auto pick = carrierBandPick(layout.carrierAHz, layout.carrierBHz);
    // Inputs run down the rows and outputs across: frame 1, band 2, voice 1 is at (128 + 2) × 512
    // + 1 = 66561. Dividing by 8 makes the sum over a group equal the mean the monolithic graph
    // takes.
    for (std::int64_t voice = 0; voice < 2; ++voice)
        for (std::int64_t frame = 0; frame < kN3Group; ++frame)
            for (std::int64_t band = 0; band < kN3Mels; ++band)
                projection[std::size_t((frame * kN3Mels + band) * kN3Dims + voice)] =
                    pick[std::size_t(voice * kN3Mels + band)] / float(kN3Group);
    std::vector<float> silence(std::size_t(kN3Dims), 0.0f);
    // Zeros would not be silent in the split graph: 2 × (0 + 8) = 16 turns both voices on. At -20
    // the logit is -24, the same as an all-zero row gets in the monolithic graph.
    silence[0] = silence[1] = -20;
    writeFile(folder / "pre_encode_proj_t.bin", projection.data(), projection.size() * sizeof(float));
    writeFile(folder / "learnable_sil_emb.bin", silence.data(), silence.size() * sizeof(float));
}

// The split graph and the weight files must come from one layout, because the carriers shape the
// projection while the threshold sits in the graph.
void writeNemotron3Bundles(const std::filesystem::path& repositoryFolder, const Nemotron3Bundles& layout) {
    writeNemotron3MonolithicBundle(repositoryFolder / "monolithic/v2/Nemotron3Diarizer_low.mlmodelc", layout);
    writeNemotron3SplitBundle(repositoryFolder / "split/Nemotron3Diarizer_s32_split.mlmodelc", layout);
    writeNemotron3WeightFiles(repositoryFolder, layout);
}

}  // namespace mlbundle
