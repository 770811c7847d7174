/*
 * Builds an encoder and two cached decoders that transcribe tones instead of speech, and makes the
 * audio that drives them. Each word slot owns one mel band: the audio puts a tone there, the
 * encoder copies that band into the slot's channel, and the decoder maps the channel to the slot's
 * token. The decoder ignores the token ids it is fed and finds its place by a step count kept in
 * one of the caches, so the caller has to start from zeroed caches and feed each step's cache
 * outputs into the next.
 */
#include "tools/mlbundle/CohereBundles.hpp"

#include "tools/mlbundle/BundleBuilder.hpp"
#include "tools/mlbundle/MelBandTones.hpp"


#include <stdexcept>

namespace mlbundle {
namespace fs = std::filesystem;
namespace {

// 438 groups of 8 cover 3504 frames, 4 more than the 3500 feature frames, and the encoder pads the
// difference. kCohereWidth must exceed the slot count, since the channels left over are filled
// with zeros.
constexpr std::int64_t kCohereFeatureFrames = 3500, kCohereEncoderFrames = 438, kCohereGroup = 8, kCohereWidth = 32, kCohereBands = 128;
constexpr std::int64_t kCohereVocabulary = 64, kCohereLayers = 8, kCoherePositions = 108, kCoherePrompt = 10;
// The tone threshold and the end score belong together: a toned frame's loudest channel reads
// above 3, so its token beats the end token's fixed 3. A higher end score would let faint tones
// end the text.
constexpr double kCohereToneAmplitude = 0.25, kCohereNoiseAmplitude = 0.01, kCohereTonedAbove = 3.0, kCohereEndScore = 3.0;

// The audio and the encoder both take the band from here, which is what makes a tone written for a
// slot come back in that slot's channel. Slot 0 is band 20 and slot 21 band 104; slot 26 (band
// 124) is the last below the 128 bands.
std::int64_t cohereSlotBand(std::int64_t slot) { return 20 + 4 * slot; }

std::string cohereCacheName(bool key, std::int64_t layer) { return std::string(key ? "k" : "v") + "_cache_" + std::to_string(layer); }

void writeCohereEncoder(const fs::path& folder, const CohereBundles& layout) {
    BundleBuilder b("main", layout.opset);
    auto features = b.input("input_features", DataType::float32, {1, kCohereBands, kCohereFeatureFrames});
    b.input("feature_length", DataType::int32, {1});
    std::vector<std::int64_t> bands;
    for (std::int64_t s = 0; s < kCohereSlots; ++s) bands.push_back(cohereSlotBand(s));
    auto rows = b.op("gather", {{"x", features}, {"indices", b.integers("slot_bands", bands)}, {"axis", b.integer("band_axis", 1)}},
                     {"slot_rows", DataType::float32, {1, kCohereSlots, kCohereFeatureFrames}});
    // The 4 padding frames fall into the last group, which averages 4 real frames with 4 zeros, so
    // a tone there reads half as strong.
    const auto padding = kCohereEncoderFrames * kCohereGroup - kCohereFeatureFrames;
    auto zeros = b.weight("frame_padding", DataType::float32, {1, kCohereSlots, padding},
                          std::vector<float>(std::size_t(kCohereSlots * padding), 0.0f));
    auto padded = b.op("concat", {{"values", std::vector<std::string>{rows, zeros}}, {"axis", b.integer("frame_axis", 2)}},
                       {"padded_rows", DataType::float32, {1, kCohereSlots, kCohereEncoderFrames * kCohereGroup}});
    auto groups = b.op("reshape", {{"x", padded}, {"shape", b.integers("group_shape", {1, kCohereSlots, kCohereEncoderFrames, kCohereGroup})}},
                       {"groups", DataType::float32, {1, kCohereSlots, kCohereEncoderFrames, kCohereGroup}});
    // Averaging each group of 8 feature frames gives one encoder frame. A tone that fills only
    // part of a group is weakened accordingly and may miss the decoder's threshold.
    auto means = b.op("reduce_mean", {{"x", groups}, {"axes", b.integers("group_axis", {3})}, {"keep_dims", b.flag("keep", false)}},
                      {"group_means", DataType::float32, {1, kCohereSlots, kCohereEncoderFrames}});
    auto frames = b.op("transpose", {{"x", means}, {"perm", b.integers("perm", {0, 2, 1})}},
                       {"slot_frames", DataType::float32, {1, kCohereEncoderFrames, kCohereSlots}});
    auto spare = b.weight("spare_channels", DataType::float32, {1, kCohereEncoderFrames, kCohereWidth - kCohereSlots},
                          std::vector<float>(std::size_t(kCohereEncoderFrames * (kCohereWidth - kCohereSlots)), 0.0f));
    b.output(b.op("concat", {{"values", std::vector<std::string>{frames, spare}}, {"axis", b.integer("channel_axis", 2)}},
                  {"hidden_states", DataType::float32, {1, kCohereEncoderFrames, kCohereWidth}}));
    b.write(folder / "cohere_encoder.mlmodelc");
}

// For a value that is float32 already no operation is added and `name` goes unused, so callers
// must go on with the returned name.
std::string cohereAsFloat32(BundleBuilder& b, const std::string& value, const std::string& name, const Shape& shape,
                      DataType type) {
    if (type == DataType::float32) return value;
    return b.op("cast", {{"x", value}, {"dtype", b.text(name + "_dtype", "fp32")}}, {name, DataType::float32, shape});
}

// One call scores one position. Which toned frame it reports depends on the step count, the
// encoder states and the cross mask; the token, position and attention mask inputs are declared
// for the interface only.
void writeCohereDecoder(const fs::path& bundle, bool fixedMask, const CohereBundles& layout) {
    BundleBuilder b("main", layout.opset);
    const auto type = layout.cacheType;
    b.input("input_ids", DataType::int32, {1, 1});
    b.input("position_ids", DataType::int32, {1, 1});
    auto states = b.input("encoder_hidden_states", DataType::float32, {1, kCohereEncoderFrames, kCohereWidth});
    auto crossMask = b.input("cross_attention_mask", type, {1, 1, 1, kCohereEncoderFrames});
    if (fixedMask) {
        b.input("attention_mask", type, {1, 1, 1, kCoherePositions});
    } else {
        // The mask's length may run from 1 to 108 and defaults to 1, where the fixed variant takes
        // 108 at once.
        auto mask = b.input("attention_mask", type, {1, 1, 1, kFlexible}, {1, 1, 1, 1});
        b.rangeShapes(mask, {{1, 1}, {1, 1}, {1, 1}, {1, kCoherePositions}});
    }
    const Shape cacheShape = {1, 8, kCoherePositions, 128};
    // Indexed by the `key` flag: caches[1] holds the key caches, caches[0] the value caches.
    std::vector<std::string> caches[2];
    for (std::int64_t layer = 0; layer < kCohereLayers; ++layer)
        for (bool key : {true, false}) {
            // Without "k_cache_0" the steps are counted in "k_cache_1".
            if (key && layer == 0 && layout.withoutKCache0) {
                // The empty name keeps layer 0's place, so index and layer still agree; the output
                // loop skips it.
                caches[key].push_back({});
                continue;
            }
            caches[key].push_back(b.input(cohereCacheName(key, layer), type, cacheShape));
        }
    // Taken only once the lists are complete, because a later push_back could move the strings.
    // The output loop recognizes the counter by this address, so it must stay a reference and not
    // become a copy.
    const std::string& counter = layout.withoutKCache0 ? caches[1][1] : caches[1][0];

    // Steps so far, from the counter cache.
    auto countSlice = b.op("slice_by_index", {{"x", counter}, {"begin", b.integers("count_begin", {0, 0, 0, 0})},
                                              {"end", b.integers("count_end", {1, 1, 1, 1})}},
                           {"count_cell", type, {1, 1, 1, 1}});
    auto count = b.op("reshape", {{"x", cohereAsFloat32(b, countSlice, "count_fp32", {1, 1, 1, 1}, type)},
                                  {"shape", b.integers("count_shape", {1, 1})}},
                      {"count", DataType::float32, {1, 1}});
    // Toned frames the cross mask keeps, numbered from 1.
    auto loudest = b.op("reduce_max", {{"x", states}, {"axes", b.integers("channel_axis", {2})}, {"keep_dims", b.flag("keep", false)}},
                        {"loudest", DataType::float32, {1, kCohereEncoderFrames}});
    auto toned = b.op("cast", {{"x", b.op("greater", {{"x", loudest}, {"y", b.real("toned_above", kCohereTonedAbove)}},
                                          {"toned_flags", DataType::boolean, {1, kCohereEncoderFrames}})},
                               {"dtype", b.text("toned_dtype", "fp32")}},
                      {"toned", DataType::float32, {1, kCohereEncoderFrames}});
    auto crossRow = b.op("reshape", {{"x", cohereAsFloat32(b, crossMask, "cross_fp32", {1, 1, 1, kCohereEncoderFrames}, type)},
                                     {"shape", b.integers("cross_shape", {1, kCohereEncoderFrames})}},
                         {"cross_row", DataType::float32, {1, kCohereEncoderFrames}});
    // The mask is additive: 0 keeps a frame, and a large negative value drops it. Anything above
    // -1 counts as kept.
    auto kept = b.op("cast", {{"x", b.op("greater", {{"x", crossRow}, {"y", b.real("kept_above", -1.0)}},
                                         {"kept_flags", DataType::boolean, {1, kCohereEncoderFrames}})},
                              {"dtype", b.text("kept_dtype", "fp32")}},
                     {"kept_frames", DataType::float32, {1, kCohereEncoderFrames}});
    auto heard = b.op("mul", {{"x", toned}, {"y", kept}}, {"heard", DataType::float32, {1, kCohereEncoderFrames}});
    // A running total numbers the toned frames, but silent frames after a tone repeat its number:
    // heard 0, 1, 0, 1 gives 0, 1, 1, 2.
    auto number = b.op("cumsum", {{"x", heard}, {"axis", b.integer("frame_axis", 1)}}, {"number", DataType::float32, {1, kCohereEncoderFrames}});
    // The count is the number of steps already done. The tenth and last prompt token is fed at
    // count 9, which asks for toned frame 1; the next step asks for frame 2. Earlier steps ask for
    // 0 or less.
    auto wanted = b.op("sub", {{"x", count}, {"y", b.real("prompt_steps", double(kCoherePrompt - 2))}}, {"wanted", DataType::float32, {1, 1}});
    auto matches = b.op("cast", {{"x", b.op("equal", {{"x", number}, {"y", wanted}}, {"match_flags", DataType::boolean, {1, kCohereEncoderFrames}})},
                                 {"dtype", b.text("match_dtype", "fp32")}},
                        {"match_values", DataType::float32, {1, kCohereEncoderFrames}});
    // Multiplying by `heard` leaves only the toned frame itself. For wanted 1 in the example
    // above, frames 1 and 2 both match and only frame 1 stays; for wanted 0 the silence before the
    // first tone matches and is cleared.
    auto chosen = b.op("mul", {{"x", matches}, {"y", heard}}, {"chosen", DataType::float32, {1, kCohereEncoderFrames}});
    auto chosenRow = b.op("reshape", {{"x", chosen}, {"shape", b.integers("chosen_shape", {1, 1, kCohereEncoderFrames})}},
                          {"chosen_row", DataType::float32, {1, 1, kCohereEncoderFrames}});
    // A row with a single 1 picks that frame's channels out of the states. Without a chosen frame
    // the result is all zeros.
    auto picked = b.op("matmul", {{"x", chosenRow}, {"y", states}}, {"picked", DataType::float32, {1, 1, kCohereWidth}});
    std::vector<float> weight(std::size_t(kCohereVocabulary * kCohereWidth), 0.0f), bias(std::size_t(kCohereVocabulary), 0.0f);
    // The row of token kCohereFirstSlotToken + s reads channel s alone, so the token's score is
    // the channel's level. Tokens outside the slots score 0, apart from the end token's bias.
    for (std::int64_t s = 0; s < kCohereSlots; ++s) weight[std::size_t((kCohereFirstSlotToken + s) * kCohereWidth + s)] = 1.0f;
    // Id 3 is "<|endoftext|>" in coherePieces. Its constant score wins when no frame was picked,
    // which ends the text once the tones run out.
    bias[3] = float(kCohereEndScore);
    auto logits = b.op("linear", {{"x", picked}, {"weight", b.weight("token_weight", DataType::float32, {kCohereVocabulary, kCohereWidth}, weight)},
                                  {"bias", b.weight("token_bias", DataType::float32, {kCohereVocabulary}, bias)}},
                       {"logits", DataType::float32, {1, 1, kCohereVocabulary}});
    if (layout.omittedOutput != "logits") b.output(logits);
    for (std::int64_t layer = 0; layer < kCohereLayers; ++layer)
        for (bool key : {true, false}) {
            const std::string& cache = caches[key][std::size_t(layer)];
            if (cache.empty()) continue;
            const std::string name = cohereCacheName(key, layer) + "_out";
            // Adding 1 to the whole cache also raises the cell that is read as the count. The
            // other caches pass through unchanged.
            const auto out = &cache == &counter
                                 ? b.op("add", {{"x", cache}, {"y", b.real("one_step", 1.0, type)}}, {name, type, cacheShape})
                                 : b.op("identity", {{"x", cache}}, {name, type, cacheShape});
            if (layout.omittedOutput != name) b.output(out);
        }
    b.write(bundle);
}

}  // namespace

const std::vector<std::string>& coherePieces() {
    static const std::vector<std::string> pieces = [] {
        // A piece's position is its id, so the order matters: the decoder's end bias relies on
        // "<|endoftext|>" being at 3.
        std::vector<std::string> made = {"<unk>", "<|nospeech|>", "<pad>", "<|endoftext|>", "<|startofcontext|>"};
        while (made.size() < std::size_t(kCohereFirstSlotToken)) made.push_back("<|c" + std::to_string(made.size()) + "|>");
        for (const char* piece : {"\u2581Hel", "lo", "<0xC3>", "<0xA9>", "\u2581again"}) made.emplace_back(piece);
        while (made.size() < std::size_t(kCohereFirstSlotToken + kCohereSlots)) made.push_back("\u2581w" + std::to_string(made.size()));
        while (made.size() < std::size_t(kCohereVocabulary)) made.push_back(made.size() == 62 ? "<|en|>" : "<|c" + std::to_string(made.size()) + "|>");
        return made;
    }();
    return pieces;
}

std::vector<float> cohereScriptedAudio(const std::vector<CohereWord>& words, std::size_t sampleCount) {
    std::vector<float> samples(sampleCount);
    std::uint32_t state = 20260317u;
    for (float& sample : samples) {
        // A linear congruential generator with a fixed seed, so the noise is the same on each run;
        // unsigned overflow wraps by definition. The upper 24 bits divided by 2^23 lie in [0, 2),
        // and minus 1 that is [-1, 1), scaled to 0.01.
        state = state * 1664525u + 1013904223u;
        sample = float(kCohereNoiseAmplitude * (double(state >> 8) / double(1u << 23) - 1.0));
    }
    for (const auto& word : words) {
        // Checked before the clip's end, so a bad slot throws even for a word that would be left
        // out.
        if (word.slot < 0 || word.slot >= kCohereSlots) throw std::invalid_argument("a Cohere word outside the slots");
        // A cell that ends exactly at the clip's end is kept: with room for ten cells, cell 9
        // sounds and cell 10 is skipped.
        if (std::size_t((word.cell + 1) * kToneCellSamples) > samples.size()) continue;  // past the clip's end
        addToneCell(samples, std::size_t(word.cell * kToneCellSamples), melBandCentreHz(cohereSlotBand(word.slot)), kCohereToneAmplitude);
    }
    return samples;
}

// A word's slot is its place in the list, so no token occurs twice. Another cell needs another
// slot, or cohereScriptedAudio throws.
std::vector<CohereWord> cohereRecordingScript() {
    const std::int64_t cells[] = {25, 37, 50, 62, 125, 250, 350, 380, 392, 405, 417, 430,
                                  500, 600, 700, 755, 767, 780, 792, 805, 830, 860};
    std::vector<CohereWord> words;
    for (std::int64_t slot = 0; slot < std::int64_t(std::size(cells)); ++slot) words.push_back({cells[slot], slot});
    return words;
}

// The two decoders differ only in the shape of attention_mask, so they give the same tokens for
// the same steps.
void writeCohereBundles(const fs::path& folder, const CohereBundles& layout) {
    fs::create_directories(folder);
    writeCohereEncoder(folder, layout);
    writeCohereDecoder(folder / "cohere_decoder_cache_external_v2.mlmodelc", true, layout);
    writeCohereDecoder(folder / "cohere_decoder_cache_external.mlmodelc", false, layout);
    writeIdVocabulary(folder / "vocab.json", coherePieces());
}

}  // namespace mlbundle
