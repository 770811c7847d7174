// The Conformer block and encoder of NetworkBundles.hpp over drawn weights, listed for their
// references; the layers are the library's (Platform/CoreML/ProgramWriter/ConformerLayers.hpp).
#include "tools/mlbundle/NetworkWriter.hpp"

#include <optional>
#include <stdexcept>

namespace mlbundle {
namespace {

// Integers are widened to double since the settings map holds one value type. Both writers below
// start from these entries, so a block and an encoder describe the same layout under the same
// keys.
std::map<std::string, double> settingsOf(const ConformerBlock& layout) {
    return {{"frames", double(layout.frames)}, {"model", double(layout.model)}, {"heads", double(layout.heads)},
            {"feed_forward", double(layout.feedForward)}, {"kernel", double(layout.kernel)},
            {"left", double(layout.left)}, {"right", double(layout.right)}, {"base", layout.base},
            {"epsilon", layout.epsilon}, {"mask_penalty", layout.maskPenalty}};
}

}  // namespace

NetworkDescription writeConformerBlock(BundleBuilder& builder, const ConformerBlock& layout) {
    NetworkDescription description{.kind = "conformer_block", .computeType = DataType::float16,
                                   .settings = settingsOf(layout)};
    NetworkWriter net(builder, description);
    // Set before any layer is written, so that it covers the weights of all of them.
    net.writeProductWeightsInInt8(layout.int8Weights);
    const Value features = net.input("features", {1, layout.frames, layout.model});
    const Value x = net.cast(features, DataType::float16, "x");
    // The qualified name picks the library's block writer, not this namespace's function of the
    // same name. The block works in float16 and only its result is widened for the output.
    net.output(net.cast(coreml::programwriter::writeConformerBlock(net, x, layout), DataType::float32, "encoded"));
    return description;
}

NetworkDescription writeConformerEncoder(BundleBuilder& builder, const ConformerBlock& layout, std::int64_t layers,
                                         const std::optional<EncoderFront>& front) {
    NetworkDescription description{.kind = "conformer_encoder", .computeType = DataType::float16,
                                   .settings = settingsOf(layout)};
    description.settings["layers"] = double(layers);
    if (front) {
        // The blocks take the front's output as it comes, so the counts must agree: 100 mel frames
        // halve, rounding up, to 50, 25, then 13, and layout.frames has to be 13.
        if (subsampledFrames(front->melFrames) != layout.frames)
            throw std::invalid_argument("the encoder's mel frames do not subsample to its blocks' frames");
        description.settings["bands"] = double(front->subsampling.bands);
        description.settings["channels"] = double(front->subsampling.channels);
        description.settings["mel_frames"] = double(front->melFrames);
    }
    // A real-size encoder's weights would take gigabytes more as doubles.
    constexpr std::int64_t kLargestListedWithValues = std::int64_t{1} << 24;
    // The product stands in for the encoder's size. With model 512 and feed-forward 2048, 15
    // layers stay under 2^24 and keep their values listed; 16 layers reach it exactly and do not.
    NetworkWriter net(builder, description, layout.model * layout.feedForward * layers < kLargestListedWithValues);
    net.writeProductWeightsInInt8(layout.int8Weights);
    // The two inputs differ in axis order: mel features put bands before frames, block features
    // put frames before the model width.
    const Value features = front ? net.input("features", {1, front->subsampling.bands, front->melFrames})
                                 : net.input("features", {1, layout.frames, layout.model});
    Value x = net.cast(features, DataType::float16, "x");
    // No mel length is passed, so nothing is masked and just the frames are taken from the result.
    if (front) x = writeConvolutionSubsampling(net, x, front->subsampling, layout.model).frames;
    net.output(net.cast(writeConformerLayers(net, x, layout, layers), DataType::float32, "encoded"));
    return description;
}

}  // namespace mlbundle
