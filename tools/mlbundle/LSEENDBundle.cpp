#include "tools/mlbundle/LSEENDBundle.hpp"

#include "tools/mlbundle/MelBandTones.hpp"

#include <cmath>
#include <string>

namespace mlbundle {
namespace {

constexpr std::int64_t kSampleRate = 8000, kMels = 16, kChunk = 4, kSubsampling = 10, kContext = 10, kDelay = 2,
                       kUnits = 16, kHeads = 2, kSpeakers = 4, kLayers = 1, kKernel = 3;
constexpr std::int64_t kMelFrames = (kChunk - 1) * kSubsampling + 2 * kContext + 1;
constexpr std::int64_t kHeadDim = kUnits / kHeads;

// The diarizer front end's band centred nearest `hz`.
std::int64_t melBand(double hz) { return nearestMelBand(hz, double(kSampleRate) / 2, kMels); }

std::string config() {
    return "{\"chunk_size\": 4, \"frame_duration_seconds\": 0.1, \"max_speakers\": 4, \"sample_rate\": 8000, "
           "\"max_nspks\": 4, \"hop_length\": 80, \"win_length\": 200, \"n_mels\": 16, \"context_size\": 10, "
           "\"subsampling\": 10, \"conv_delay\": 2, \"n_units\": 16, \"n_heads\": 2, \"enc_n_layers\": 1, "
           "\"dec_n_layers\": 1, \"conv_kernel_size\": 3}";
}

}  // namespace

void writeLSEENDBundle(const std::filesystem::path& bundle, const LSEENDBundle& layout) {
    BundleBuilder b("main", layout.opset);
    auto features = b.input("features", DataType::float32, {1, kMelFrames, kMels});
    b.input("valid_mask", DataType::float32, {kChunk});
    auto encKv = b.input("enc_kv", DataType::float32, {kLayers, 1, kHeads, kHeadDim, kHeadDim});
    auto encScale = b.input("enc_scale", DataType::float32, {kLayers, 1});
    auto encConv = b.input("enc_conv_cache", DataType::float32, {kLayers, 1, kKernel, kUnits});
    auto cnnWindow = b.input("cnn_window", DataType::float32, {1, kUnits, 2 * kDelay});
    auto decKv = b.input("dec_kv", DataType::float32, {kLayers, kSpeakers, kHeads, kHeadDim, kHeadDim});
    auto decScale = b.input("dec_scale", DataType::float32, {kLayers, 1});

    // d per model frame of the chunk (mel frames kContext ... kContext + kChunk × kSubsampling).
    auto chunk = b.op("slice_by_index", {{"x", features}, {"begin", b.integers("chunk_begin", {0, kContext, 0})},
                                         {"end", b.integers("chunk_end", {1, kContext + kChunk * kSubsampling, kMels})}},
                      {"chunk", DataType::float32, {1, kChunk * kSubsampling, kMels}});
    auto groups = b.op("reshape", {{"x", chunk}, {"shape", b.integers("group_shape", {kChunk, kSubsampling, kMels})}},
                       {"groups", DataType::float32, {kChunk, kSubsampling, kMels}});
    auto mean = b.op("reduce_mean", {{"x", groups}, {"axes", b.integers("group_axes", {1})}, {"keep_dims", b.flag("drop", false)}},
                     {"frame_mel", DataType::float32, {kChunk, kMels}});
    // Voice A's and voice B's band per model frame.
    std::vector<float> pick(std::size_t(2 * kMels), 0.0f);
    pick[std::size_t(melBand(layout.carrierAHz))] = 1;
    pick[std::size_t(kMels + melBand(layout.carrierBHz))] = 1;
    auto current = b.op("linear", {{"x", mean}, {"weight", b.weight("band_pick", DataType::float32, {2, kMels}, pick)}},
                        {"current", DataType::float32, {kChunk, 2}});

    // The delay line: the last kDelay frames' two values sit at the front of "cnn_window".
    constexpr std::int64_t kWindow = kUnits * 2 * kDelay;
    auto windowFlat = b.op("reshape", {{"x", cnnWindow}, {"shape", b.integers("window_flat_shape", {kWindow})}},
                           {"window_flat", DataType::float32, {kWindow}});
    auto previousFlat = b.op("slice_by_index", {{"x", windowFlat}, {"begin", b.integers("previous_begin", {0})},
                                                {"end", b.integers("previous_end", {2 * kDelay})}},
                             {"previous_flat", DataType::float32, {2 * kDelay}});
    auto previous = b.op("reshape", {{"x", previousFlat}, {"shape", b.integers("previous_shape", {kDelay, 2})}},
                         {"previous", DataType::float32, {kDelay, 2}});
    auto line = b.op("concat", {{"values", std::vector<std::string>{previous, current}}, {"axis", b.integer("line_axis", 0)},
                                {"interleave", b.flag("line_no_interleave", false)}},
                     {"line", DataType::float32, {kDelay + kChunk, 2}});
    auto delayed = b.op("slice_by_index", {{"x", line}, {"begin", b.integers("delayed_begin", {0, 0})},
                                           {"end", b.integers("delayed_end", {kChunk, 2})}},
                        {"delayed", DataType::float32, {kChunk, 2}});
    auto kept = b.op("slice_by_index", {{"x", line}, {"begin", b.integers("kept_begin", {kChunk, 0})},
                                        {"end", b.integers("kept_end", {kChunk + kDelay, 2})}},
                     {"kept", DataType::float32, {kDelay, 2}});
    auto keptFlat = b.op("reshape", {{"x", kept}, {"shape", b.integers("kept_shape", {2 * kDelay})}},
                         {"kept_flat", DataType::float32, {2 * kDelay}});
    auto rest = b.weight("window_rest", DataType::float32, {kWindow - 2 * kDelay},
                         std::vector<float>(std::size_t(kWindow - 2 * kDelay), 0.0f));
    auto newWindow = b.op("concat", {{"values", std::vector<std::string>{keptFlat, rest}}, {"axis", b.integer("window_axis", 0)},
                                     {"interleave", b.flag("window_no_interleave", false)}},
                          {"new_window_flat", DataType::float32, {kWindow}});
    b.output(b.op("reshape", {{"x", newWindow}, {"shape", b.integers("window_shape", {1, kUnits, 2 * kDelay})}},
                  {"cnn_window_new", DataType::float32, {1, kUnits, 2 * kDelay}}));

    // The slots: each voice's band above the threshold and above the other voice's band.
    auto contrast = b.op("linear", {{"x", delayed}, {"weight", b.weight("contrast_weights", DataType::float32, {2, 2}, {1, -1, -1, 1})}},
                         {"contrast", DataType::float32, {kChunk, 2}});
    auto guarded = b.op("minimum", {{"x", delayed}, {"y", contrast}}, {"guarded", DataType::float32, {kChunk, 2}});
    const float gain = float(layout.gain);
    const double offset = -layout.gain * layout.threshold;
    auto logits = b.op("linear", {{"x", guarded},
                                  {"weight", b.weight("slot_weights", DataType::float32, {kSpeakers, 2}, {gain, 0, 0, gain, 0, 0, 0, 0})},
                                  {"bias", b.constant("slot_bias", DataType::float32, {kSpeakers}, {offset, offset, -30, -30})}},
                       {"logits", DataType::float32, {kChunk, kSpeakers}});
    auto probabilities = b.op("sigmoid", {{"x", logits}}, {"probabilities", DataType::float32, {kChunk, kSpeakers}});
    b.output(b.op("reshape", {{"x", probabilities}, {"shape", b.integers("probs_shape", {1, kChunk, kSpeakers})}},
                  {"probs", DataType::float32, {1, kChunk, kSpeakers}}));

    b.output(b.op("add", {{"x", encScale}, {"y", b.real("one_prediction", 1)}}, {"enc_scale_new", DataType::float32, {kLayers, 1}}));
    b.output(b.op("identity", {{"x", encKv}}, {"enc_kv_new", DataType::float32, {kLayers, 1, kHeads, kHeadDim, kHeadDim}}));
    b.output(b.op("identity", {{"x", encConv}}, {"enc_conv_cache_new", DataType::float32, {kLayers, 1, kKernel, kUnits}}));
    b.output(b.op("identity", {{"x", decKv}}, {"dec_kv_new", DataType::float32, {kLayers, kSpeakers, kHeads, kHeadDim, kHeadDim}}));
    b.output(b.op("identity", {{"x", decScale}}, {"dec_scale_new", DataType::float32, {kLayers, 1}}));
    if (layout.withConfig) b.metadata("config", config());
    b.write(bundle);
}

}  // namespace mlbundle
