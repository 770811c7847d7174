/*
 * Builds two small op graphs and a vocabulary file in one folder. Each graph writer declares its
 * inputs, chains ops by the value names the builder returns, marks the outputs and writes the
 * bundle last. The text graph turns each id into a fixed duration and two feature blocks that are
 * constant across channels. The acoustic graph averages such blocks back to one level per frame,
 * repeats it over the frame's samples and adds scaled noise. An id's level therefore survives the
 * whole trip: id 10 gives 0.05 + 0.01 = 0.06 in the audio before noise.
 */
#include "tools/mlbundle/LorimelBundles.hpp"

#include "tools/mlbundle/BundleBuilder.hpp"
#include "tools/mlbundle/KokoroBundles.hpp"

namespace mlbundle {

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t F = kFlexible;
constexpr std::int64_t kEnChannels = 224, kAsrChannels = 512, kDescribedTokens = 8, kDescribedFrames = 16;

// An input of `shape` whose flexible axis admits 1 to `upper` (-1: no limit), listed with the
// size `described` there.
std::string flexibleInput(BundleBuilder& b, const std::string& name, DataType type, const Shape& shape,
                          std::int64_t described, std::int64_t upper) {
    // The program's own shape keeps the flexible marker, while the listing needs a concrete size
    // and the ranges need one pair per axis. {1, F} with described 8 and upper 512 gives the
    // listing {1, 8} and the ranges 1-1 and 1-512.
    Shape listed = shape;
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    for (auto& size : listed) {
        // The range has to be taken before the size is overwritten, since the marker is what tells
        // a flexible axis from a fixed one.
        ranges.push_back(size == F ? std::pair<std::int64_t, std::int64_t>{1, upper}
                                   : std::pair<std::int64_t, std::int64_t>{size, size});
        if (size == F) size = described;
    }
    const auto value = b.input(name, type, shape, listed);
    b.rangeShapes(name, ranges);
    return value;
}

void writeTextModel(const fs::path& folder) {
    BundleBuilder b("main", "ios17");
    const auto ids = flexibleInput(b, "input_ids", DataType::int32, {1, F}, kDescribedTokens, 512);
    const auto real = b.op("cast", {{"x", ids}, {"dtype", b.text("ids_dtype", "fp32")}}, {"ids_fp32", DataType::float32, {1, F}});
    // Multiplying by 0 gives zeros that keep the run-time length of the ids, so the constant added
    // next yields one duration per token.
    const auto none = b.op("mul", {{"x", real}, {"y", b.real("nothing", 0)}}, {"no_duration", DataType::float32, {1, F}});
    const auto duration = b.op("add", {{"x", none}, {"y", b.real("token_frames", kLorimelTokenFrames)}},
                               {"duration", DataType::float32, {1, F}});
    const auto column = b.op("expand_dims", {{"x", real}, {"axes", b.integers("channel_axis", {1})}},
                             {"id_row", DataType::float32, {1, 1, F}});
    // Repeats the id row, scaled by perId, over the channels. The constants' names derive from the
    // feature's name, which keeps those of the two calls apart.
    const auto features = [&](const std::string& name, double perId, std::int64_t channels) {
        const auto level = b.op("mul", {{"x", column}, {"y", b.real(name + "_per_id", perId)}},
                                {name + "_level", DataType::float32, {1, 1, F}});
        return b.op("tile", {{"x", level}, {"reps", b.integers(name + "_reps", {1, channels, 1})}},
                    {name, DataType::float32, {1, channels, F}});
    };
    const auto d = features("d", kLorimelEnPerId, kEnChannels);
    const auto asr = features("asr_tok", kLorimelAsrPerId, kAsrChannels);
    b.output(duration, {1, kDescribedTokens});
    b.output(d, {1, kEnChannels, kDescribedTokens});
    b.output(asr, {1, kAsrChannels, kDescribedTokens});
    b.write(folder / "LorimelText.mlmodelc");
}

void writeAcousticModel(const fs::path& folder) {
    BundleBuilder b("main", "ios17");
    const auto en = flexibleInput(b, "en", DataType::float32, {1, kEnChannels, F}, kDescribedFrames, -1);
    const auto asr = flexibleInput(b, "asr", DataType::float32, {1, kAsrChannels, F}, kDescribedFrames, -1);
    // The three ranges are independent, so the caller has to pass 600 noise samples per frame for
    // the last add to line up. The described sizes agree: 16 frames and 9600 samples.
    const auto noise = flexibleInput(b, "noise", DataType::float32, {1, 1, F},
                                     kDescribedFrames * kLorimelSamplesPerFrame, -1);
    // Dropping the channel axis leaves [1, F] for 224 and 512 channels alike, so the two means can
    // be added.
    const auto mean = [&](const std::string& x, const std::string& name) {
        return b.op("reduce_mean", {{"x", x}, {"axes", b.integers(name + "_axes", {1})},
                                    {"keep_dims", b.flag(name + "_keep", false)}},
                    {name, DataType::float32, {1, F}});
    };
    const auto level = b.op("add", {{"x", mean(en, "en_mean")}, {"y", mean(asr, "asr_mean")}},
                            {"frame_level", DataType::float32, {1, F}});
    const auto column = b.op("expand_dims", {{"x", level}, {"axes", b.integers("sample_axis", {-1})}},
                             {"frame_column", DataType::float32, {1, F, 1}});
    // The samples are the innermost axis, so flattening keeps a frame's samples together: levels
    // a, b become 600 times a, then 600 times b. Tiling [1, F] directly would give a, b, a, b.
    const auto frames = b.op("tile", {{"x", column}, {"reps", b.integers("frame_reps", {1, 1, kLorimelSamplesPerFrame})}},
                             {"frame_samples", DataType::float32, {1, F, kLorimelSamplesPerFrame}});
    // F only marks a flexible length here: the -1 resolves to 600 times the frame count.
    const auto flat = b.op("reshape", {{"x", frames}, {"shape", b.integers("audio_shape", {1, -1})}},
                           {"level_samples", DataType::float32, {1, F}});
    const auto flatNoise = b.op("reshape", {{"x", noise}, {"shape", b.integers("noise_shape", {1, -1})}},
                                {"noise_samples", DataType::float32, {1, F}});
    const auto scaled = b.op("mul", {{"x", flatNoise}, {"y", b.real("noise_scale", kLorimelNoiseScale)}},
                             {"scaled_noise", DataType::float32, {1, F}});
    const auto audio = b.op("add", {{"x", flat}, {"y", scaled}}, {"audio", DataType::float32, {1, F}});
    b.output(audio, {1, kDescribedFrames * kLorimelSamplesPerFrame});
    b.write(folder / "LorimelAcoustic.mlmodelc");
}

}  // namespace

void writeLorimelBundles(const fs::path& folder) {
    writeTextModel(folder);
    writeAcousticModel(folder);
    writeKokoroVocabulary(folder / "vocab.json");
}

}  // namespace mlbundle
