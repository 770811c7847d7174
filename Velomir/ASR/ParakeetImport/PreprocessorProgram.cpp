// The mel front, in fp32, open along the samples (and so the frames) as a converter writes a
// program of flexible length.
#include "Velomir/ASR/ParakeetImport/ParakeetPrograms.hpp"

#include "Velomir/ASR/ASRConstants.hpp"
#include "Velomir/Foundation/Audio/AudioMelFeatures.hpp"
#include "Platform/CoreML/ProgramWriter/BundleBuilder.hpp"

#include <cmath>
#include <numbers>
#include <string>

namespace velomir::ParakeetPrograms {
namespace {

using coreml::programwriter::Arg;
using coreml::programwriter::BundleBuilder;
using coreml::programwriter::kFlexible;
using coreml::programwriter::Shape;
using DataType = coreml::mlprogram::DType;

// A real signal's spectrum mirrors itself, so 512 / 2 + 1 = 257 bins hold all of it.
constexpr std::int64_t kFourierLength = 512, kWindowLength = 400, kHop = ASRConstants::melHopSize;
constexpr std::int64_t kBins = kFourierLength / 2 + 1;
// The log guard gives a silent band ln(2^-24), about −16.6, in place of minus infinity. The norm
// epsilon keeps a band that never changes from being divided by zero.
constexpr double kPreemphasis = 0.97, kLogGuard = 5.9604644775390625e-08 /* 2^-24 */, kNormEpsilon = 1e-5;

// [2 · 257, 1, 512]: the windowed cosines, then the windowed negative sines, of each bin, the
// symmetric Hann window of 400 samples centred in the 512.
std::vector<float> fourierKernels() {
    const std::vector<float> hann = AudioMelSpectrogram::makeHannWindow(int(kWindowLength), false);
    std::vector<double> window(kFourierLength, 0.0);
    // (512 − 400) / 2 = 56, so the window fills places 56 to 455 and the rest stay zero.
    const std::int64_t start = (kFourierLength - kWindowLength) / 2;
    for (std::int64_t n = 0; n < kWindowLength; ++n) window[std::size_t(start + n)] = hann[std::size_t(n)];
    std::vector<float> kernels(std::size_t(2 * kBins * kFourierLength));
    // Bin k's cosines are row k and its sines row 257 + k, the order in which the real and
    // imaginary slices later take the channels apart. The convolution does not flip its kernels,
    // so each row is a plain dot product with a frame.
    for (std::int64_t k = 0; k < kBins; ++k)
        for (std::int64_t n = 0; n < kFourierLength; ++n) {
            // Worked out in double and narrowed only when stored. Bin 1 at n = 128 has the angle π
            // / 2.
            const double angle = 2 * std::numbers::pi * double(k) * double(n) / double(kFourierLength);
            kernels[std::size_t(k * kFourierLength + n)] = float(std::cos(angle) * window[std::size_t(n)]);
            kernels[std::size_t((kBins + k) * kFourierLength + n)] = float(-std::sin(angle) * window[std::size_t(n)]);
        }
    return kernels;
}

// [1, M, 257]: the Slaney-scale triangles of unit area from 0 to 8 kHz.
std::vector<float> melFilters(std::int64_t bands) {
    const auto rows = AudioMelSpectrogram::makeMelFilterbank(int(kFourierLength), int(bands), ASRConstants::sampleRate, 0,
                                                             float(ASRConstants::sampleRate) / 2);
    std::vector<float> filters;
    // Appends band after band, the row-major order of the weight's [1, M, 257], so each row has to
    // bring exactly 257 values.
    for (const auto& row : rows) filters.insert(filters.end(), row.begin(), row.end());
    return filters;
}

// The operations of the front, each output fp32 unless said otherwise.
class FrontWriter {
public:
    // Keeps a reference, so the builder must outlive the writer.
    explicit FrontWriter(BundleBuilder& b) : b_(b) {}

    // Returns what later operations pass as their argument. The caller states the result's type
    // and shape here. The helpers below name their constants after `name` with a suffix, so each
    // operation needs a name of its own.
    std::string op(const std::string& type, const std::vector<Arg>& arguments, const std::string& name,
                   const Shape& shape, DataType dtype = DataType::float32) {
        return b_.op(type, arguments, {name, dtype, shape});
    }
    std::string binary(const std::string& type, const std::string& x, const std::string& y, const std::string& name,
                       const Shape& shape, DataType dtype = DataType::float32) {
        return op(type, {{"x", x}, {"y", y}}, name, shape, dtype);
    }
    // x's size along `axis` when the program runs: int32 [1].
    std::string sizeOf(const std::string& x, std::int64_t rank, std::int64_t axis, const std::string& name) {
        // For audio of shape [1, n], rank 2 and axis 1, the shape operation gives [1, n] as
        // numbers and the slice from 1 to 2 leaves [n].
        const std::string shape = op("shape", {{"x", x}}, name + "_shape", {rank}, DataType::int32);
        return slice(shape, {axis}, {axis + 1}, {}, name, {1}, DataType::int32);
    }
    std::string slice(const std::string& x, const std::vector<std::int64_t>& begin, const std::vector<std::int64_t>& end,
                      const std::vector<bool>& endMask, const std::string& name, const Shape& shape,
                      DataType dtype = DataType::float32) {
        std::vector<Arg> arguments{{"x", x}, {"begin", b_.integers(name + "_begin", begin)},
                                             {"end", b_.integers(name + "_end", end)}};
        // A true flag makes the slice run to the end of that axis and ignores its `end`, which is
        // how an axis of unknown length is taken whole. Without flags the argument is left out.
        if (!endMask.empty()) arguments.emplace_back("end_mask", flags(name + "_end_mask", endMask));
        return op("slice_by_index", arguments, name, shape, dtype);
    }
    // 0 to count − 1 (count int32 [1]): int32 [count].
    std::string range(const std::string& count, const std::string& name) {
        // range_1d wants scalars, so the one-element count is squeezed to rank 0. The end is
        // exclusive.
        const std::string end = op("squeeze", {{"x", count}}, name + "_end", {}, DataType::int32);
        return op("range_1d", {{"start", b_.integer(name + "_start", 0)}, {"end", end}, {"step", b_.integer(name + "_step", 1)}},
                  name, {kFlexible}, DataType::int32);
    }
    std::string cast(const std::string& x, DataType to, const std::string& name, const Shape& shape) {
        return op("cast", {{"x", x}, {"dtype", b_.text(name + "_dtype", coreml::mlprogram::dtypeName(to))}}, name, shape, to);
    }
    std::string real(const std::string& name, double value) { return b_.real(name, value); }
    std::string integer(const std::string& name, std::int64_t value) { return b_.integer(name, value); }
    std::string integers(const std::string& name, const std::vector<std::int64_t>& values) { return b_.integers(name, values); }

private:
    std::string flags(const std::string& name, const std::vector<bool>& values) {
        // The builder's constants take doubles, so the flags become 0 and 1.
        return b_.constant(name, DataType::boolean, {std::int64_t(values.size())}, std::vector<double>(values.begin(), values.end()));
    }
    BundleBuilder& b_;
};

}  // namespace

void writePreprocessor(const std::filesystem::path& bundle, std::int64_t melBands) {
    // The frame count of a full window: 240000 samples at a hop of 160 would give 1501. It serves
    // only as the mel output's stated shape; the lengths inside the program stay flexible.
    const std::int64_t M = melBands, window = ASRConstants::maxModelSamples, frames = window / kHop + 1;
    BundleBuilder b("main", "ios17");
    FrontWriter f(b);
    const Shape samples{1, kFlexible}, spectrumShape{1, 2 * kBins, kFlexible}, bands{1, M, kFlexible};
    const std::string audio = b.input("audio_signal", DataType::float32, samples, {1, window});
    // Accepts from one sample up to the window.
    b.rangeShapes(audio, {{1, 1}, {1, window}});
    const std::string audioLength = b.input("audio_length", DataType::int32, {1});

    // The valid samples, pre-emphasized: x[0], x[i] − 0.97 x[i − 1], zeros from audio_length on.
    const std::string count = f.sizeOf(audio, 2, 1, "sample_count");
    // Clamps audio_length to 0 … sample count: −5 becomes 0, and 20000 for a clip of 16000 samples
    // becomes 16000. Both masks and mel_length build on the clamped value, so they never claim
    // more than the input holds.
    const std::string atLeastNone = f.binary("maximum", audioLength, f.integer("length_floor", 0), "length_floor_of", {1}, DataType::int32);
    const std::string length = f.binary("minimum", atLeastNone, count, "length", {1}, DataType::int32);
    const std::string positions = f.range(count, "sample_positions");
    const std::string positionRow =
        f.op("expand_dims", {{"x", positions}, {"axes", f.integers("sample_row_axes", {0})}}, "sample_row", samples, DataType::int32);
    const std::string valid = f.cast(f.binary("less", positionRow, length, "sample_below", samples, DataType::boolean),
                                     DataType::float32, "sample_valid", samples);
    // The first sample has no predecessor and is kept as it is.
    const std::string head = f.slice(audio, {0, 0}, {1, 1}, {}, "first_sample", {1, 1});
    // The two slices line each sample up with the one before it; an end of −1 drops the last. For
    // samples a, b, c they are b, c and a, b, and the joined result is a, b − 0.97a, c − 0.97b.
    const std::string later = f.slice(audio, {0, 1}, {1, 0}, {true, true}, "later_samples", samples);
    const std::string earlier = f.slice(audio, {0, 0}, {1, -1}, {true, false}, "earlier_samples", samples);
    const std::string rest = f.binary("sub", later, f.binary("mul", earlier, f.real("preemphasis", kPreemphasis), "earlier_scaled", samples),
                                      "emphasized_rest", samples);
    const std::string joined = f.op("concat", {{"values", std::vector<std::string>{head, rest}}, {"axis", f.integer("emphasized_axis", 1)},
                                               {"interleave", b.flag("emphasized_interleave", false)}},
                                    "emphasized_all", samples);
    // The mask has to come after the pre-emphasis. Masking first would leave −0.97 times the last
    // valid sample at position audio_length.
    const std::string emphasized = f.binary("mul", joined, valid, "emphasized", samples);

    // The centred power spectrum: 256 zeros either side, the windowed transform as a strided
    // convolution, re² + im².
    const std::string channel = f.op("expand_dims", {{"x", emphasized}, {"axes", f.integers("channel_axes", {1})}}, "signal",
                                     {1, 1, kFlexible});
    // Centres frame f on sample 160 · f. The added 512 zeros cancel the kernel's length, so n
    // samples give n / 160 + 1 frames, rounded down: 101 for 16077.
    const std::string padded = f.op("pad", {{"x", channel}, {"pad", f.integers("signal_pad", {kFourierLength / 2, kFourierLength / 2})},
                                            {"mode", b.text("signal_pad_mode", "constant")}, {"constant_val", f.real("signal_pad_value", 0)}},
                                    "padded_signal", {1, 1, kFlexible});
    const std::string kernels = b.weight("fourier_kernels", DataType::float32, {2 * kBins, 1, kFourierLength}, fourierKernels());
    // Each stride is one frame and each of the 514 channels one kernel row, so a single
    // convolution does the whole windowed transform.
    const std::string spectrum =
        f.op("conv", {{"x", padded}, {"weight", kernels}, {"strides", f.integers("fourier_strides", {kHop})},
                      {"pad_type", b.text("fourier_pad_type", "valid")}, {"pad", f.integers("fourier_pad", {0, 0})},
                      {"dilations", f.integers("fourier_dilations", {1})}, {"groups", f.integer("fourier_groups", 1)}},
             "spectrum", spectrumShape);
    const Shape binsShape{1, kBins, kFlexible};
    // Channels 0 to 256 are the cosine sums and 257 to 513 the sine sums. The frame axis, being
    // flexible, is taken whole by its end mask.
    const std::string real = f.slice(spectrum, {0, 0, 0}, {1, kBins, 0}, {true, false, true}, "spectrum_real", binsShape);
    const std::string imaginary = f.slice(spectrum, {0, kBins, 0}, {1, 2 * kBins, 0}, {true, false, true}, "spectrum_imaginary", binsShape);
    const std::string power = f.binary("add", f.binary("mul", real, real, "real_squared", binsShape),
                                       f.binary("mul", imaginary, imaginary, "imaginary_squared", binsShape), "power", binsShape);
    const std::string filters = b.weight("mel_filters", DataType::float32, {1, M, kBins}, melFilters(M));
    const std::string energies = f.op("matmul", {{"x", filters}, {"y", power}, {"transpose_x", b.flag("mel_transpose_x", false)},
                                                 {"transpose_y", b.flag("mel_transpose_y", false)}},
                                      "mel_energies", bands);
    // The guard is added by an operation of its own; the log's epsilon is too small to change a
    // value that is already at least 2^-24.
    const std::string logMel = f.op("log", {{"x", f.binary("add", energies, f.real("log_guard", kLogGuard), "guarded", bands)},
                                            {"epsilon", f.real("log_epsilon", 1e-45)}},
                                    "log_mel", bands);

    // Each band normalized over the audio_length / 160 valid frames; the frames past them zero.
    const std::string melLength = f.binary("floor_div", length, f.integer("hop", kHop), "valid_frames", {1}, DataType::int32);
    // Counts the frames the transform really produced, so the mask fits whatever length came in.
    const std::string frameIds = f.range(f.sizeOf(spectrum, 3, 2, "frame_count"), "frame_ids");
    const std::string frameColumn = f.op("reshape", {{"x", frameIds}, {"shape", f.integers("frame_ids_shape", {1, 1, -1})}},
                                         "frame_column", {1, 1, kFlexible}, DataType::int32);
    const std::string mask = f.cast(f.binary("less", frameColumn, melLength, "frame_below", {1, 1, kFlexible}, DataType::boolean),
                                    DataType::float32, "frame_mask", {1, 1, kFlexible});
    // A clip shorter than one hop has no valid frame; dividing by 1 then gives a mean of 0 where 0
    // / 0 would give no number. The mel_length output still reports the 0.
    const std::string frameCount = f.cast(f.binary("maximum", melLength, f.integer("count_floor", 1), "count_at_least_one", {1},
                                                   DataType::int32),
                                          DataType::float32, "count", {1});
    // Keeps the summed axis at size 1, so the [1, M, 1] result spreads over the frames again in
    // the subtraction and the division.
    const auto sumOverFrames = [&](const std::string& x, const std::string& name) {
        return f.op("reduce_sum", {{"x", x}, {"axes", f.integers(name + "_axes", {2})}, {"keep_dims", b.flag(name + "_keep", true)}},
                    name, {1, M, 1});
    };
    const std::string masked = f.binary("mul", logMel, mask, "masked", bands);
    const std::string mean = f.binary("real_div", sumOverFrames(masked, "band_sum"), frameCount, "band_mean", {1, M, 1});
    // Outside the valid frames `masked` is 0, so subtracting the mean leaves −mean there. The
    // second mask removes that before it is squared into the variance.
    const std::string centred = f.binary("mul", f.binary("sub", masked, mean, "centred_all", bands), mask, "centred", bands);
    // n − 1 but at least 1: with one valid frame the squares sum to 0, the variance is 0 / 1, and
    // the band comes out as 0.
    const std::string degrees = f.binary("maximum", f.binary("sub", frameCount, f.real("one", 1), "count_less_one", {1}),
                                         f.real("degrees_floor", 1), "degrees", {1});
    const std::string variance =
        f.binary("real_div", sumOverFrames(f.binary("mul", centred, centred, "centred_squared", bands), "squares_sum"), degrees,
                 "band_variance", {1, M, 1});
    const std::string deviation = f.binary("add", f.op("sqrt", {{"x", variance}}, "band_sqrt", {1, M, 1}),
                                           f.real("norm_epsilon", kNormEpsilon), "band_deviation", {1, M, 1});
    // Starts again from the unmasked log energies, so frames past the valid ones hold meaningless
    // values until the final mask clears them.
    const std::string normalized =
        f.binary("real_div", f.binary("sub", logMel, mean, "shifted", bands), deviation, "scaled", bands);
    b.output(f.binary("mul", normalized, mask, "mel", bands), {1, M, frames});
    // Gives the valid frame count its output name; the value is the one the masks used.
    b.output(f.op("identity", {{"x", melLength}}, "mel_length", {1}, DataType::int32));
    // Stores the silence as text in the bundle, so whoever runs the model can learn it without a
    // constant of its own.
    b.metadata(std::string(ASRConstants::leadingSilenceMetadataKey), leadingSilenceSeconds());
    b.write(bundle);
}

std::string leadingSilenceSeconds() {
    // Multiplies before dividing, in whole milliseconds: 5 frames of 1280 samples at 16000 Hz
    // would be 400.
    const int milliseconds = kLeadingSilenceFrames * ASRConstants::samplesPerEncoderFrame * 1000 / ASRConstants::sampleRate;
    // Adding 1000 and dropping the leading 1 keeps the zeros of the fraction: 80 milliseconds
    // become 1080, then "080", and the result is "0.080" and not "0.80".
    return std::to_string(milliseconds / 1000) + "." + std::to_string(1000 + milliseconds % 1000).substr(1);
}

}  // namespace velomir::ParakeetPrograms
