// The lstm voice detector of NetworkBundles.hpp.
#include "tools/mlbundle/NetworkWriter.hpp"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace mlbundle {
namespace {

// Rows 0..K-1: the Hann-windowed cosines of bins 0..K-1; rows K..2K-1: the negated sines.
std::vector<double> fourierKernels(const VoiceDetectorNetwork& layout) {
    const auto W = static_cast<double>(layout.window);
    std::vector<double> kernels;
    // The cosine rows must all come before the sine rows, because the network later splits the
    // convolution's channels at K into real and imaginary parts.
    for (int part = 0; part < 2; ++part)
        for (std::int64_t k = 0; k < layout.bins; ++k)
            for (std::int64_t n = 0; n < layout.window; ++n) {
                // Dividing by W rather than W - 1 gives the periodic Hann window: 0 at n = 0, 1 at
                // n = W / 2, and no second zero at the end.
                const double window = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(n) / W);
                const double phase = 2 * std::numbers::pi * static_cast<double>(k * n) / W;
                kernels.push_back(window * (part == 0 ? std::cos(phase) : -std::sin(phase)));
            }
    return kernels;
}

}  // namespace

NetworkDescription writeVoiceDetectorNetwork(BundleBuilder& builder, const VoiceDetectorNetwork& layout) {
    // A real signal of W samples has W / 2 + 1 distinct frequency bins, so a window of 512 allows
    // up to 257. Samples shorter than the window would leave no frame.
    if (layout.window < 2 || layout.hop < 1 || layout.samples < layout.window || layout.bins < 1 ||
        layout.bins > layout.window / 2 + 1 || layout.channels < 1 || layout.hidden < 1)
        throw std::invalid_argument("a voice detector needs a window within the samples and at most window / 2 + 1 bins");
    NetworkDescription description{
        .kind = "voice_detector",
        .computeType = DataType::float32,
        .settings = {{"samples", double(layout.samples)}, {"window", double(layout.window)}, {"hop", double(layout.hop)},
                     {"bins", double(layout.bins)}, {"channels", double(layout.channels)},
                     {"hidden", double(layout.hidden)}},
    };
    NetworkWriter net(builder, description);
    const std::int64_t K = layout.bins, H = layout.hidden;
    const Value audio = net.input("audio_input", {1, layout.samples});
    const Value hidden = net.input("hidden_state", {1, H});
    const Value cell = net.input("cell_state", {1, H});

    // The convolution expects a channel axis, so the audio becomes one channel of `samples`
    // values.
    const Value signal = net.op("expand_dims", {{"x", audio.name}, {"axes", builder.integers("signal_axes", {1})}},
                                "signal", {1, 1, layout.samples});
    const Value kernels = net.weight("fourier_kernels", {2 * K, 1, layout.window}, fourierKernels(layout));
    const Value spectrum = net.conv(signal, kernels, {.strides = {layout.hop}}, "spectrum");
    // Read from the convolution's result, so the slices below and the "frames" setting follow the
    // shape it produced.
    const std::int64_t frames = spectrum.shape[2];
    const Value re = net.sliceByIndex(spectrum, {0, 0, 0}, {1, K, frames}, "spectrum_real");
    const Value im = net.sliceByIndex(spectrum, {0, K, 0}, {1, 2 * K, frames}, "spectrum_imaginary");
    const Value power = net.binary("add", net.binary("mul", re, re, "real_squared"), net.binary("mul", im, im, "imaginary_squared"),
                                   "power");
    Value x = net.unary("sqrt", power, "magnitude");  // [1, K, frames]
    // One value of padding on each side makes up for the kernel of 3, so the first encoder layer
    // keeps the frame count.
    const ConvOptions padded{.pads = {1, 1}};
    x = net.unary("relu", net.conv(x, layout.channels, {3}, padded, "encoder1"), "encoder1_relu");
    // Stride 2 halves the frame count, rounding up: 5 frames become 3, and 4 become 2.
    x = net.unary("relu", net.conv(x, layout.channels, {3}, {.strides = {2}, .pads = {1, 1}}, "encoder2"), "encoder2_relu");

    // The LSTM takes steps first, so [1, channels, steps] becomes [steps, 1, channels]. It starts
    // from the state inputs, which lets a caller feed one call's new states into the next.
    const LstmOutputs lstm = net.lstm(net.transpose(x, {2, 0, 1}, "steps"), H, false, "lstm", hidden, cell);
    const Value decoded = net.linear(net.unary("relu", lstm.sequence, "lstm_relu"), 1, "decoder");  // [steps, 1, 1]
    const Value probabilities = net.unary("sigmoid", decoded, "probabilities");
    // Averages the per-step probabilities over axis 0, so one call yields a single [1, 1] value.
    net.output(net.op("reduce_mean", {{"x", probabilities.name}, {"axes", builder.integers("vad_axes", {0})},
                                      {"keep_dims", builder.flag("vad_keep_dims", false)}},
                      "vad_output", {1, 1}));
    // The identity operations give the final states their fixed output names.
    net.output(net.op("identity", {{"x", lstm.hidden.name}}, "new_hidden_state", lstm.hidden.shape));
    net.output(net.op("identity", {{"x", lstm.cell.name}}, "new_cell_state", lstm.cell.shape));
    // Added last because it is derived from the graph, unlike the settings copied from the layout.
    description.settings["frames"] = double(frames);
    return description;
}

}  // namespace mlbundle
