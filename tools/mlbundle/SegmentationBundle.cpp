// The SincNet and bidirectional-lstm segmentation network of NetworkBundles.hpp.
#include "tools/mlbundle/NetworkWriter.hpp"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace mlbundle {
namespace {

// The mel scale is close to linear at low frequencies and logarithmic above; 1000 Hz comes out at
// about 1000 mel. hzOfMel is the exact inverse, so the outermost edges return to lowHz and highHz.
double mel(double hz) { return 2595 * std::log10(1 + hz / 700); }
double hzOfMel(double m) { return 700 * (std::pow(10, m / 2595) - 1); }

// Filter i passes [edge i, edge i + 1], the edges evenly spaced in mel.
std::vector<double> bandPassFilters(const SegmentationNetwork& layout) {
    const auto taps = static_cast<std::size_t>(layout.taps);
    std::vector<double> edges;
    // There is one more edge than there are filters, as neighbours share one: filter 0's upper
    // edge is filter 1's lower edge.
    for (std::int64_t i = 0; i <= layout.filters; ++i)
        edges.push_back(hzOfMel(mel(layout.lowHz) + (mel(layout.highHz) - mel(layout.lowHz)) * static_cast<double>(i) /
                                                        static_cast<double>(layout.filters)));
    std::vector<double> filters;
    // With an odd number of taps the middle is a whole index, so one tap has t exactly 0: for 5
    // taps it is tap 2. Each filter is symmetric around it.
    const double middle = static_cast<double>(taps - 1) / 2;
    for (std::int64_t i = 0; i < layout.filters; ++i) {
        const double low = edges[i], high = edges[i + 1];
        for (std::size_t n = 0; n < taps; ++n) {
            // A Hamming window, 0.08 at both ends and 1 in the middle, which softens the cut-off
            // of the endless sinc.
            const double window = 0.54 - 0.46 * std::cos(2 * std::numbers::pi * static_cast<double>(n) / static_cast<double>(taps - 1));
            const double t = (static_cast<double>(n) - middle) / layout.rate;
            // A band-pass is the difference of two low-pass sincs, divided by its peak 2 * (high -
            // low). At t = 0 the formula would be 0 / 0; its limit is 1, so each filter has 1 as
            // its middle tap.
            const double pass = t == 0 ? 1.0
                                       : (std::sin(2 * std::numbers::pi * high * t) - std::sin(2 * std::numbers::pi * low * t)) /
                                             (std::numbers::pi * t) / (2 * (high - low));
            filters.push_back(window * pass);
        }
    }
    return filters;
}

// leaky_relu(instance_norm(max_pool(x))).
Value stage(NetworkWriter& net, const Value& x, const SegmentationNetwork& layout, const std::string& name) {
    const Value pooled = net.maxPool(x, {layout.pool}, name + "_pool");
    return net.leakyRelu(net.instanceNorm(pooled, layout.epsilon, true, name + "_norm"), layout.slope, name + "_act");
}

}  // namespace

NetworkDescription writeSegmentationNetwork(BundleBuilder& builder, const SegmentationNetwork& layout) {
    // These checks protect the filter maths: three taps keep the window's divisor above zero, an
    // odd count gives the middle tap, and distinct edges keep the band width from being zero. The
    // upper edge must lie below half the rate, the highest frequency the samples can hold.
    if (layout.taps < 3 || layout.taps % 2 == 0 || layout.filters < 1 || layout.stride < 1 || layout.pool < 1 ||
        layout.lowHz <= 0 || layout.highHz <= layout.lowHz || layout.highHz >= layout.rate / 2 || layout.layers < 1)
        throw std::invalid_argument("a segmentation network needs odd filters of 3 taps or more, bands inside "
                                    "(0, rate / 2) and at least one lstm");
    NetworkDescription description{
        .kind = "segmentation",
        .computeType = DataType::float32,
        .settings = {{"samples", double(layout.samples)}, {"rate", layout.rate}, {"filters", double(layout.filters)},
                     {"taps", double(layout.taps)}, {"stride", double(layout.stride)}, {"low_hz", layout.lowHz},
                     {"high_hz", layout.highHz}, {"pool", double(layout.pool)}, {"channels", double(layout.channels)},
                     {"conv_taps", double(layout.convTaps)}, {"slope", layout.slope}, {"epsilon", layout.epsilon},
                     {"hidden", double(layout.hidden)}, {"layers", double(layout.layers)},
                     {"linear", double(layout.linear)}, {"classes", double(layout.classes)}},
    };
    NetworkWriter net(builder, description);
    const Value audio = net.input("audio", {1, 1, layout.samples});
    Value x = net.instanceNorm(audio, layout.epsilon, true, "wav_norm");
    const Value filters = net.weight("sinc_filters", {layout.filters, 1, layout.taps}, bandPassFilters(layout));
    // The absolute value turns each band's oscillation into a strength, which the pooling in the
    // first stage then reduces to its peaks.
    x = net.unary("abs", net.conv(x, filters, {.strides = {layout.stride}}, "sinc_conv"), "sinc_abs");
    x = stage(net, x, layout, "stage1");
    x = stage(net, net.conv(x, layout.channels, {layout.convTaps}, {}, "conv2"), layout, "stage2");
    x = stage(net, net.conv(x, layout.channels, {layout.convTaps}, {}, "conv3"), layout, "stage3");
    // The frame count is read from the last stage's shape, not computed separately, so it follows
    // any change to strides, taps or pooling. It joins the settings only here because it is not
    // known earlier.
    const std::int64_t frames = x.shape[2];
    if (frames < 1) throw std::invalid_argument("the segmentation network's audio is too short for one frame");
    description.settings["frames"] = double(frames);

    // The lstm layers run over the first axis, so time moves there and the channels become the
    // features. Each layer is bidirectional, so from the second on the input is 2 * hidden wide.
    x = net.transpose(x, {2, 0, 1}, "time_major");  // [T, 1, F2]
    for (std::int64_t layer = 1; layer <= layout.layers; ++layer)
        x = net.lstm(x, layout.hidden, true, "lstm" + std::to_string(layer)).sequence;
    x = net.transpose(x, {1, 0, 2}, "batch_major");  // [1, T, 2H]
    x = net.leakyRelu(net.linear(x, layout.linear, "linear1"), layout.slope, "linear1_act");
    x = net.leakyRelu(net.linear(x, layout.linear, "linear2"), layout.slope, "linear2_act");
    const Value logits = net.linear(x, layout.classes, "classifier");
    // Normalises over the last axis, the classes, so the exponentials of each frame's values sum
    // to 1.
    net.output(net.op("log_softmax", {{"x", logits.name}, {"axis", builder.integer("segments_axis", -1)}}, "segments",
                      logits.shape));
    return description;
}

}  // namespace mlbundle
