/*
 * Writes small graphs for a text encoder, a decoder and a vocoder, plus the token table and a
 * config file. Each graph writer sets up its own LuxTtsProgram, adds ops through the network
 * writer and finally has the builder write the bundle. The encoder and decoder go into both
 * variant folders with the same contents, while the vocoder is written once per frame count. The
 * layout's target steers the decoder and its tone amplitude the vocoder.
 */
#include "tools/mlbundle/LuxTtsBundles.hpp"

#include "tools/mlbundle/BundleBuilder.hpp"
#include "tools/mlbundle/NetworkBundles.hpp"
#include "tools/mlbundle/NetworkWriter.hpp"
#include "tools/luxttsdata/LuxTtsSymbols.hpp"

#include <cmath>
#include <numbers>

namespace mlbundle {

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kSlots = 256, kFrames = 1024, kWidth = 100, kHop = 512;

// The network writer is constructed from the two members above it, and members initialise in
// declaration order, so it has to stay last.
struct LuxTtsProgram {
    BundleBuilder builder{"main", "ios17"};
    NetworkDescription description{.kind = "luxtts", .computeType = DataType::float32, .settings = {}};
    NetworkWriter net{builder, description};
};

// The mask feeds no op; the pad has id 0, so its rows come out as zeros anyway.
void writeTextEncoder(const fs::path& bundle) {
    LuxTtsProgram p;
    auto& net = p.net;
    const Value tokens{p.builder.input("tokens", DataType::int32, {1, kSlots}), {1, kSlots}, DataType::int32};
    net.input("padding_mask", {1, kSlots});
    const Value ids = net.cast(tokens, DataType::float32, "token_values");
    // [1, 256, 1] broadcasts against the [1, 1, 100] scale: token 3 in column 9 gives 3 × 0.01 ×
    // 10 = 0.3.
    const Value column = net.reshape(ids, {1, kSlots, 1}, "token_column");
    std::vector<double> scale(kWidth);
    for (std::int64_t c = 0; c < kWidth; ++c) scale[std::size_t(c)] = 0.01 * double(c + 1);
    net.output(net.binary("mul", column, net.weight("embedding_scale", {1, 1, kWidth}, scale), "token_embeds"));
    p.builder.write(bundle);
}

void writeFmDecoder(const fs::path& bundle, const LuxTtsBundles& layout) {
    LuxTtsProgram p;
    auto& net = p.net;
    const Value t = net.input("t", {1});
    const Value x = net.input("x", {1, kFrames, kWidth});
    net.input("text_condition", {1, kFrames, kWidth});
    net.input("speech_condition", {1, kFrames, kWidth});
    net.input("guidance_scale", {1});
    net.input("padding_mask", {1, kFrames});
    const Value toTarget = net.op("sub", {{"x", net.real("target", layout.target)}, {"y", x.name}}, "to_target",
                                  {1, kFrames, kWidth});
    if (layout.noisyDecoder) {
        net.output(net.unary("identity", toTarget, "v"));
    } else {
        // t has to stay below 1, or this divisor is zero. With target 0.1, x = 0.5 and t = 0.75, v
        // is -0.4 / 0.25 = -1.6, and a step of 0.25 lands on 0.1; the noisy branch gives v = -0.4
        // and the same step stops at 0.4.
        const Value remaining = net.op("sub", {{"x", net.real("one", 1)}, {"y", t.name}}, "remaining", {1});
        net.output(net.binary("real_div", toTarget, remaining, "v"));
    }
    p.builder.write(bundle);
}

void writeVocoder(const fs::path& bundle, std::int64_t frames, const LuxTtsBundles& layout) {
    LuxTtsProgram p;
    auto& net = p.net;
    const Value mel = net.input("mel", {1, kWidth, frames});
    const Value band = net.sliceByIndex(mel, {0, 0, 0}, {1, 1, frames}, "band0");
    // Padding at ln 1e-7, about -16.1, stays below the limit and the default target gives 10 × 0.1
    // = 1. A target of -1 or less would silence the generated frames as well.
    const Value voiced = net.op("greater", {{"x", band.name}, {"y", net.real("voiced_above", -10)}}, "voiced",
                                {1, 1, frames}, DataType::boolean);
    // A reshape is enough to turn the row into a column, because the band axis has length 1.
    const Value gate = net.reshape(net.cast(voiced, DataType::float32, "gate"), {1, frames, 1}, "frame_gate");
    // Five whole periods fill the 512 samples, so the tone starts each frame at phase 0 and
    // neighbouring sounding frames join without a jump.
    std::vector<double> tone(kHop);
    for (std::int64_t n = 0; n < kHop; ++n)
        tone[std::size_t(n)] = layout.toneAmplitude * std::sin(2 * std::numbers::pi * 5.0 * double(n) / double(kHop));
    const Value sounded = net.binary("mul", gate, net.weight("tone", {1, 1, kHop}, tone), "sounded");
    const Value band1 = net.sliceByIndex(mel, {0, 1, 0}, {1, 2, frames}, "band1");
    const Value offset = net.withScalar("mul", net.reshape(band1, {1, frames, 1}, "band1_column"), 0.001, "offset");
    const Value shifted = net.binary("add", sounded, offset, "frames");
    net.output(net.reshape(shifted, {1, frames * kHop}, "audio"));
    p.builder.write(bundle);
}

}  // namespace

std::vector<std::string> luxTtsTokens() { return luxttsdata::luxTtsVocabulary(); }

void writeLuxTtsBundles(const fs::path& repositoryFolder, const LuxTtsBundles& layout) {
    for (const char* variant : {"gpu", "ane"}) {
        writeTextEncoder(repositoryFolder / variant / "TextEncoder.mlmodelc");
        writeFmDecoder(repositoryFolder / variant / "FmDecoder.mlmodelc", layout);
    }
    // The frame count is fixed in each vocoder's shapes, hence one bundle per length: 282 frames
    // give 144384 samples, 555 give 284160.
    for (const std::int64_t frames : {282, 555})
        writeVocoder(repositoryFolder / "vocoder" / ("Vocoder" + std::to_string(frames) + ".mlmodelc"), frames, layout);
    std::string vocabulary;
    const auto tokens = luxTtsTokens();
    for (std::size_t id = 0; id < tokens.size(); ++id) vocabulary += tokens[id] + "\t" + std::to_string(id) + "\n";
    writeTextFile(repositoryFolder / "tokens.txt", vocabulary);
    writeTextFile(repositoryFolder / "config.json", "{\n  \"sample_rate\": 24000,\n  \"feature_dim\": 100\n}\n");
}

}  // namespace mlbundle
