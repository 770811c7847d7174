// The encoder: the checkpoint's tensors given to the Conformer encoder's writer by its names.
#include "Velomir/ASR/ParakeetImport/ParakeetPrograms.hpp"

#include "Platform/Accelerate/VectorOps.hpp"
#include "Platform/CoreML/ProgramWriter/ConformerLayers.hpp"
#include "Velomir/ASR/ASRConstants.hpp"

#include <cmath>
#include <map>
#include <stdexcept>

namespace velomir::ParakeetPrograms {
namespace {

namespace writer = coreml::programwriter;
using writer::Shape;

// The window's mel frames and the encoder frames they subsample to.
constexpr std::int64_t kWindowMelFrames = ASRConstants::maxModelSamples / ASRConstants::melHopSize + 1;

// The subsampling front's weights by the writer's names.
const std::map<std::string, std::string>& subsamplingTensors() {
    // An entry stands for a whole stage: the weight or bias suffix is carried over from the
    // request. encoderTensorCount relies on this when it counts two tensors per entry.
    static const std::map<std::string, std::string> names = {
        {"subsampling_conv1", "layers.0"}, {"subsampling_dw2", "layers.2"}, {"subsampling_pw2", "layers.3"},
        {"subsampling_dw3", "layers.5"},   {"subsampling_pw3", "layers.6"}, {"subsampling_out", "linear"}};
    return names;
}

// A block's weights by the writer's names after the layer prefix.
const std::map<std::string, std::string>& blockTensors() {
    // Here each entry is exactly one tensor, suffix included. relative_k_proj is absent because it
    // is not handed over as it is but turned into position keys.
    static const std::map<std::string, std::string> names = {
        {"ff1_norm_gamma", "norm_feed_forward1.weight"}, {"ff1_norm_beta", "norm_feed_forward1.bias"},
        {"ff1_up_weight", "feed_forward1.linear1.weight"}, {"ff1_down_weight", "feed_forward1.linear2.weight"},
        {"attn_norm_gamma", "norm_self_att.weight"},     {"attn_norm_beta", "norm_self_att.bias"},
        {"attn_q_weight", "self_attn.q_proj.weight"},    {"attn_k_weight", "self_attn.k_proj.weight"},
        {"attn_v_weight", "self_attn.v_proj.weight"},    {"attn_out_weight", "self_attn.o_proj.weight"},
        {"attn_pos_bias_u", "self_attn.bias_u"},         {"attn_pos_bias_v", "self_attn.bias_v"},
        {"conv_norm_gamma", "norm_conv.weight"},         {"conv_norm_beta", "norm_conv.bias"},
        {"conv_pw1_weight", "conv.pointwise_conv1.weight"}, {"conv_dw_weight", "conv.depthwise_conv.weight"},
        {"conv_bn_mean", "conv.norm.running_mean"},      {"conv_bn_variance", "conv.norm.running_var"},
        {"conv_bn_gamma", "conv.norm.weight"},           {"conv_bn_beta", "conv.norm.bias"},
        {"conv_pw2_weight", "conv.pointwise_conv2.weight"},
        {"ff2_norm_gamma", "norm_feed_forward2.weight"}, {"ff2_norm_beta", "norm_feed_forward2.bias"},
        {"ff2_up_weight", "feed_forward2.linear1.weight"}, {"ff2_down_weight", "feed_forward2.linear2.weight"},
        {"final_norm_gamma", "norm_out.weight"},         {"final_norm_beta", "norm_out.bias"}};
    return names;
}

// The one block request that is computed instead of looked up.
constexpr std::string_view kPositionKeys = "attn_pos_keys";

// The relative positions' encodings of T frames, [2T − 1, D]: sine and cosine interleaved of
// the positions T − 1 down to −(T − 1), frequencies 10000^(−2i / D).
std::vector<float> positionEncodings(std::int64_t frames, std::int64_t width) {
    const std::int64_t rows = 2 * frames - 1;
    std::vector<float> table(std::size_t(rows * width));
    for (std::int64_t j = 0; j < rows; ++j) {
        // Row 0 is the farthest positive offset and row T − 1 is offset 0. For T = 3 the five rows
        // are 2, 1, 0, −1, −2.
        const double position = double(frames - 1 - j);
        // Columns are filled in pairs, so the width must be even; the checkpoint's opening refuses
        // a model width that is not.
        for (std::int64_t i = 0; i < width / 2; ++i) {
            // Worked out in double and narrowed only at the end. At offset 0 each sine is 0 and
            // each cosine 1.
            const double angle = position * std::pow(10000.0, -2.0 * double(i) / double(width));
            table[std::size_t(j * width + 2 * i)] = float(std::sin(angle));
            table[std::size_t(j * width + 2 * i + 1)] = float(std::cos(angle));
        }
    }
    return table;
}

// Answers the encoder writer's requests from the checkpoint, and works out each block's position
// keys [H, dk, 2T − 1] from its relative_k_proj: keys[h, d, j] = Σ_k e[j, k] W[h dk + d, k].
class CheckpointEncoderWeights : public writer::WeightSource {
public:
    CheckpointEncoderWeights(const ParakeetCheckpoint& checkpoint, const std::function<void()>& tensorRead)
        : checkpoint_(checkpoint), tensorRead_(tensorRead) {}

    // Turns a request's name into a checkpoint tensor. The shape matters only to the position
    // keys, and the two numbers are ignored because real weights replace any filler values.
    std::vector<float> values(const std::string& name, const Shape& shape, double, double) override {
        if (name.starts_with("subsampling_")) {
            // Split at the last underscore, since the stage's name has one itself:
            // subsampling_dw2_bias gives the stage subsampling_dw2 and bias, and so
            // encoder.subsampling.layers.2.bias.
            const auto suffix = name.rfind('_');
            const auto stage = subsamplingTensors().find(name.substr(0, suffix));
            if (stage == subsamplingTensors().end()) unknown(name);
            return read("encoder.subsampling." + stage->second + "." + name.substr(suffix + 1));
        }
        // Split at the first underscore, since the rest has more of them: layer3_ff1_up_weight
        // gives block 3 and ff1_up_weight, and so encoder.layers.3.feed_forward1.linear1.weight.
        // The 5 below is the length of "layer".
        const auto underscore = name.find('_');
        if (!name.starts_with("layer") || underscore == std::string::npos) unknown(name);
        const std::string prefix = "encoder.layers." + name.substr(5, underscore - 5) + ".";
        const std::string rest = name.substr(underscore + 1);
        // Tested before the table, which does not hold this name and would lead to a refusal.
        if (rest == kPositionKeys) return positionKeys(prefix + "self_attn.relative_k_proj.weight", shape);
        const auto tensor = blockTensors().find(rest);
        if (tensor == blockTensors().end()) unknown(name);
        return read(prefix + tensor->second);
    }

private:
    std::vector<float> read(const std::string& name) {
        std::vector<float> values = checkpoint_.tensor(name);
        // Called after the tensor is in memory, so a failed read is not reported. An empty
        // function is allowed and means no progress is wanted.
        if (tensorRead_) tensorRead_();
        return values;
    }

    std::vector<float> positionKeys(const std::string& projection, const Shape& shape) {
        // The asked shape is the only source of the sizes: with 8 heads of 64, D is 512, which
        // must be the width of the square projection.
        const std::int64_t H = shape.at(0), dk = shape.at(1), rows = shape.at(2), D = H * dk;
        const std::vector<float> weight = read(projection);  // [D out, D in]
        std::vector<float> transposed(weight.size());
        // The product below sums over the inputs k, but the checkpoint stores outputs as rows.
        // Transposing makes projected[j, c] = Σ_k e[j, k] W[c, k].
        accelerate::transpose(weight, std::size_t(D), std::size_t(D), transposed);
        // The table depends only on the number of rows and the width, which the blocks share, so
        // the first block builds it and the others reuse it. (rows + 1) / 2 gives T back from 2T −
        // 1.
        if (encodings_.empty()) encodings_ = positionEncodings((rows + 1) / 2, D);
        std::vector<float> projected(std::size_t(rows * D));  // [2T − 1, D]
        accelerate::matrixProduct(encodings_, transposed, std::size_t(rows), std::size_t(D), std::size_t(D), projected);
        std::vector<float> keys(projected.size());
        // Column c is h · dk + d, so writing to c · rows + j lays the values out as [H, dk, 2T −
        // 1] in row order. With dk = 64, head 1 and d = 2 are column 66.
        for (std::int64_t j = 0; j < rows; ++j)
            for (std::int64_t c = 0; c < D; ++c) keys[std::size_t(c * rows + j)] = projected[std::size_t(j * D + c)];
        return keys;
    }

    [[noreturn]] static void unknown(const std::string& name) {
        // A logic error, not a checkpoint error: the writer's names and the tables above disagree,
        // and no other checkpoint would help.
        throw std::logic_error("the encoder's writer asks for " + name + ", which the checkpoint does not hold");
    }

    const ParakeetCheckpoint& checkpoint_;
    // A reference, so the caller's function must live as long as this object.
    const std::function<void()>& tensorRead_;
    // Empty until the first position keys are asked for.
    std::vector<float> encodings_;
};

}  // namespace

// The number of tensorRead calls to expect when the writer asks for each weight once: a weight and
// a bias for each of the 6 subsampling stages, and for a block its 27 listed tensors plus
// relative_k_proj. A checkpoint of 24 layers gives 12 + 24 · 28 = 684.
std::int64_t encoderTensorCount(const ParakeetCheckpointSizes& sizes) {
    return std::int64_t(2 * subsamplingTensors().size()) + sizes.layers * std::int64_t(blockTensors().size() + 1);
}

void writeEncoder(const std::filesystem::path& bundle, const ParakeetCheckpoint& checkpoint,
                  ParakeetEncoderPrecision precision, const std::function<void()>& tensorRead) {
    // Refused before the builder exists, so nothing has been written to the bundle at this point.
    if (precision != ParakeetEncoderPrecision::int8 && precision != ParakeetEncoderPrecision::fp16)
        throw std::invalid_argument("an encoder made from a checkpoint is int8 or fp16, not " +
                                    std::string(rawValue(precision)));
    const bool int8 = precision == ParakeetEncoderPrecision::int8;
    const ParakeetCheckpointSizes& s = checkpoint.sizes();
    // The count after subsampling sizes the attention and the position keys, so it comes from the
    // writer's own rule and not from a division by 8 here.
    const std::int64_t frames = writer::subsampledFrames(kWindowMelFrames);
    // int8 product weights take ios18's constexpr_blockwise_shift_scale, as quantized encoders ship.
    writer::BundleBuilder builder("main", int8 ? "ios18" : "ios17");
    builder.streamWeightsInto(bundle);  // in the memory of the largest tensor
    CheckpointEncoderWeights weights(checkpoint, tensorRead);
    // The weights that are not int8 products are written as fp16. The builder and the weight
    // source are declared first, so they outlive the network writer that uses them.
    writer::NetworkWriter net(builder, coreml::mlprogram::DType::float16, weights);
    // Must be set before the encoder is written, as the weights are written along the way.
    net.writeProductWeightsInInt8(int8);
    // A reach of frames − 1 on both sides lets each frame attend to the whole window, which is
    // what the 2T − 1 relative positions cover. No biases matches a configuration whose
    // attention_bias and convolution_bias must be false, and the position keys are given because
    // CheckpointEncoderWeights works them out.
    writer::writeRecognizerEncoder(
        net, {.front = {.bands = s.melBands, .channels = s.subsamplingChannels},
              .melFrames = kWindowMelFrames,
              .block = {.frames = frames, .model = s.model, .heads = s.heads, .feedForward = s.feedForward,
                        .kernel = s.kernel, .left = frames - 1, .right = frames - 1, .int8Weights = int8,
                        .biases = false, .positionKeysGiven = true},
              .layers = s.layers});
    builder.finish();
}

}  // namespace velomir::ParakeetPrograms
