/*
 * Writes a small speech model repository: four kinds of ML bundle, a JSON configuration, a
 * character index and ten voice files. One number, the voice's level, runs through it all. It
 * starts as every value of the voice file, the text encoder spreads it over the live tokens, the
 * estimator pulls the latent toward it, and the vocoder turns it into a tone's loudness. The
 * bundle writers share no state, but their fixed shapes and the numbers in the configuration have
 * to agree.
 */
#include "tools/mlbundle/SupertonicBundles.hpp"

#include "tools/mlbundle/BundleBuilder.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <numbers>
#include <vector>

namespace mlbundle {
namespace fs = std::filesystem;
namespace {

// The 144 channels are the 6 × 24 of chunk_compress_factor and latent_dim in tts.json, so those
// values change together.
constexpr std::int64_t kSupertonicTokens = 128, kChannels = 144;
const Shape kMaskShape{1, 1, kSupertonicTokens};

// How the estimator stores its weight of halves. The formula is the same for all three.
enum class Weights { fp16, int8, int4 };

// An empty optional equals no string, so by default every name passes through unchanged. Otherwise
// only the output with exactly that name gets the suffix.
std::string outputName(const SupertonicBundles& layout, const std::string& name) {
    return layout.renamedOutput == name ? name + "_x" : name;
}

struct Common {
    std::string ids, mask;
};

// Braces evaluate their items from left to right, so text_ids is always declared before text_mask.
Common textInputs(BundleBuilder& b) {
    return {b.input("text_ids", DataType::int32, {1, kSupertonicTokens}), b.input("text_mask", DataType::float32, kMaskShape)};
}

// Only the mask counts: 12 live tokens give 1.2 seconds, whatever the ids or the style.
void writeDurationPredictor(const fs::path& file, const SupertonicBundles& layout) {
    BundleBuilder b("main", layout.opset);
    const auto text = textInputs(b);
    b.input("style_dp", DataType::float32, {1, 8, 16});
    auto tokens = b.op("reduce_sum", {{"x", text.mask}, {"axes", b.integers("token_axes", {1, 2})},
                                      {"keep_dims", b.flag("keep_token_axes", false)}},
                       {"live_tokens", DataType::float32, {1}});
    b.output(b.op("mul", {{"x", tokens}, {"y", b.real("seconds_per_token", 0.1)}}, {outputName(layout, "duration"), DataType::float32, {1}}));
    b.write(file);
}

void writeTextEncoder(const fs::path& file, const SupertonicBundles& layout) {
    BundleBuilder b("main", layout.opset);
    const auto text = textInputs(b);
    // All 50 × 256 style values are averaged to a single level. For a voice file filled with 0.3,
    // the embedding is 0.3 at live tokens and 0 at the padding.
    auto style = b.input("style_ttl", DataType::float32, {1, 50, 256});
    auto level = b.op("reduce_mean", {{"x", style}, {"axes", b.integers("style_axes", {1, 2})},
                                      {"keep_dims", b.flag("keep_style_axes", true)}},
                      {"level", DataType::float32, {1, 1, 1}});
    b.output(b.op("mul", {{"x", text.mask}, {"y", level}}, {outputName(layout, "text_emb"), DataType::float32, kMaskShape}));
    b.write(file);
}

// `length` 0 makes the latent's length flexible.
void writeVectorEstimator(const fs::path& file, const SupertonicBundles& layout, Weights weights, std::int64_t length) {
    BundleBuilder b("main", layout.opset);
    // A fixed length goes into the shapes as it is. A flexible one is described by the example
    // length 128.
    const std::int64_t frames = length ? length : kFlexible;
    const Shape latentShape{1, kChannels, frames}, maskShape{1, 1, frames};
    auto latent = b.input("noisy_latent", DataType::float32, latentShape, {1, kChannels, length ? length : 128});
    auto embedding = b.input("text_emb", DataType::float32, kMaskShape);
    b.input("style_ttl", DataType::float32, {1, 50, 256});
    auto mask = b.input("latent_mask", DataType::float32, maskShape, {1, 1, length ? length : 128});
    b.input("text_mask", DataType::float32, kMaskShape);
    b.input("current_step", DataType::float32, {1});
    b.input("total_step", DataType::float32, {1});
    // Only the flexible form gets ranges, with every axis but the length held to a single size.
    if (!length) {
        b.rangeShapes("noisy_latent", {{1, 1}, {kChannels, kChannels}, {1, -1}});
        b.rangeShapes("latent_mask", {{1, 1}, {1, 1}, {1, -1}});
    }
    // One half for each channel, broadcast over the frames, so the weight does not depend on the
    // latent's length.
    const Shape halfShape{1, kChannels, 1};
    const std::vector<float> halves(kChannels, 0.5f);
    std::string half;
    // Every case has to leave a float32 value of the same shape in `half`. The fp16 weight is cast
    // for that reason, as the latent it multiplies is float32.
    switch (weights) {
        case Weights::fp16:
            half = b.op("cast", {{"x", b.weight("half_fp16", DataType::float16, halfShape, halves)},
                                 {"dtype", b.text("to_fp32", "fp32")}},
                        {"half", DataType::float32, halfShape});
            break;
        case Weights::int8: half = b.affineWeight("half", DataType::float32, halfShape, halves, 1); break;
        case Weights::int4: half = b.palettizedWeight("half", DataType::float32, halfShape, halves, 4); break;
    }
    // The maximum finds the level even if most tokens are padding, whose zeros would pull a mean
    // down. This works because the voice levels are positive.
    auto level = b.op("reduce_max", {{"x", embedding}, {"axes", b.integers("token_axis", {2})},
                                     {"keep_dims", b.flag("keep_token_axis", true)}},
                      {"level", DataType::float32, {1, 1, 1}});
    // With level 0.3, a latent of 1.0 becomes 0.65 and then 0.475: the distance goes from 0.7 to
    // 0.35 to 0.175. The step inputs do not change this.
    auto pull = b.op("mul", {{"x", level}, {"y", b.real("pull_weight", 0.5)}}, {"pull", DataType::float32, {1, 1, 1}});
    auto halved = b.op("mul", {{"x", latent}, {"y", half}}, {"halved", DataType::float32, latentShape});
    auto pulled = b.op("add", {{"x", halved}, {"y", pull}}, {"pulled", DataType::float32, latentShape});
    // The mask comes last, so that frames outside it are exactly zero and do not keep the pull.
    b.output(b.op("mul", {{"x", pulled}, {"y", mask}}, {outputName(layout, "denoised_latent"), DataType::float32, latentShape}),
             {1, kChannels, length ? length : 128});
    b.write(file);
}

void writeVocoder(const fs::path& file, const SupertonicBundles& layout) {
    BundleBuilder b("main", layout.opset);
    auto latent = b.input("latent", DataType::float32, {1, kChannels, kFlexible}, {1, kChannels, 16});
    b.rangeShapes("latent", {{1, 1}, {kChannels, kChannels}, {1, -1}});
    auto level = b.op("reduce_mean", {{"x", latent}, {"axes", b.integers("channel_axis", {1})},
                                      {"keep_dims", b.flag("keep_channel_axis", true)}},
                      {"frame_level", DataType::float32, {1, 1, kFlexible}});
    // Time moves ahead of the axis of size 1, so that the multiplication by the tone gives one row
    // of 3072 samples for each frame.
    auto levels = b.op("transpose", {{"x", level}, {"perm", b.integers("frames_first", {0, 2, 1})}},
                       {"frame_levels", DataType::float32, {1, kFlexible, 1}});
    // The tone is computed once and used for every frame, so each frame starts again at cos(0) =
    // 1. Its rate is fixed at 44100 and does not follow layout.sampleRate.
    std::vector<float> tone(kSupertonicFrameSamples);
    for (std::size_t n = 0; n < tone.size(); ++n)
        tone[n] = static_cast<float>(std::cos(2 * std::numbers::pi * kSupertonicToneHz * static_cast<double>(n) / 44100.0));
    auto toneWeight = b.weight("tone", DataType::float32, {1, 1, kSupertonicFrameSamples}, tone);
    auto frames = b.op("mul", {{"x", levels}, {"y", toneWeight}},
                       {"frames", DataType::float32, {1, kFlexible, kSupertonicFrameSamples}});
    // The rows are already in time order, so flattening them joins the frames one after the other.
    b.output(b.op("reshape", {{"x", frames}, {"shape", b.integers("wav_shape", {1, -1})}},
                  {outputName(layout, "wav"), DataType::float32, {1, kFlexible}}),
             {1, 16 * kSupertonicFrameSamples});
    b.write(file);
}

// Both ends of each range are included, and the last range ends at the indexer's last position,
// 0x30FF.
bool hasId(std::int64_t scalar) {
    return (scalar >= 0x20 && scalar <= 0x7E) || (scalar >= 0xC0 && scalar <= 0xFF) ||
           (scalar >= 0x300 && scalar <= 0x36F) || (scalar >= 0x1100 && scalar <= 0x11FF) ||
           (scalar >= 0x3000 && scalar <= 0x30FF);
}

// The position in the array is the scalar and the value is its id. The counter moves only for
// scalars that have one: the space gets 1, the tilde 95 and U+00C0 gets 96.
void writeIndexer(const fs::path& file) {
    std::string text = "[";
    std::int64_t next = 1;
    for (std::int64_t scalar = 0; scalar < kSupertonicIndexerLength; ++scalar)
        text.append(scalar ? "," : "").append(std::to_string(hasId(scalar) ? next++ : -1));
    writeTextFile(file, text + "]\n");
}

void writeVoiceStyles(const fs::path& folder) {
    fs::create_directories(folder);
    // The position sets the level, so M1, at index 5, has 0.05 × 6 = 0.3. Reordering the names
    // would change the voices.
    const char* names[] = {"F1", "F2", "F3", "F4", "F5", "M1", "M2", "M3", "M4", "M5"};
    for (int voice = 0; voice < 10; ++voice) {
        // The float is widened to double without loss, so the JSON shows more digits than 0.05,
        // but reading it back as a float gives the same value.
        const double level = supertonicVoiceLevel(voice);
        // Builds the nested 1 × rows × columns array, and writes `dims` from the same arguments so
        // that the two agree.
        const auto component = [level](std::int64_t rows, std::int64_t columns) {
            nlohmann::ordered_json object;
            object["data"] = std::vector<std::vector<std::vector<double>>>(
                1, std::vector<std::vector<double>>(static_cast<std::size_t>(rows),
                                                    std::vector<double>(static_cast<std::size_t>(columns), level)));
            object["dims"] = {1, rows, columns};
            object["type"] = "float32";
            return object;
        };
        nlohmann::ordered_json style;
        style["style_ttl"] = component(50, 256);
        style["style_dp"] = component(8, 16);
        writeTextFile(folder / (std::string(names[voice]) + ".json"), style.dump() + "\n");
    }
}

}  // namespace

// Adding 1 keeps the first voice from being silent. The levels run from 0.05 to 0.5, each one
// different, so a tone's loudness tells which voice made it.
float supertonicVoiceLevel(int voice) { return 0.05f * static_cast<float>(voice + 1); }

void writeSupertonicBundles(const fs::path& repository, const SupertonicBundles& layout) {
    fs::create_directories(repository);
    writeDurationPredictor(repository / "DurationPredictor.mlmodelc", layout);
    writeTextEncoder(repository / "TextEncoder.mlmodelc", layout);
    writeVocoder(repository / "Vocoder.mlmodelc", layout);
    writeVectorEstimator(repository / "VectorEstimator.mlmodelc", layout, Weights::fp16, 0);
    const fs::path variants = repository / "VectorEstimatorVariants";
    writeVectorEstimator(variants / "VectorEstimator_int8.mlmodelc", layout, Weights::int8, 0);
    // These three have a fixed latent length, which their file names carry as L128, L256 and L512.
    for (const std::int64_t bucket : {128, 256, 512})
        writeVectorEstimator(variants / ("VectorEstimator_L" + std::to_string(bucket) + "_int4.mlmodelc"), layout,
                             Weights::int4, bucket);
    nlohmann::ordered_json config;
    config["tts_version"] = "3";
    // The 512 here times the factor 6 below is the 3072 samples that the vocoder makes for each
    // latent frame. The sample rate is only reported; changing it leaves the vocoder's samples as
    // they are.
    config["ae"] = {{"sample_rate", layout.sampleRate}, {"base_chunk_size", 512}};
    config["ttl"] = {{"chunk_compress_factor", 6}, {"latent_dim", 24}};
    writeTextFile(repository / "tts.json", config.dump(2) + "\n");
    writeIndexer(repository / "unicode_indexer.json");
    writeVoiceStyles(repository / "voice_styles");
}

}  // namespace mlbundle
