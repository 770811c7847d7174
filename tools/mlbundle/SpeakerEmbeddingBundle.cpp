// The ResNet speaker-embedding network of NetworkBundles.hpp.
#include "tools/mlbundle/NetworkWriter.hpp"

#include <stdexcept>

namespace mlbundle {
namespace {

// bn(conv(x)) with no bias: 3×3 padded by one on every side, or 1×1.
Value convNorm(NetworkWriter& net, const Value& x, std::int64_t outChannels, std::int64_t kernel, std::int64_t stride,
               double epsilon, const std::string& conv, const std::string& norm) {
    // Half the kernel, rounded down, gives a pad of 1 for a 3×3 kernel and 0 for a 1×1, so at
    // stride 1 both keep the height and width. At stride 2 both give (n - 1) / 2 + 1, so 20
    // becomes 10 and 25 becomes 13 either way, and the two branches of a residual block can be
    // added.
    const std::int64_t side = kernel / 2;
    const ConvOptions options{.strides = {stride, stride}, .pads = {side, side, side, side}};
    return net.batchNorm(net.conv(x, outChannels, {kernel, kernel}, options, conv, false), epsilon, norm);
}

// relu(shortcut + bn(conv(relu(bn(conv(x)))))), the shortcut x itself or a strided 1×1 conv.
Value residualBlock(NetworkWriter& net, const Value& x, std::int64_t outChannels, std::int64_t stride, double epsilon,
                    const std::string& name) {
    // The first convolution makes the whole change of stride and channel count; the second one
    // keeps the shape it gets.
    Value h = net.unary("relu", convNorm(net, x, outChannels, 3, stride, epsilon, name + "_conv1", name + "_bn1"), name + "_relu1");
    h = convNorm(net, h, outChannels, 3, 1, epsilon, name + "_conv2", name + "_bn2");
    // x can be added as it stands only if the block changes neither size nor channels, as in
    // block1. block2 doubles the channels at stride 2, so its shortcut needs the 1×1 convolution
    // to reach the shape of h.
    const Value shortcut = stride == 1 && outChannels == x.shape[1]
                               ? x
                               : convNorm(net, x, outChannels, 1, stride, epsilon, name + "_shortcut", name + "_shortcut_bn");
    return net.unary("relu", net.binary("add", h, shortcut, name + "_sum"), name + "_out");
}

}  // namespace

NetworkDescription writeSpeakerEmbeddingNetwork(BundleBuilder& builder, const SpeakerEmbeddingNetwork& layout) {
    // The test for fewer than 4 bands also stops zero and negative counts, which can pass the
    // remainder test. The frames need a lower limit because the variance below divides by steps -
    // 1, so at least two time steps must be left after the pool and block2's stride.
    if (layout.bands < 4 || layout.bands % 4 || layout.frames < 8 || layout.channels < 1 || layout.embedding < 1)
        throw std::invalid_argument("a speaker-embedding network needs bands a multiple of 4 and at least 8 frames");
    NetworkDescription description{
        .kind = "speaker_embedding",
        .computeType = DataType::float32,
        .settings = {{"frames", double(layout.frames)}, {"bands", double(layout.bands)},
                     {"channels", double(layout.channels)}, {"embedding", double(layout.embedding)},
                     {"epsilon", layout.epsilon}, {"std_epsilon", layout.stdEpsilon}},
    };
    NetworkWriter net(builder, description);
    const std::int64_t T = layout.frames, B = layout.bands, C = layout.channels;
    const Value features = net.input("features", {1, T, B});
    // Instance normalization works on each channel over the axes after it, so the bands move to
    // the channel axis and each band is normalized over time.
    const Value bands = net.transpose(features, {0, 2, 1}, "bands");  // [1, B, T]
    const Value normalized = net.instanceNorm(bands, layout.epsilon, false, "band_norm");
    // A new axis at 1 makes a one-channel image with the bands as its height and time as its
    // width, the layout the 2-D convolutions take.
    Value x = net.op("expand_dims", {{"x", normalized.name}, {"axes", builder.integers("image_axes", {1})}}, "image",
                     {1, 1, B, T});
    x = net.unary("relu", convNorm(net, x, C, 3, 1, layout.epsilon, "stem_conv", "stem_bn"), "stem_relu");
    x = net.maxPool(x, {2, 2}, "stem_pool");
    x = residualBlock(net, x, C, 1, layout.epsilon, "block1");
    x = residualBlock(net, x, 2 * C, 2, layout.epsilon, "block2");

    // Statistics over time of every channel and band.
    const std::int64_t rows = x.shape[1] * x.shape[2], steps = x.shape[3];
    // Channels and bands fold into one axis while time stays last: an x of [1, 64, 20, 25] becomes
    // 1280 rows of 25 steps. The sizes come from x.shape, so they follow the layers above if those
    // change.
    const Value frames = net.reshape(x, {1, rows, steps}, "pooled_rows");
    const auto overTime = [&](const std::string& name) { return builder.integers(name + "_axes", {-1}); };
    // The reduced axis is kept, since [1, rows, 1] broadcasts against the frames in the
    // subtraction below.
    const Value mean = net.op("reduce_mean", {{"x", frames.name}, {"axes", overTime("stats_mean")},
                                              {"keep_dims", builder.flag("stats_mean_keep_dims", true)}},
                              "stats_mean", {1, rows, 1});
    const Value deviation = net.binary("sub", frames, mean, "stats_deviation");
    const Value squares = net.binary("mul", deviation, deviation, "stats_squares");
    const Value sum = net.op("reduce_sum", {{"x", squares.name}, {"axes", overTime("stats_sum")},
                                            {"keep_dims", builder.flag("stats_sum_keep_dims", false)}},
                             "stats_sum", {1, rows});
    // This is the sample variance: with 25 steps the sum of squares is multiplied by 1/24.
    const Value variance = net.withScalar("mul", sum, 1.0 / static_cast<double>(steps - 1), "stats_variance");
    // The epsilon goes in before the root, so a row that is constant over time gives
    // sqrt(stdEpsilon) and not zero.
    const Value spread = net.unary("sqrt", net.withScalar("add", variance, layout.stdEpsilon, "stats_variance_eps"), "stats_std");
    const Value means = net.reshape(mean, {1, rows}, "stats_means");
    // Without interleaving, all the means come first and then all the spreads; the projection's
    // weights depend on that order.
    const Value statistics = net.op("concat", {{"values", std::vector<std::string>{means.name, spread.name}},
                                               {"axis", builder.integer("stats_axis", 1)},
                                               {"interleave", builder.flag("stats_interleave", false)}},
                                    "statistics", {1, 2 * rows});
    const Value projected = net.linear(statistics, layout.embedding, "projection");
    // The norm keeps its axis, so that one value divides the whole row and the embedding gets
    // length 1.
    const Value norm = net.op("reduce_l2_norm", {{"x", projected.name}, {"axes", builder.integers("norm_axes", {1})},
                                                 {"keep_dims", builder.flag("norm_keep_dims", true)}},
                              "projection_norm", {1, 1});
    net.output(net.binary("real_div", projected, norm, "embedding"));
    return description;
}

}  // namespace mlbundle
