/*
 * Builds small Core ML programs whose outputs follow arithmetic rules instead of trained weights,
 * plus the table, voice and tokenizer files that go with them. The prefill turns its input length
 * L into a one-hot token and fills the caches with L; the decode reads L back from its first key
 * cache and works out from it and cur_len which token to offer and when to stop. The caller
 * therefore has to load the prefill's caches into the decode's states before the first step. The
 * flow passes its z input on as mel, and the vocoder makes a constant signal from one phase.
 */
#include "tools/mlbundle/ChatterboxBundles.hpp"

#include "tools/mlbundle/BundleBuilder.hpp"
#include "tools/mlbundle/CacheLengthSignal.hpp"
#include "tools/mlbundle/Safetensors.hpp"

#include <array>
#include <cstring>
#include <nlohmann/json.hpp>

namespace mlbundle {

namespace fs = std::filesystem;

namespace chatterboxfiles {

// keys is the cache capacity in positions and recurs as the third axis of stateShape. It has the
// same value as hidden but a separate meaning, so change the two separately. window is the number
// of positions the prefill takes at once.
constexpr std::int64_t window = 256, hidden = 1024, vocabulary = 8194, keys = 1024, layers = 30;
// The decode uses this id whatever the shape, so a shape's vocabulary must exceed it: a row of
// 6563 columns just reaches index 6562.
constexpr std::int64_t stopToken = 6562;
// Against zeros elsewhere, a score of 30 leaves the other 8193 tokens a softmax share below 1e-9
// together, so sampling at temperature 1 practically draws the token that the maximum gives.
constexpr double peak = 30;
const Shape stateShape{2, 16, keys, 64};

// The order fixes the ids of the language tags: entry i gets 100 + i, so "ar" is 100, "en" 104 and
// "tr" 117. Inserting a language in the middle shifts those after it.
constexpr std::array<const char*, 18> languages{"ar", "da", "de", "el", "en", "es", "fi", "fr", "hi",
                                                "it", "ms", "nl", "no", "pl", "pt", "sv", "sw", "tr"};

// `width` is the bytes per value: 2 for F16, where all-zero bits read as 0.0.
std::string zeros(std::int64_t values, std::int64_t width) {
    return std::string(static_cast<std::size_t>(values * width), '\0');
}

std::string int32Bytes(const std::vector<std::int32_t>& values) {
    std::string out(values.size() * 4, '\0');
    // An empty vector may hand out a null data pointer, which memcpy must not be given even for
    // zero bytes.
    if (!values.empty()) std::memcpy(out.data(), values.data(), out.size());
    return out;
}

// A one-hot row of `size` at the int32 [1] `index`, as `type` values `on` and 0: [1, size].
std::string oneHot(BundleBuilder& b, const std::string& index, std::int64_t size, double on, const std::string& name) {
    // The constants take their names from `name`, so two rows in one program, such as token_row
    // and attention_row, need different names. Axis -1 puts the new axis last and turns the [1]
    // index into [1, size].
    return b.op("one_hot",
                {{"indices", index},
                 {"one_hot_vector_size", b.integer(name + "_size", size)},
                 {"axis", b.integer(name + "_axis", -1)},
                 {"on_value", b.real(name + "_on", on)},
                 {"off_value", b.real(name + "_off", 0)}},
                {name, DataType::float32, {1, size}});
}

// `shape` is declared, not computed: the caller must pass x's shape multiplied by `reps`. For
// example [1, 8194] with reps {2, 1} is [2, 8194].
std::string tiled(BundleBuilder& b, const std::string& x, const std::vector<std::int64_t>& reps, const Shape& shape,
                  DataType type, const std::string& name) {
    return b.op("tile", {{"x", x}, {"reps", b.integers(name + "_reps", reps)}}, {name, type, shape});
}

std::string int32Op(BundleBuilder& b, const std::string& type, const std::string& x, const std::string& y,
                    const std::string& name) {
    return b.op(type, {{"x", x}, {"y", y}}, {name, DataType::int32, {1}});
}

// The embeddings are declared for the interface only; the token and the caches follow from
// input_len. With L = 46, each batch row scores 30 at token 46.
void writePrefill(const fs::path& bundle, const ChatterboxLanguageModelShape& shape) {
    BundleBuilder b("main", "ios17");
    b.input("inputs_embeds", DataType::float32, {shape.batch, shape.window, shape.hidden});
    const auto length = b.input("input_len", DataType::int32, {1});
    const auto hot = oneHot(b, length, shape.vocabulary, peak, "first_token");
    b.output(tiled(b, hot, {shape.batch, 1}, {shape.batch, shape.vocabulary}, DataType::float32, "logits"));
    if (shape.attention) {
        // Six rows (3 by 2) lie end to end, each with a single 1 at the conditioning column. With
        // 34 conditioning rows and 1024 keys the ones sit at 34, 1058 and so on up to 5154 of
        // 6144.
        std::vector<float> attention(static_cast<std::size_t>(3 * 2 * shape.keys), 0.0f);
        for (std::int64_t row = 0; row < 6; ++row)
            attention[static_cast<std::size_t>(row * shape.keys + shape.conditioning)] = 1;
        const auto attentionWeight = b.weight("attention", DataType::float32, {3, 2, shape.keys}, attention);
        b.output(b.op("identity", {{"x", attentionWeight}}, {"align_attn", DataType::float32, {3, 2, shape.keys}}));
    }
    // The output caches are flat per layer, so the state shape is multiplied out: 2 × 16 × 1024 ×
    // 64 = 2097152.
    std::int64_t perLayer = 1;
    for (const auto size : shape.stateShape) perLayer *= size;
    outputLengthFilledCaches(b, length, {shape.layers, perLayer});
    b.write(bundle);
}

// Traced with 34 conditioning rows (36 prompt positions) and L = 46: ten text tokens give a budget
// of 20. cur_len 46 is step 1 and offers token 47, cur_len 64 is step 19 and offers 65, and
// cur_len 65 is step 20 and offers the stop token. Counting the prefill's token 46, that makes
// twenty speech tokens, two per text token.
void writeDecode(const fs::path& bundle, const ChatterboxLanguageModelShape& shape) {
    // Core ML states need the iOS 18 opset, hence the difference from the prefill.
    BundleBuilder b("main", "ios18");
    for (std::int64_t l = 0; l < shape.layers; ++l)
        for (const char* kind : {"kv_k_", "kv_v_"})
            b.state(kind + std::to_string(l), DataType::float16, shape.stateShape);
    b.input("inputs_embeds", DataType::float32, {shape.batch, 1, shape.hidden});
    const auto current = b.input("cur_len", DataType::int32, {1});
    // No input carries L, so it has to come from the cache. A state left at zero gives L = 0 and a
    // negative text count, and the stop token is offered at once.
    const auto length = lengthFromCacheState(b, "kv_k_0", shape.stateShape, "window_length");
    const auto one = b.constant("one", DataType::int32, {1}, {1});
    const auto next = int32Op(b, "add", current, one, "next_position");
    const auto step = int32Op(b, "sub", next, length, "step");
    const auto textTokens = int32Op(
        b, "sub", length, b.constant("prompt_positions", DataType::int32, {1}, {double(shape.promptPositions)}),
        "text_tokens");
    const auto budget = int32Op(b, "mul", textTokens, b.constant("two", DataType::int32, {1}, {2}), "budget");
    // The comparison is not an equality, so the stop token keeps coming if the caller goes on past
    // the budget. A window without text has a budget of 0 and stops at step 1.
    const auto stop = b.op("greater_equal", {{"x", step}, {"y", budget}}, {"stop", DataType::boolean, {1}});
    const auto token =
        b.op("select",
             {{"cond", stop}, {"a", b.constant("stop_token", DataType::int32, {1}, {double(stopToken)})}, {"b", next}},
             {"token", DataType::int32, {1}});
    b.output(tiled(b, oneHot(b, token, shape.vocabulary, peak, "token_row"), {shape.batch, 1},
                   {shape.batch, shape.vocabulary}, DataType::float32, "logits"));
    // Steps 1, 2 and 3 look at columns 0, 1 and 1. Step 19 is at column 9, and the minimum holds
    // step 20 there instead of moving past the text. Adding the conditioning length turns a column
    // into a key, so column 9 is key 43.
    if (shape.attention) {
        const auto column =
            b.op("minimum",
                 {{"x", int32Op(b, "floor_div", step, b.constant("pair", DataType::int32, {1}, {2}), "column_walked")},
                  {"y", int32Op(b, "sub", textTokens, one, "last_column")}},
                 {"column", DataType::int32, {1}});
        const auto key = int32Op(b, "add", column,
                                 b.constant("text_start", DataType::int32, {1}, {double(shape.conditioning)}), "key");
        b.output(tiled(b, oneHot(b, key, shape.keys, 1, "attention_row"), {3, 1}, {3, shape.keys}, DataType::float32,
                       "align_attn"));
    }
    b.write(bundle);
}

// The values are positional and must follow the struct's field order. The prompt holds two
// positions besides conditioning and text, yet the attention's text columns start right after the
// conditioning.
ChatterboxLanguageModelShape multilingualShape(const ChatterboxBundles& layout) {
    return {2, window, hidden, vocabulary, keys, layers, stateShape, layout.conditioning + 2, true,
            layout.conditioning};
}

}  // namespace chatterboxfiles

void writeChatterboxLanguageModel(const fs::path& prefillBundle, const fs::path& decodeBundle,
                                  const ChatterboxLanguageModelShape& shape) {
    chatterboxfiles::writePrefill(prefillBundle, shape);
    chatterboxfiles::writeDecode(decodeBundle, shape);
}

// Only z reaches the output; the other five inputs just complete the interface. Mind the axes:
// prompt_feat has its frames before the 80 bands, z and mel have the bands first.
void writeChatterboxFlow(const fs::path& bundle, std::int64_t tokens, std::int64_t frames) {
    BundleBuilder b("main", "ios17");
    b.input("tokens", DataType::int32, {1, tokens});
    b.input("token_len", DataType::int32, {1});
    b.input("prompt_len", DataType::int32, {1});
    b.input("prompt_feat", DataType::float32, {1, frames, 80});
    b.input("embedding", DataType::float32, {1, 192});
    const auto z = b.input("z", DataType::float32, {1, 80, frames});
    b.output(b.op("identity", {{"x", z}}, {"mel", DataType::float32, {1, 80, frames}}));
    b.write(bundle);
}

void writeChatterboxVocoder(const fs::path& bundle, std::int64_t frames) {
    using namespace chatterboxfiles;
    // 480 samples per mel frame, so 1000 frames give 480000. The noise input has this length too,
    // though neither it nor mel affects the audio.
    const std::int64_t samples = frames * 480;
    BundleBuilder b("main", "ios17");
    b.input("mel", DataType::float32, {1, 80, frames});
    const auto phases = b.input("phase_vec", DataType::float32, {1, 9, 1});
    b.input("noise", DataType::float32, {1, 9, samples});
    // Takes element 1 of the nine phases, counting from 0. A phase of 1 makes every sample 0.6, a
    // phase of -1 makes it 0.4.
    const auto phase = b.op(
        "slice_by_size",
        {{"x", phases}, {"begin", b.integers("phase_begin", {0, 1, 0})}, {"size", b.integers("phase_size", {1, 1, 1})}},
        {"phase", DataType::float32, {1, 1, 1}});
    const auto level = b.op(
        "add",
        {{"x", b.op("mul", {{"x", phase}, {"y", b.real("spread", 0.1)}}, {"scaled", DataType::float32, {1, 1, 1}})},
         {"y", b.real("center", 0.5)}},
        {"level", DataType::float32, {1, 1, 1}});
    const auto flat = b.op("reshape", {{"x", level}, {"shape", b.integers("level_shape", {1, 1})}},
                           {"level_2d", DataType::float32, {1, 1}});
    b.output(tiled(b, flat, {1, samples}, {1, samples}, DataType::float32, "audio"));
    b.write(bundle);
}


std::string chatterboxTokenizerJSON() {
    using namespace chatterboxfiles;
    nlohmann::json vocab = nlohmann::json::object();
    vocab["[UNK]"] = 1;
    vocab["[SPACE]"] = 2;
    for (char letter = 'a'; letter <= 'z'; ++letter) vocab[std::string(1, letter)] = 10 + (letter - 'a');
    vocab["."] = 40;
    vocab[","] = 41;
    vocab["\u0300"] = 42;
    vocab["\u0301"] = 43;
    // A merge needs its result in the vocabulary, so these two entries go with the two merges
    // below. The merges' order is their rank: "tou" becomes "to", "u", because "t o" is applied
    // first.
    vocab["to"] = 50;
    vocab["ou"] = 51;
    // "[SPACE]" and "[UNK]" stand both here and in the vocabulary, and their ids must agree in the
    // two places.
    nlohmann::json added =
        nlohmann::json::array({{{"id", 2}, {"content", "[SPACE]"}}, {{"id", 1}, {"content", "[UNK]"}}});
    for (std::size_t i = 0; i < languages.size(); ++i)
        added.push_back({{"id", 100 + static_cast<int>(i)}, {"content", std::string("[").append(languages[i]).append("]")}});
    const nlohmann::json root = {{"version", "1.0"},
                                 {"added_tokens", added},
                                 {"model", {{"type", "BPE"}, {"vocab", vocab}, {"merges", {"t o", "o u"}}}}};
    return root.dump(2);
}

std::string chatterboxVoiceFile(const ChatterboxBundles& layout) {
    return chatterboxVoiceFile(layout.conditioning, chatterboxfiles::hidden, layout.promptTokens);
}

std::string chatterboxVoiceFile(std::int64_t conditioning, std::int64_t width, std::int64_t promptTokens) {
    using namespace chatterboxfiles;
    const auto filled = [](std::int64_t count, float value) {
        return littleEndianBytes(std::vector<float>(static_cast<std::size_t>(count), value));
    };
    std::vector<std::int32_t> tokens;
    for (std::int64_t t = 1; t <= promptTokens; ++t) tokens.push_back(static_cast<std::int32_t>(t));
    // There are two feature frames per prompt token, the same ratio as the flow's 500 tokens and
    // 1000 frames: four tokens give 8 rows of 80. Each byte string must hold exactly the product
    // of its shape.
    return safetensorsFile({
        {"t3_cond_emb", "F32", {1, conditioning, width}, filled(conditioning * width, 0.01f)},
        {"prompt_feat", "F32", {1, 2 * promptTokens, 80}, filled(2 * promptTokens * 80, 0.5f)},
        {"prompt_token", "I32", {promptTokens}, int32Bytes(tokens)},
        {"embedding", "F32", {1, 192}, filled(192, 0.25f)},
    });
}

std::string chatterboxTablesFile(std::int64_t extraSpeechRows) {
    using namespace chatterboxfiles;
    // The same row count goes into shape and byte count, so -1 extra rows still gives a consistent
    // file, with 8193 speech rows. The position tables have a row per prefill position (256) and
    // per cache key (1024).
    return safetensorsFile({
        {"text_emb", "F16", {2454, hidden}, zeros(2454 * hidden, 2)},
        {"speech_emb",
         "F16",
         {vocabulary + extraSpeechRows, hidden},
         zeros((vocabulary + extraSpeechRows) * hidden, 2)},
        {"text_pos_emb", "F16", {window, hidden}, zeros(window * hidden, 2)},
        {"speech_pos_emb", "F16", {keys, hidden}, zeros(keys * hidden, 2)},
    });
}

void writeChatterboxBundles(const fs::path& repositoryFolder, const ChatterboxBundles& layout) {
    using namespace chatterboxfiles;
    fs::create_directories(repositoryFolder / "tables");
    fs::create_directories(repositoryFolder / "tokenizer");
    writeChatterboxLanguageModel(repositoryFolder / "T3-Prefill-T256-M1024-fp16.mlmodelc",
                                 repositoryFolder / "T3-Decode-M1024-fp16-stateful.mlmodelc", multilingualShape(layout));
    // The frame count here must equal the vocoder's below, since the flow's mel is the vocoder's
    // input.
    writeChatterboxFlow(repositoryFolder / "Flow-N500-fp16.mlmodelc", 500, 1000);
    writeChatterboxVocoder(repositoryFolder / "HiFT-T1000-fp16.mlmodelc", 1000);
    // Held in a named string because writeFile gets a bare pointer and size, and the bytes must
    // live through the call.
    const std::string tables = chatterboxTablesFile();
    writeFile(repositoryFolder / "tables" / "tables.safetensors", tables.data(), tables.size());
    const std::string voice = chatterboxVoiceFile(layout);
    writeFile(repositoryFolder / "tables" / "voice-default.safetensors", voice.data(), voice.size());
    writeTextFile(repositoryFolder / "tokenizer" / "grapheme_mtl_merged_expanded_v1.json", chatterboxTokenizerJSON());
}

}  // namespace mlbundle
