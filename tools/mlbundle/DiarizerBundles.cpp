/*
 * Builds small model graphs whose weights come from formulas, a JSON file of parameters, and test
 * audio to match. geometry derives the shared sizes once; each writer then opens its own
 * BundleBuilder, declares inputs, chains operations by passing on the strings that b.op returns,
 * marks the output and writes. Convolutions with the kernels of toneKernels turn samples into
 * energies at chosen frequencies, and everything after them is linear algebra on those energies.
 * The output shape of the filter-bank model is the input shape of the embedding model, whose
 * output in turn fits the rho model. twoVoiceRecording reads its carriers from the same layout, so
 * the detectors are tuned to the tones it makes.
 */
#include "tools/mlbundle/DiarizerBundles.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>

namespace mlbundle {
namespace {

constexpr std::int64_t kFbankWindow = 400;  // 25 ms at 16 kHz
constexpr std::int64_t kFbankHop = 160;     // 10 ms
constexpr std::int64_t kClasses = 7;
constexpr std::int64_t kEmbedding = 256;
constexpr std::int64_t kRho = 128;

// Sizes derived from the layout, in samples except for the counts: stride is the step between
// segmentation frames, detector the length of their kernels, and T the number of filter-bank
// frames in one window.
struct Geometry {
    std::int64_t W, S, stride, detector, B, T;
};

Geometry geometry(const DiarizerBundles& layout) {
    Geometry g{};
    g.W = layout.windowSamples;
    g.S = layout.segmentationFrames;
    g.B = static_cast<std::int64_t>(layout.bandFrequencies.size());
    // At least 400 samples are needed for one filter-bank frame. The limit of 127 bands keeps the
    // sign patterns of writeEmbedding within the low seven bits of the index, so entries i and i +
    // 128 of an embedding have equal signs and do not cancel when writePlda adds them.
    if (g.S < 1 || g.W < g.S * 2 || g.W < kFbankWindow || g.B < 1 || g.B > kRho - 1)
        throw std::invalid_argument("the diarizer bundles need W >= max(2 S, 400) and 1 to 127 bands");
    // The integer division leaves a remainder, which the detector length absorbs so that a
    // convolution without padding yields exactly S frames. With the defaults the stride is 160000
    // / 589 = 271 and the detector 160000 - 588 * 271 = 652 samples; (160000 - 652) / 271 + 1 is
    // 589 again.
    g.stride = g.W / g.S;
    g.detector = g.W - (g.S - 1) * g.stride;
    // Only frames that fit wholly in the window count: (160000 - 400) / 160 is 997 after
    // truncation, so T is 998.
    g.T = (g.W - kFbankWindow) / kFbankHop + 1;
    return g;
}

// The carrier detectors of both voices: cosine and sine kernels of voice A, then of voice B.
std::vector<float> carrierDetectors(const DiarizerBundles& layout, const Geometry& g) {
    std::vector<float> cosA, sinA, cosB, sinB;
    toneKernels(layout.voiceA.carrierHz, layout.sampleRate, g.detector, cosA, sinA);
    toneKernels(layout.voiceB.carrierHz, layout.sampleRate, g.detector, cosB, sinB);
    std::vector<float> detectors;
    // The order fixes the channels: 0 and 1 belong to voice A, 2 and 3 to voice B. The mixing
    // matrix in writeSegmentation and pair_weight in writeWespeaker rely on it.
    for (const auto* kernel : {&cosA, &sinA, &cosB, &sinB}) detectors.insert(detectors.end(), kernel->begin(), kernel->end());
    return detectors;
}

// [batch, 1, W] samples -> [batch, S, 4]: per frame the squared cosine and sine projections on
// voice A's carrier, then on voice B's.
std::string carrierEnergies(BundleBuilder& b, const DiarizerBundles& layout, const Geometry& g, const std::string& audio,
                            std::int64_t batch) {
    auto weight = b.weight("detectors", DataType::float32, {4, 1, g.detector}, carrierDetectors(layout, g));
    auto strides = b.integers("strides", {g.stride});
    auto valid = b.text("valid", "valid");
    auto projected = b.op("conv", {{"x", audio}, {"weight", weight}, {"strides", strides}, {"pad_type", valid}},
                          {"projected", DataType::float32, {batch, 4, g.S}});
    // Only the squares are taken here. Each caller adds a voice's cosine and sine squares in its
    // own linear layer, and that sum no longer depends on the phase at which the tone meets the
    // frame.
    auto energies = b.op("mul", {{"x", projected}, {"y", projected}}, {"energies", DataType::float32, {batch, 4, g.S}});
    // Moves the four channels to the last axis, the one the callers' linear layers work on.
    auto perm = b.integers("perm", {0, 2, 1});
    return b.op("transpose", {{"x", energies}, {"perm", perm}}, {"frames", DataType::float32, {batch, g.S, 4}});
}

// "audio" [batch, 1, W] -> "segments" [batch, S, 7]; the offline model's batch is flexible.
void writeSegmentation(const std::filesystem::path& bundle, const DiarizerBundles& layout, const Geometry& g,
                       bool flexibleBatch) {
    BundleBuilder b("main", layout.opset);
    // The batch size goes into the declared shapes of the graph, while the flexible variant also
    // passes a concrete shape with batch 1 for its input and its output.
    const std::int64_t n = flexibleBatch ? kFlexible : 1;
    auto audio = flexibleBatch ? b.input("audio", DataType::float32, {kFlexible, 1, g.W}, {1, 1, g.W})
                               : b.input("audio", DataType::float32, {1, 1, g.W});
    auto frames = carrierEnergies(b, layout, g, audio, n);
    const double k = layout.gain;
    // Stored row by row, one row per class and one column per detector channel, so an entry sits
    // at class * 4 + channel. Rows left at zero make a score that depends on the bias alone.
    std::vector<double> mixing(static_cast<std::size_t>(kClasses * 4), 0.0);
    mixing[1 * 4 + 0] = mixing[1 * 4 + 1] = k;  // class 1: local speaker 0 = voice A
    mixing[2 * 4 + 2] = mixing[2 * 4 + 3] = k;  // class 2: local speaker 1 = voice B
    auto scoreWeight = b.constant("score_weight", DataType::float32, {kClasses, 4}, mixing);
    // Class 0 has a constant score, so a voice wins once gain * energy exceeds gain * threshold.
    // With the defaults that score is 2000 * 0.002 = 4, and a frame energy of 0.01 scores 20 and
    // counts as speech. The last four classes stay at -1000, below the energy scores, which cannot
    // be negative while the gain is positive.
    auto scoreBias = b.constant("score_bias", DataType::float32, {kClasses},
                                {k * layout.threshold, 0, 0, -1000, -1000, -1000, -1000});
    auto segments = b.op("linear", {{"x", frames}, {"weight", scoreWeight}, {"bias", scoreBias}},
                         {"segments", DataType::float32, {n, g.S, kClasses}});
    if (flexibleBatch) b.output(segments, {1, g.S, kClasses});
    else b.output(segments);
    b.write(bundle);
}

// "waveform" [3, W], "mask" [3, S] -> "embedding" [3, 256]: per row, the mask-weighted mean of
// the frames' carrier energies (eA, eB, the segmentation's detectors) times `embeddingGain`, on
// two orthogonal sign patterns (±1 by bit 0 and by bit 1 of the index).
void writeWespeaker(const std::filesystem::path& folder, const DiarizerBundles& layout, const Geometry& g) {
    BundleBuilder b("main", layout.opset);
    constexpr std::int64_t rows = 3;
    auto waveform = b.input("waveform", DataType::float32, {rows, g.W});
    auto mask = b.input("mask", DataType::float32, {rows, g.S});
    // The convolution wants a channel axis, so each row becomes a batch entry with one channel.
    auto channelShape = b.integers("channel_shape", {rows, 1, g.W});
    auto channels = b.op("reshape", {{"x", waveform}, {"shape", channelShape}}, {"channels", DataType::float32, {rows, 1, g.W}});
    auto frames = carrierEnergies(b, layout, g, channels, rows);
    // Row 0 adds channels 0 and 1 into voice A's energy, row 1 adds channels 2 and 3 into voice
    // B's.
    auto pairWeight = b.constant("pair_weight", DataType::float32, {2, 4}, {1, 1, 0, 0, 0, 0, 1, 1});
    auto energies = b.op("linear", {{"x", frames}, {"weight", pairWeight}}, {"pairs", DataType::float32, {rows, g.S, 2}});
    // As a column per row, the mask broadcasts over both energies of a frame.
    auto columnShape = b.integers("column_shape", {rows, g.S, 1});
    auto column = b.op("reshape", {{"x", mask}, {"shape", columnShape}}, {"mask_column", DataType::float32, {rows, g.S, 1}});
    auto weighted = b.op("mul", {{"x", energies}, {"y", column}}, {"weighted", DataType::float32, {rows, g.S, 2}});
    auto frameAxis = b.integers("frame_axis", {1});
    auto drop = b.flag("drop", false);
    auto keep = b.flag("keep", true);
    // This sum drops the frame axis and gives [3, 2], while the mask's sum keeps it and gives [3,
    // 1], so the division broadcasts one divisor over both voices.
    auto sums = b.op("reduce_sum", {{"x", weighted}, {"axes", frameAxis}, {"keep_dims", drop}}, {"sums", DataType::float32, {rows, 2}});
    auto maskSum = b.op("reduce_sum", {{"x", mask}, {"axes", frameAxis}, {"keep_dims", keep}}, {"mask_sum", DataType::float32, {rows, 1}});
    // Keeps the divisor above zero: a row whose mask is all zeros gets means of 0 and therefore a
    // zero embedding, not NaN.
    auto tiny = b.real("tiny", 1e-6);
    auto safeSum = b.op("add", {{"x", maskSum}, {"y", tiny}}, {"safe_mask_sum", DataType::float32, {rows, 1}});
    auto means = b.op("real_div", {{"x", sums}, {"y", safeSum}}, {"means", DataType::float32, {rows, 2}});
    std::vector<float> patterns;
    // Over indices 0 to 3 the two columns read (+, +), (-, +), (+, -), (-, -), and this repeats 64
    // times, so their dot product is 0. Each column has length 16 * embeddingGain, which is 96
    // with the default gain.
    for (std::int64_t i = 0; i < kEmbedding; ++i)
        for (int bit = 0; bit < 2; ++bit)
            patterns.push_back(static_cast<float>(((i >> bit) & 1 ? -1 : 1) * layout.embeddingGain));
    auto projection = b.weight("patterns", DataType::float32, {kEmbedding, 2}, patterns);
    auto embedding = b.op("linear", {{"x", means}, {"weight", projection}}, {"embedding", DataType::float32, {rows, kEmbedding}});
    b.output(embedding);
    b.write(folder / "wespeaker_v2.mlmodelc");
}

void writeFbank(const std::filesystem::path& folder, const DiarizerBundles& layout, const Geometry& g) {
    BundleBuilder b("main", layout.opset);
    auto audio = b.input("audio", DataType::float32, {1, 1, g.W});
    std::vector<float> cosines, sines;
    // toneKernels appends, so the two lists grow by 400 values per band and stay in band order.
    for (double hz : layout.bandFrequencies) toneKernels(hz, layout.sampleRate, kFbankWindow, cosines, sines);
    // With B bands, channel j holds the cosine of band j and channel j + B its sine. The reshape
    // to [1, 2, B, T] below depends on this: with 8 bands, channels 3 and 11 land at (0, 3) and
    // (1, 3), and summing over axis 1 joins them.
    cosines.insert(cosines.end(), sines.begin(), sines.end());  // all cosines, then all sines
    auto weight = b.weight("bands", DataType::float32, {2 * g.B, 1, kFbankWindow}, cosines);
    auto strides = b.integers("strides", {kFbankHop});
    auto valid = b.text("valid", "valid");
    auto projected = b.op("conv", {{"x", audio}, {"weight", weight}, {"strides", strides}, {"pad_type", valid}},
                          {"projected", DataType::float32, {1, 2 * g.B, g.T}});
    auto squares = b.op("mul", {{"x", projected}, {"y", projected}}, {"squares", DataType::float32, {1, 2 * g.B, g.T}});
    auto split = b.integers("split_shape", {1, 2, g.B, g.T});
    auto pairs = b.op("reshape", {{"x", squares}, {"shape", split}}, {"pairs", DataType::float32, {1, 2, g.B, g.T}});
    auto pairAxis = b.integers("pair_axis", {1});
    // Keeping the summed axis gives the [1, 1, B, T] that writeEmbedding declares as its input.
    auto keep = b.flag("keep", true);
    auto features = b.op("reduce_sum", {{"x", pairs}, {"axes", pairAxis}, {"keep_dims", keep}},
                         {"fbank_features", DataType::float32, {1, 1, g.B, g.T}});
    b.output(features);
    b.write(folder / "FBank.mlmodelc");
}

void writeEmbedding(const std::filesystem::path& folder, const DiarizerBundles& layout, const Geometry& g) {
    BundleBuilder b("main", layout.opset);
    auto fbank = b.input("fbank_features", DataType::float32, {1, 1, g.B, g.T});
    auto weights = b.input("weights", DataType::float32, {1, g.S});
    const Shape bandsByFrames{g.B, g.T}, perBand{g.B, 1}, one{1, 1};
    auto planeShape = b.integers("plane_shape", {g.B, g.T});
    auto x = b.op("reshape", {{"x", fbank}, {"shape", planeShape}}, {"plane", DataType::float32, bandsByFrames});
    // Each feature frame takes the weight of the segmentation frame whose centre is nearest.
    std::vector<std::int64_t> nearest;
    for (std::int64_t t = 0; t < g.T; ++t) {
        const double centre = static_cast<double>(t * kFbankHop + kFbankWindow / 2);
        // Inverts the centre of segmentation frame f, which is f * stride + detector / 2. With the
        // defaults, feature frame 10 has its centre at 1800, and (1800 - 326) / 271 = 5.44 selects
        // frame 5.
        const auto f = static_cast<std::int64_t>(std::llround((centre - static_cast<double>(g.detector) / 2) / g.stride));
        // Rounding can step outside the frames near either end of the window, and gather needs
        // valid indices.
        nearest.push_back(std::clamp<std::int64_t>(f, 0, g.S - 1));
    }
    auto indices = b.integers("frame_of_feature", nearest);
    auto frameAxis = b.integer("frame_axis", 1);
    // The mapping is fixed when the bundle is written, so the model only looks weights up. The
    // resulting [1, T] broadcasts over the bands in the products below.
    auto w = b.op("gather", {{"x", weights}, {"indices", indices}, {"axis", frameAxis}}, {"w", DataType::float32, {1, g.T}});
    auto timeAxis = b.integers("time_axis", {1});
    auto keep = b.flag("keep", true);
    // Added to both divisors of this graph, so weights that are all zero, or bands without any
    // variation, lead to a zero profile instead of 0 / 0.
    auto tiny = b.real("tiny", 1e-6);
    auto weightSum = b.op("reduce_sum", {{"x", w}, {"axes", timeAxis}, {"keep_dims", keep}}, {"weight_sum", DataType::float32, one});
    auto safeSum = b.op("add", {{"x", weightSum}, {"y", tiny}}, {"safe_sum", DataType::float32, one});
    auto xw = b.op("mul", {{"x", x}, {"y", w}}, {"xw", DataType::float32, bandsByFrames});
    // Reuses x * w to get w * x², so the variance can be formed as the mean square minus the
    // squared mean.
    auto xxw = b.op("mul", {{"x", xw}, {"y", x}}, {"xxw", DataType::float32, bandsByFrames});
    auto firstSum = b.op("reduce_sum", {{"x", xw}, {"axes", timeAxis}, {"keep_dims", keep}}, {"first_sum", DataType::float32, perBand});
    auto secondSum = b.op("reduce_sum", {{"x", xxw}, {"axes", timeAxis}, {"keep_dims", keep}}, {"second_sum", DataType::float32, perBand});
    auto mean = b.op("real_div", {{"x", firstSum}, {"y", safeSum}}, {"mean", DataType::float32, perBand});
    auto meanSquare = b.op("real_div", {{"x", secondSum}, {"y", safeSum}}, {"mean_square", DataType::float32, perBand});
    auto squaredMean = b.op("mul", {{"x", mean}, {"y", mean}}, {"squared_mean", DataType::float32, perBand});
    auto variance = b.op("sub", {{"x", meanSquare}, {"y", squaredMean}}, {"variance", DataType::float32, perBand});
    // For a steady band the two terms are almost equal and rounding can make their difference
    // slightly negative; without the clip the square root would be NaN.
    auto clipped = b.op("relu", {{"x", variance}}, {"clipped", DataType::float32, perBand});
    auto deviation = b.op("sqrt", {{"x", clipped}}, {"deviation", DataType::float32, perBand});
    auto rowShape = b.integers("row_shape", {1, g.B});
    auto row = b.op("reshape", {{"x", deviation}, {"shape", rowShape}}, {"row", DataType::float32, {1, g.B}});
    // Axis 1 was time until the reshape to a row and is the bands here, so the same constant now
    // sums over bands. Dividing by the total removes loudness: scaling the features leaves the
    // profile nearly unchanged.
    auto total = b.op("reduce_sum", {{"x", row}, {"axes", timeAxis}, {"keep_dims", keep}}, {"total", DataType::float32, one});
    auto safeTotal = b.op("add", {{"x", total}, {"y", tiny}}, {"safe_total", DataType::float32, one});
    auto profile = b.op("real_div", {{"x", row}, {"y", safeTotal}}, {"profile", DataType::float32, {1, g.B}});
    std::vector<float> walsh;
    for (std::int64_t i = 0; i < kEmbedding; ++i)
        for (std::int64_t j = 0; j < g.B; ++j)
            walsh.push_back(std::popcount(static_cast<std::uint64_t>(i & (j + 1))) % 2 ? -1.0f / 16 : 1.0f / 16);
    auto patterns = b.weight("patterns", DataType::float32, {kEmbedding, g.B}, walsh);
    auto embedding = b.op("linear", {{"x", profile}, {"weight", patterns}}, {"embedding", DataType::float32, {1, kEmbedding}});
    b.output(embedding);
    b.write(folder / "Embedding.mlmodelc");
}

void writePlda(const std::filesystem::path& folder, const DiarizerBundles& layout) {
    BundleBuilder b("main", layout.opset);
    auto x = b.input("embedding", DataType::float32, {kFlexible, kEmbedding}, {1, kEmbedding});
    const Shape rows{kFlexible, kEmbedding}, norms{kFlexible, 1};
    auto squares = b.op("mul", {{"x", x}, {"y", x}}, {"squares", DataType::float32, rows});
    auto lastAxis = b.integers("last_axis", {1});
    auto keep = b.flag("keep", true);
    auto sum = b.op("reduce_sum", {{"x", squares}, {"axes", lastAxis}, {"keep_dims", keep}}, {"sum", DataType::float32, norms});
    // Added to the squared length, so a zero embedding stays zero instead of being multiplied by
    // an infinite inverse.
    auto tiny = b.real("tiny", 1e-12);
    auto safe = b.op("add", {{"x", sum}, {"y", tiny}}, {"safe", DataType::float32, norms});
    auto inverse = b.op("rsqrt", {{"x", safe}}, {"inverse_norm", DataType::float32, norms});
    auto unit = b.op("mul", {{"x", x}, {"y", inverse}}, {"unit", DataType::float32, rows});
    std::vector<float> fold(static_cast<std::size_t>(kRho * kEmbedding), 0.0f);
    // Embeddings from writeEmbedding have equal halves, so each folded sum is 2 * x_k; dividing by
    // √2 then keeps the unit length, and rho comes out with a length of about rhoScale. With the
    // default 16 an entry is about 11.31.
    const auto entry = static_cast<float>(layout.rhoScale / std::numbers::sqrt2);
    for (std::int64_t k = 0; k < kRho; ++k) {
        fold[static_cast<std::size_t>(k * kEmbedding + k)] = entry;
        fold[static_cast<std::size_t>(k * kEmbedding + k + kRho)] = entry;
    }
    auto projection = b.weight("projection", DataType::float32, {kRho, kEmbedding}, fold);
    auto rho = b.op("linear", {{"x", unit}, {"weight", projection}}, {"rho", DataType::float32, {kFlexible, kRho}});
    b.output(rho, {1, kRho});
    b.write(folder / "PldaRho.mlmodelc");
}

std::string base64(const std::vector<std::uint8_t>& bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        // A short last group is filled with zero bytes, so the bits always sit at the top of the
        // 24.
        for (std::size_t k = 0; k < 3; ++k) group = (group << 8) | (k < left ? bytes[i + k] : 0);
        // A group of n bytes yields n + 1 characters and padding for the rest: the single byte
        // 0x4D becomes "TQ==". Empty input gives empty text.
        for (std::size_t k = 0; k < 4; ++k) text += k <= left ? alphabet[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return text;
}

void writePsi(const std::filesystem::path& folder, const DiarizerBundles& layout) {
    std::vector<std::uint8_t> bytes;
    const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(layout.psi));
    for (std::int64_t k = 0; k < kRho; ++k) {
        // Shifting takes the lowest byte first whatever the byte order of the machine: 2.0 is
        // 0x40000000 and is stored as 00 00 00 40. The 128 values make 512 bytes.
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
    const nlohmann::json parameters = {
        {"tensors", {{"psi", {{"dtype", "float32"}, {"shape", {kRho}}, {"data_base64", base64(bytes)}}}}}};
    const std::string text = parameters.dump(2);
    writeFile(folder / "plda-parameters.json", text.data(), text.size());
}

}  // namespace

void toneKernels(double hz, double rate, std::int64_t length, std::vector<float>& cosines, std::vector<float>& sines) {
    std::vector<double> window(static_cast<std::size_t>(length));
    double sum = 0;
    for (std::int64_t k = 0; k < length; ++k) {
        // The window falls to 0 at both ends, which keeps tones at other frequencies from leaking
        // into the reading. Its sum must be complete before any kernel value can be scaled, hence
        // the two loops.
        window[k] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * k / static_cast<double>(length - 1));
        sum += window[k];
    }
    for (std::int64_t k = 0; k < length; ++k) {
        const double phase = 2 * std::numbers::pi * hz * k / rate;
        // A tone in phase with the kernel averages to half its amplitude under the window, so the
        // factor 2 brings the reading back to the full amplitude. This holds closely when the
        // kernel spans several periods. Phase counts from the kernel's first sample.
        cosines.push_back(static_cast<float>(2 * window[k] * std::cos(phase) / sum));
        sines.push_back(static_cast<float>(2 * window[k] * std::sin(phase) / sum));
    }
}

void writeDiarizerBundles(const std::filesystem::path& folder, const DiarizerBundles& layout) {
    // Comes first because it throws on an unusable layout, before a folder or file has been
    // created.
    const Geometry g = geometry(layout);
    std::filesystem::create_directories(folder);
    writeSegmentation(folder / "Segmentation.mlmodelc", layout, g, true);
    writeFbank(folder, layout, g);
    writeEmbedding(folder, layout, g);
    writePlda(folder, layout);
    writePsi(folder, layout);
    // The same graph as the first bundle, but with its batch fixed at 1.
    writeSegmentation(folder / "pyannote_segmentation.mlmodelc", layout, g, false);
    writeWespeaker(folder, layout, g);
}

std::vector<float> twoVoiceRecording(const DiarizerBundles& layout, const std::vector<VoiceTurn>& turns) {
    std::vector<float> samples;
    for (const auto& turn : turns) {
        if (turn.voice < -1 || turn.voice > 1) throw std::invalid_argument("a turn's voice is 0, 1 or -1 (silence)");
        // Rounds to the nearest sample, so each turn is off by at most half a sample: 1.5 s at
        // 16000 Hz is 24000 samples.
        const auto count = static_cast<std::size_t>(std::llround(turn.seconds * layout.sampleRate));
        if (turn.voice < 0) {
            samples.insert(samples.end(), count, 0.0f);
            continue;
        }
        const SyntheticVoice& voice = turn.voice == 0 ? layout.voiceA : layout.voiceB;
        for (std::size_t i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / layout.sampleRate;
            // The envelope swings between 0.1 and 0.5. At its lowest a frame still reads an energy
            // near 0.1² = 0.01, above the default threshold of 0.002, so the dips within a voice
            // are not taken for silence.
            const double envelope = 0.5 * (0.6 + 0.4 * std::sin(2 * std::numbers::pi * voice.modulationHz * t));
            samples.push_back(static_cast<float>(envelope * std::sin(2 * std::numbers::pi * voice.carrierHz * t)));
        }
    }
    return samples;
}

}  // namespace mlbundle
