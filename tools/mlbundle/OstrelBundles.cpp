/*
 * Builds an encoder and a family of synthesizers out of a few arithmetic operations each, so that
 * their outputs can be worked out by hand. The encoder scales token ids into per-channel means; a
 * synthesizer lays latents out as audio samples, one bundle per fixed frame count. Both get the
 * same channel count, which ties the encoder's m_p to the synthesizer's z_p.
 */
#include "tools/mlbundle/OstrelBundles.hpp"

#include "tools/mlbundle/BundleBuilder.hpp"

#include <array>
#include <cmath>
#include <vector>

namespace mlbundle {

namespace fs = std::filesystem;

// Named, so that the unity build keeps these apart from the other sets' helpers.
namespace ostrel_bundles {

constexpr std::int64_t kTokens = 512;
constexpr std::int64_t kSamplesPerFrame = 256;
constexpr std::array<int, 8> kBuckets{256, 384, 512, 640, 768, 896, 1024, 2048};

}  // namespace ostrel_bundles

void writeOstrelEncoder(const fs::path& bundle, int channels, const OstrelBundles& layout) {
    using namespace ostrel_bundles;
    const std::int64_t C = channels;
    BundleBuilder b("main", layout.opset);
    const auto tokens = b.input("tokens", DataType::int32, {1, kTokens});
    const auto mask = b.input("x_mask", DataType::float32, {1, 1, kTokens});
    // The ids become floats first because mul takes both operands in one type.
    const auto values = b.op("cast", {{"x", tokens}, {"dtype", b.text("to_fp32", "fp32")}},
                             {"token_values", DataType::float32, {1, kTokens}});
    const auto row = b.op("expand_dims", {{"x", values}, {"axes", b.integers("channel_axis", {1})}},
                          {"token_row", DataType::float32, {1, 1, kTokens}});
    const auto masked = b.op("mul", {{"x", row}, {"y", mask}}, {"masked_tokens", DataType::float32, {1, 1, kTokens}});
    std::vector<float> ramp(static_cast<std::size_t>(C));
    for (std::int64_t k = 0; k < C; ++k) ramp[std::size_t(k)] = 0.00002f * float(k + 1);
    // [1, 1, 512] times [1, C, 1] broadcasts to a value per channel and token: id 5 in channel 2
    // gives 5 × 0.00002 × 3 = 0.0003, and a masked token gives 0.
    b.output(b.op("mul", {{"x", masked}, {"y", b.weight("channel_ramp", DataType::float32, {1, C, 1}, ramp)}},
                  {"m_p", DataType::float32, {1, C, kTokens}}));
    // Multiplying by zero weights yields zeros of shape [1, C, 512], which stretch the scalar
    // added next to the full output shape.
    const auto zeros = b.op("mul", {{"x", masked}, {"y", b.weight("channel_zeros", DataType::float32, {1, C, 1},
                                                                  std::vector<float>(std::size_t(C), 0.0f))}},
                            {"prior_zeros", DataType::float32, {1, C, kTokens}});
    const auto logScale = b.op("add", {{"x", zeros}, {"y", b.real("log_scale", std::log(0.05))}},
                               {"log_scale_fp32", DataType::float32, {1, C, kTokens}});
    b.output(b.op("cast", {{"x", logScale}, {"dtype", b.text("to_fp16", "fp16")}},
                  {"logs_p", DataType::float16, {1, C, kTokens}}));
    // The mask only lends its shape here, so masked positions get ln 2 as well.
    const auto noDuration = b.op("mul", {{"x", mask}, {"y", b.real("zero", 0)}},
                                 {"no_duration", DataType::float32, {1, 1, kTokens}});
    b.output(b.op("add", {{"x", noDuration}, {"y", b.real("log_two", std::log(2.0))}},
                  {"logw", DataType::float32, {1, 1, kTokens}}));
    b.write(bundle);
}

void writeOstrelSynthesizer(const fs::path& bundle, int channels, int frames, const OstrelBundles& layout) {
    using namespace ostrel_bundles;
    const std::int64_t C = channels, B = frames;
    BundleBuilder b("main", layout.opset);
    const auto latents = b.input("z_p", DataType::float32, {1, C, B});
    const auto mask = b.input("y_mask", DataType::float32, {1, 1, B});
    // Frames must come before channels, since the reshape below flattens in row order; without
    // this, channel 0 of all frames would come first.
    const auto frameMajor = b.op("transpose", {{"x", latents}, {"perm", b.integers("frame_major", {0, 2, 1})}},
                                 {"frame_latents", DataType::float32, {1, B, C}});
    const auto frameMask = b.op("transpose", {{"x", mask}, {"perm", b.integers("mask_frame_major", {0, 2, 1})}},
                                {"frame_mask", DataType::float32, {1, B, 1}});
    const auto kept = b.op("mul", {{"x", frameMajor}, {"y", frameMask}}, {"kept_latents", DataType::float32, {1, B, C}});
    // The pad list holds a before and after pair per axis, so only the end of the last axis grows:
    // by 64 zeros for C = 192, by 128 for C = 128. More than 256 channels would make the amount
    // negative.
    const auto padded = b.op("pad", {{"x", kept},
                                     {"pad", b.integers("sample_pad", {0, 0, 0, 0, 0, kSamplesPerFrame - C})},
                                     {"mode", b.text("pad_mode", "constant")},
                                     {"constant_val", b.real("pad_value", 0)}},
                             {"frame_samples", DataType::float32, {1, B, kSamplesPerFrame}});
    // Frame f starts at sample 256 f, so frame 3 begins at 768.
    b.output(b.op("reshape", {{"x", padded}, {"shape", b.integers("audio_shape", {1, B * kSamplesPerFrame})}},
                  {"audio", DataType::float32, {1, B * kSamplesPerFrame}}));
    b.write(bundle);
}

void writeOstrelBundles(const fs::path& variantFolder, int channels, const OstrelBundles& layout) {
    using namespace ostrel_bundles;
    writeOstrelEncoder(variantFolder / "encoder.mlmodelc", channels, layout);
    // The frame count goes into both the folder name and the fixed input shapes, so the two agree.
    for (const int frames : kBuckets)
        writeOstrelSynthesizer(variantFolder / ("synthesizer_f" + std::to_string(frames) + ".mlmodelc"), channels,
                               frames, layout);
}

}  // namespace mlbundle
