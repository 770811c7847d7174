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

constexpr std::int64_t kProjections = 4;                       // cosine and sine at A's rate, then at B's
constexpr std::int64_t kKeptFrames = kChunk * kSubsampling;    // mel frames of a chunk, kept for the next
constexpr std::int64_t kCourseFrames = kKeptFrames + kMelFrames - kContext;  // the kept and the fresh frames
constexpr std::int64_t kRateReach = 25;                        // mel frames seen on either side of a row's centre
constexpr double kMelSeconds = 0.01;

// Where row r's mel frames begin in the course: the kept frames cover the previous chunk's own
// frames, so this chunk's model frame f begins at kKeptFrames + f × kSubsampling.
constexpr std::int64_t rowStart(std::int64_t r) { return kKeptFrames + (r - kDelay) * kSubsampling; }

// A Hann taper over a row's window: a step near its edge (a turn starting or ending a little
// away) weighs little.
double hannTaper(std::int64_t j) { return 0.5 + 0.5 * std::cos(M_PI * double(j - kRateReach) / double(kRateReach + 1)); }

// Rows (row r, projection p) over the course: zero outside the kRateReach frames on either side
// of the row's centre, and inside them the cosine or sine of the rate made orthogonal to a
// constant and a ramp, so neither a level nor a slow drift reads as modulation.
std::vector<float> modulationProjections(const LSEENDBundle& layout) {
    constexpr std::int64_t width = 2 * kRateReach + 1;
    std::vector<float> rows(std::size_t(kChunk * kProjections * kCourseFrames), 0.0f);
    for (std::int64_t p = 0; p < kProjections; ++p) {
        const double hz = p < 2 ? layout.modulationAHz : layout.modulationBHz;
        std::vector<double> constant(std::size_t(width), 1.0 / std::sqrt(double(width)));
        std::vector<double> ramp(std::size_t(width), 0.0), wave(std::size_t(width), 0.0);
        double rampNorm = 0;
        for (std::int64_t j = 0; j < width; ++j) {
            const double t = double(j - kRateReach) * kMelSeconds;
            ramp[std::size_t(j)] = t;  // already orthogonal to the constant: symmetric about 0
            rampNorm += t * t;
            wave[std::size_t(j)] = hannTaper(j) * (p % 2 == 0 ? std::cos(2 * M_PI * hz * t) : std::sin(2 * M_PI * hz * t));
        }
        for (double& v : ramp) v /= std::sqrt(rampNorm);
        for (const auto* basis : {&constant, &ramp}) {
            double along = 0;
            for (std::int64_t j = 0; j < width; ++j) along += wave[std::size_t(j)] * (*basis)[std::size_t(j)];
            for (std::int64_t j = 0; j < width; ++j) wave[std::size_t(j)] -= along * (*basis)[std::size_t(j)];
        }
        for (std::int64_t r = 0; r < kChunk; ++r) {
            const std::int64_t first = rowStart(r) + kSubsampling / 2 - kRateReach;
            for (std::int64_t j = 0; j < width; ++j)
                rows[std::size_t((r * kProjections + p) * kCourseFrames + first + j)] = float(wave[std::size_t(j)]);
        }
    }
    return rows;
}

// Rows (row r) over the course: the slope of the band across the row's window (a normalised
// ramp), large where a turn starts or ends inside it.
std::vector<float> slopeProjections() {
    constexpr std::int64_t width = 2 * kRateReach + 1;
    std::vector<double> slope(std::size_t(width), 0.0);
    double norm = 0;
    for (std::int64_t j = 0; j < width; ++j) {
        slope[std::size_t(j)] = double(j - kRateReach);
        norm += slope[std::size_t(j)] * slope[std::size_t(j)];
    }
    std::vector<float> rows(std::size_t(kChunk * kCourseFrames), 0.0f);
    for (std::int64_t r = 0; r < kChunk; ++r) {
        const std::int64_t first = rowStart(r) + kSubsampling / 2 - kRateReach;
        for (std::int64_t j = 0; j < width; ++j)
            rows[std::size_t(r * kCourseFrames + first + j)] = float(slope[std::size_t(j)] / std::sqrt(norm));
    }
    return rows;
}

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

    // Each voice's band per mel frame, [2, frames]: the 40 frames of the chunk before this one
    // (kept in "enc_kv", the model's memory) and this chunk's frames after its left context.
    auto flat = b.op("reshape", {{"x", features}, {"shape", b.integers("flat_shape", {kMelFrames, kMels})}},
                     {"flat", DataType::float32, {kMelFrames, kMels}});
    std::vector<float> pick(std::size_t(2 * kMels), 0.0f);
    pick[std::size_t(melBand(layout.carrierAHz))] = 1;
    pick[std::size_t(kMels + melBand(layout.carrierBHz))] = 1;
    auto bands = b.op("linear", {{"x", flat}, {"weight", b.weight("band_pick", DataType::float32, {2, kMels}, pick)}},
                      {"bands", DataType::float32, {kMelFrames, 2}});
    auto series = b.op("transpose", {{"x", bands}, {"perm", b.integers("series_perm", {1, 0})}},
                       {"series", DataType::float32, {2, kMelFrames}});
    auto fresh = b.op("slice_by_index", {{"x", series}, {"begin", b.integers("fresh_begin", {0, kContext})},
                                         {"end", b.integers("fresh_end", {2, kMelFrames})}},
                      {"fresh", DataType::float32, {2, kMelFrames - kContext}});
    constexpr std::int64_t kMemory = 2 * kKeptFrames, kEncKv = kLayers * kHeads * kHeadDim * kHeadDim;
    auto memoryFlat = b.op("reshape", {{"x", encKv}, {"shape", b.integers("memory_flat_shape", {kEncKv})}},
                           {"memory_flat", DataType::float32, {kEncKv}});
    auto keptFlat = b.op("slice_by_index", {{"x", memoryFlat}, {"begin", b.integers("kept_begin", {0})},
                                            {"end", b.integers("kept_end", {kMemory})}},
                         {"kept_flat", DataType::float32, {kMemory}});
    auto kept = b.op("reshape", {{"x", keptFlat}, {"shape", b.integers("kept_shape", {2, kKeptFrames})}},
                     {"kept", DataType::float32, {2, kKeptFrames}});
    auto course = b.op("concat", {{"values", std::vector<std::string>{kept, fresh}}, {"axis", b.integer("course_axis", 1)},
                                  {"interleave", b.flag("course_no_interleave", false)}},
                       {"course", DataType::float32, {2, kCourseFrames}});
    // The memory for the next chunk: this chunk's own frames.
    auto ownFrames = b.op("slice_by_index", {{"x", course}, {"begin", b.integers("own_begin", {0, kKeptFrames})},
                                             {"end", b.integers("own_end", {2, 2 * kKeptFrames})}},
                          {"own_frames", DataType::float32, {2, kKeptFrames}});
    auto ownFlat = b.op("reshape", {{"x", ownFrames}, {"shape", b.integers("own_flat_shape", {kMemory})}},
                        {"own_flat", DataType::float32, {kMemory}});
    auto memoryRest = b.weight("memory_rest", DataType::float32, {kEncKv - kMemory},
                               std::vector<float>(std::size_t(kEncKv - kMemory), 0.0f));
    auto newMemory = b.op("concat", {{"values", std::vector<std::string>{ownFlat, memoryRest}}, {"axis", b.integer("memory_axis", 0)},
                                     {"interleave", b.flag("memory_no_interleave", false)}},
                          {"new_memory", DataType::float32, {kEncKv}});
    b.output(b.op("reshape", {{"x", newMemory}, {"shape", b.integers("memory_shape", {kLayers, 1, kHeads, kHeadDim, kHeadDim})}},
                  {"enc_kv_new", DataType::float32, {kLayers, 1, kHeads, kHeadDim, kHeadDim}}));

    // The rows come out kDelay model frames late: row r is the model frame r - kDelay of this
    // chunk, whose mel frames and the kRateReach frames on either side are all in the course.
    // Its level: the mean of its mel frames of each band (normalised by the running mean, so a
    // band below its past is negative).
    std::vector<float> meanWeights(std::size_t(kChunk * kCourseFrames), 0.0f);
    for (std::int64_t r = 0; r < kChunk; ++r)
        for (std::int64_t j = 0; j < kSubsampling; ++j)
            meanWeights[std::size_t(r * kCourseFrames + rowStart(r) + j)] = 1.0f / float(kSubsampling);
    auto levelRows = b.op("linear", {{"x", course}, {"weight", b.weight("level_weights", DataType::float32, {kChunk, kCourseFrames}, meanWeights)}},
                          {"level_rows", DataType::float32, {2, kChunk}});
    auto level = b.op("transpose", {{"x", levelRows}, {"perm", b.integers("level_perm", {1, 0})}},
                      {"level", DataType::float32, {kChunk, 2}});
    // Its modulation at the two voices' syllable rates: the band's course around it, without its
    // mean and slope (which the running mean and a turn's start leave), projected on a cosine and
    // a sine of each rate; the energy at A's rate less the energy at B's.
    auto projected = b.op("linear", {{"x", course}, {"weight", b.weight("rate_weights", DataType::float32,
                                                                         {kChunk * kProjections, kCourseFrames},
                                                                         modulationProjections(layout))}},
                          {"projected", DataType::float32, {2, kChunk * kProjections}});
    auto squared = b.op("mul", {{"x", projected}, {"y", projected}}, {"squared", DataType::float32, {2, kChunk * kProjections}});
    auto perRate = b.op("reshape", {{"x", squared}, {"shape", b.integers("per_rate_shape", {2, kChunk, kProjections})}},
                        {"per_rate", DataType::float32, {2, kChunk, kProjections}});
    auto rateContrast = b.op("linear", {{"x", perRate}, {"weight", b.weight("rate_contrast_weights", DataType::float32, {1, kProjections},
                                                                            {1, 1, -1, -1})}},
                             {"rate_contrast", DataType::float32, {2, kChunk, 1}});
    auto contrastRows = b.op("reshape", {{"x", rateContrast}, {"shape", b.integers("contrast_rows_shape", {2, kChunk})}},
                             {"contrast_rows", DataType::float32, {2, kChunk}});
    auto contrast = b.op("transpose", {{"x", contrastRows}, {"perm", b.integers("contrast_perm", {1, 0})}},
                         {"contrast", DataType::float32, {kChunk, 2}});
    // Voice A: both bands at A's rate rather than B's (each band carries a little of the other
    // voice, with its envelope, so both must agree); voice B the other way round.
    auto ownBand = b.op("linear", {{"x", contrast}, {"weight", b.weight("own_band_weights", DataType::float32, {2, 2}, {1, 0, 0, -1})}},
                        {"own_band", DataType::float32, {kChunk, 2}});
    auto otherBand = b.op("linear", {{"x", contrast}, {"weight", b.weight("other_band_weights", DataType::float32, {2, 2}, {0, 1, -1, 0})}},
                          {"other_band", DataType::float32, {kChunk, 2}});
    auto rate = b.op("minimum", {{"x", ownBand}, {"y", otherBand}}, {"rate", DataType::float32, {kChunk, 2}});

    auto slopeRows = b.op("linear", {{"x", course}, {"weight", b.weight("slope_weights", DataType::float32, {kChunk, kCourseFrames},
                                                                         slopeProjections())}},
                          {"slope_rows", DataType::float32, {2, kChunk}});
    auto slopeSquares = b.op("mul", {{"x", slopeRows}, {"y", slopeRows}}, {"slope_squares", DataType::float32, {2, kChunk}});
    auto slope = b.op("transpose", {{"x", slopeSquares}, {"perm", b.integers("slope_perm", {1, 0})}},
                      {"slope", DataType::float32, {kChunk, 2}});

    // The slots. A voice's syllable rate in its band, counted up to rateCap, unless the band
    // steps inside the window (a turn starting or ending there, or the running mean still
    // settling) or lies well below its past (the voice has stopped, or the other's turn holds
    // it); or, once another sound came before, the band standing above that past and above the
    // other voice's band.
    auto rateUnits = b.op("mul", {{"x", rate}, {"y", b.real("rate_unit", 1.0 / layout.rateScale)}},
                          {"rate_units", DataType::float32, {kChunk, 2}});
    auto cappedRate = b.op("minimum", {{"x", rateUnits}, {"y", b.real("rate_cap", layout.rateCap)}},
                           {"capped_rate", DataType::float32, {kChunk, 2}});
    auto slopeUnits = b.op("mul", {{"x", slope}, {"y", b.real("slope_unit", 1.0 / layout.slopeLimit)}},
                           {"slope_units", DataType::float32, {kChunk, 2}});
    auto slopeExcess = b.op("add", {{"x", slopeUnits}, {"y", b.real("slope_offset", -1)}},
                            {"slope_excess", DataType::float32, {kChunk, 2}});
    auto stepped = b.op("maximum", {{"x", slopeExcess}, {"y", b.real("stepped_floor", 0)}},
                        {"stepped", DataType::float32, {kChunk, 2}});
    auto stepPenalty = b.op("mul", {{"x", stepped}, {"y", b.real("step_gain", -layout.gateGain)}},
                            {"step_penalty", DataType::float32, {kChunk, 2}});
    auto raised = b.op("add", {{"x", level}, {"y", b.real("level_margin", layout.levelMargin)}},
                       {"raised_level", DataType::float32, {kChunk, 2}});
    auto below = b.op("minimum", {{"x", raised}, {"y", b.real("below_top", 0)}}, {"below", DataType::float32, {kChunk, 2}});
    auto belowPenalty = b.op("mul", {{"x", below}, {"y", b.real("below_gain", layout.gateGain)}},
                             {"below_penalty", DataType::float32, {kChunk, 2}});
    auto rateSteps = b.op("add", {{"x", cappedRate}, {"y", stepPenalty}}, {"rate_steps", DataType::float32, {kChunk, 2}});
    auto byRate = b.op("add", {{"x", rateSteps}, {"y", belowPenalty}}, {"by_rate", DataType::float32, {kChunk, 2}});
    auto levelContrast = b.op("linear", {{"x", level}, {"weight", b.weight("level_contrast_weights", DataType::float32, {2, 2},
                                                                           {1, -1, -1, 1})}},
                              {"level_contrast", DataType::float32, {kChunk, 2}});
    auto standing = b.op("minimum", {{"x", level}, {"y", levelContrast}}, {"standing", DataType::float32, {kChunk, 2}});
    auto byLevel = b.op("mul", {{"x", standing}, {"y", b.real("level_unit", 1.0 / layout.levelThreshold)}},
                        {"by_level", DataType::float32, {kChunk, 2}});
    auto strongest = b.op("maximum", {{"x", byRate}, {"y", byLevel}}, {"strongest", DataType::float32, {kChunk, 2}});
    auto evidence = b.op("mul", {{"x", strongest}, {"y", b.real("evidence_gain", layout.gain)}},
                         {"evidence", DataType::float32, {kChunk, 2}});
    const double offset = -layout.gain * layout.threshold;
    auto logits = b.op("linear", {{"x", evidence},
                                  {"weight", b.weight("slot_weights", DataType::float32, {kSpeakers, 2}, {1, 0, 0, 1, 0, 0, 0, 0})},
                                  {"bias", b.constant("slot_bias", DataType::float32, {kSpeakers}, {offset, offset, -30, -30})}},
                       {"logits", DataType::float32, {kChunk, kSpeakers}});
    auto probabilities = b.op("sigmoid", {{"x", logits}}, {"probabilities", DataType::float32, {kChunk, kSpeakers}});
    b.output(b.op("reshape", {{"x", probabilities}, {"shape", b.integers("probs_shape", {1, kChunk, kSpeakers})}},
                  {"probs", DataType::float32, {1, kChunk, kSpeakers}}));
    b.output(b.op("identity", {{"x", cnnWindow}}, {"cnn_window_new", DataType::float32, {1, kUnits, 2 * kDelay}}));

    b.output(b.op("add", {{"x", encScale}, {"y", b.real("one_prediction", 1)}}, {"enc_scale_new", DataType::float32, {kLayers, 1}}));
    b.output(b.op("identity", {{"x", encConv}}, {"enc_conv_cache_new", DataType::float32, {kLayers, 1, kKernel, kUnits}}));
    b.output(b.op("identity", {{"x", decKv}}, {"dec_kv_new", DataType::float32, {kLayers, kSpeakers, kHeads, kHeadDim, kHeadDim}}));
    b.output(b.op("identity", {{"x", decScale}}, {"dec_scale_new", DataType::float32, {kLayers, 1}}));
    if (layout.withConfig) b.metadata("config", config());
    b.write(bundle);
}

}  // namespace mlbundle
