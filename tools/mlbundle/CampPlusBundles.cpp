/*
 * Builds two small models that turn a waveform into a speaker embedding by fixed arithmetic. The
 * preprocessor measures the energy at each band frequency per frame; the embedder averages those
 * energies over time and multiplies them by columns of a Hadamard matrix. Both take the band count
 * and opset from one layout, so the features of the first fit the input of the second.
 */
#include "tools/mlbundle/CampPlusBundles.hpp"

#include "tools/mlbundle/DiarizerBundles.hpp"

#include <bit>
#include <stdexcept>

namespace mlbundle {
namespace {

// Lengths in samples, fixed whatever `layout.sampleRate` says: another rate retunes the tone
// kernels but leaves the window and hop at 400 and 160.
constexpr std::int64_t kFrameWindow = 400;  // 25 ms at 16 kHz
constexpr std::int64_t kFrameHop = 160;     // 10 ms

// Paley's Hadamard matrix of order 12 (q = 11): the first row all +1, the first column -1 below
// it, and I + the quadratic characters of j - i mod 11 in the rest.
int paley12(std::int64_t i, std::int64_t j) {
    if (i == 0) return 1;
    if (j == 0) return -1;
    // C++ remainders keep the sign of the dividend, so 11 is added before the second one: i = 2, j
    // = 1 gives -1, then 10. The nonzero squares mod 11 are 1, 3, 4, 5 and 9, hence 10 yields -1
    // while i = 1, j = 2 yields 1.
    const std::int64_t difference = ((j - i) % 11 + 11) % 11;
    if (difference == 0) return 1;
    for (std::int64_t x = 1; x < 11; ++x)
        if (x * x % 11 == difference) return 1;
    return -1;
}

// Entry (row, column) of H12 ⊗ H16 (H16 Sylvester's), a Hadamard matrix of order 192.
float hadamard192(std::int64_t row, std::int64_t column) {
    // The sign is the parity of the bits that both inner indices share. Row 17, column 33 has
    // inner indices 1 and 1, so -1, and outer indices 1 and 2, so +1, giving -1. Row and column
    // must lie in 0 to 191.
    const int sylvester = std::popcount(static_cast<std::uint64_t>((row % 16) & (column % 16))) % 2 ? -1 : 1;
    return static_cast<float>(paley12(row / 16, column / 16) * sylvester);
}

void writePreprocessor(const std::filesystem::path& folder, const CampPlusBundles& layout) {
    BundleBuilder b("main", layout.opset);
    auto waveform = b.input("waveform", DataType::float32, {1, kFlexible}, {1, 16000});
    b.rangeShapes("waveform", {{1, 1}, {kFrameWindow, -1}});
    auto channelAxis = b.integers("channel_axis", {1});
    auto signal = b.op("expand_dims", {{"x", waveform}, {"axes", channelAxis}}, {"signal", DataType::float32, {1, 1, kFlexible}});
    std::vector<float> cosines, sines;
    // Each call adds one band's kernels, so the loop order is the row order of the weights: k = 5
    // fills row 4 with the 250 Hz tone.
    for (std::int64_t k = 1; k <= layout.bands; ++k)
        toneKernels(layout.bandSpacingHz * static_cast<double>(k), layout.sampleRate, kFrameWindow, cosines, sines);
    const Shape kernels{layout.bands, 1, kFrameWindow}, bandFrames{1, layout.bands, kFlexible};
    auto cosineWeight = b.weight("cosine_kernels", DataType::float32, kernels, cosines);
    auto sineWeight = b.weight("sine_kernels", DataType::float32, kernels, sines);
    auto strides = b.integers("strides", {kFrameHop});
    auto valid = b.text("valid", "valid");
    auto inPhase = b.op("conv", {{"x", signal}, {"weight", cosineWeight}, {"strides", strides}, {"pad_type", valid}},
                        {"in_phase", DataType::float32, bandFrames});
    auto quadrature = b.op("conv", {{"x", signal}, {"weight", sineWeight}, {"strides", strides}, {"pad_type", valid}},
                           {"quadrature", DataType::float32, bandFrames});
    // Summing the squares of the cosine and sine responses makes the energy independent of the
    // tone's phase.
    auto inPhaseSquares = b.op("mul", {{"x", inPhase}, {"y", inPhase}}, {"in_phase_squares", DataType::float32, bandFrames});
    auto quadratureSquares =
        b.op("mul", {{"x", quadrature}, {"y", quadrature}}, {"quadrature_squares", DataType::float32, bandFrames});
    auto energies = b.op("add", {{"x", inPhaseSquares}, {"y", quadratureSquares}}, {"energies", DataType::float32, bandFrames});
    auto perm = b.integers("perm", {0, 2, 1});
    auto features = b.op("transpose", {{"x", energies}, {"perm", perm}},
                         {"features", DataType::float32, {1, kFlexible, layout.bands}});
    // The shape for the default 16000 samples: 15600 / 160 rounds down to 97, plus 1 is 98 frames,
    // the same count the embedder takes as its default.
    b.output(features, {1, (16000 - kFrameWindow) / kFrameHop + 1, layout.bands});
    b.write(folder / "CamPlusPreprocessor.mlmodelc");
}

void writeEmbedder(const std::filesystem::path& folder, const CampPlusBundles& layout) {
    BundleBuilder b("main", layout.opset);
    auto feats = b.input("feats", DataType::float32, {1, kFlexible, layout.bands}, {1, 98, layout.bands});
    b.rangeShapes("feats", {{1, 1}, {1, -1}, {layout.bands, layout.bands}});
    auto timeAxis = b.integers("time_axis", {1});
    auto drop = b.flag("drop", false);
    auto profile = b.op("reduce_mean", {{"x", feats}, {"axes", timeAxis}, {"keep_dims", drop}},
                        {"profile", DataType::float32, {1, layout.bands}});
    // Stored row by row as [192, bands], the output-by-input layout linear expects. As the columns
    // are orthogonal with squared length 192, the cosine of two embeddings equals the cosine of
    // their band profiles.
    std::vector<float> patterns;
    for (std::int64_t row = 0; row < kCampPlusEmbedding; ++row)
        for (std::int64_t band = 0; band < layout.bands; ++band) patterns.push_back(hadamard192(row, band));
    auto weight = b.weight("patterns", DataType::float32, {kCampPlusEmbedding, layout.bands}, patterns);
    auto embedding = b.op("linear", {{"x", profile}, {"weight", weight}}, {"embedding", DataType::float32, {1, kCampPlusEmbedding}});
    b.output(embedding);
    b.write(folder / "CamPlusPlus.mlmodelc");
}

}  // namespace

void writeCampPlusBundles(const std::filesystem::path& folder, const CampPlusBundles& layout) {
    // Checked before anything is created, so a bad count leaves the disk untouched. Beyond 192
    // bands the matrix would have no more columns to give.
    if (layout.bands < 1 || layout.bands > kCampPlusEmbedding)
        throw std::invalid_argument("the CAM++ bundles need 1 to 192 bands");
    std::filesystem::create_directories(folder);
    writePreprocessor(folder, layout);
    writeEmbedder(folder, layout);
}

}  // namespace mlbundle
