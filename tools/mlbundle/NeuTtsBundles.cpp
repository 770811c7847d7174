/*
 * Writes a tiny text-to-speech model folder whose output is scripted rather than learned, so the
 * expected tokens and audio can be worked out by hand. The prefill model answers the first speech
 * token and fills caches from the prompt length; the stateful decode model reads that length back
 * from its cache state and counts up from it, one speech token per position, until it answers the
 * end token. The codec turns each code into a constant run of samples. Tokenizer and speaker files
 * complete the folder, and their ids have to agree with the ones the models emit.
 */
#include "tools/mlbundle/NeuTtsBundles.hpp"

#include "Velomir/TTS/NeuTTS/NeuTtsBpeTokenizer.hpp"
#include "tools/mlbundle/BundleBuilder.hpp"
#include "tools/mlbundle/CacheLengthSignal.hpp"

#include <array>
#include <nlohmann/json.hpp>

namespace mlbundle {

namespace fs = std::filesystem;

namespace neuttsfiles {

// `perLayer` is one layer's cache flattened, 4 · 2048 · 128 = 1048576 values, and must stay equal
// to the product of `stateShape`. `vocabulary` has to exceed the end id and the first speech id +
// 59, or the one-hot has no slot for them.
constexpr std::int64_t window = 768, vocabulary = 1280, layers = 28, perLayer = 4 * 2048 * 128;
constexpr std::int64_t spokenCodes = 60;
// High enough that sampling hardly matters: under a plain softmax the chosen token weighs e^30,
// about 10^13, against 1 for each of the other 1279.
constexpr double peak = 30;
const Shape stateShape{1, 4, 2048, 128};

constexpr std::array<const char*, 4> speakers{"vexa", "tarno", "lumin", "orbek"};
constexpr std::array<const char*, 6> emotionTokens{"<|ANGRY|>", "<|DISGUSTED|>", "<|FEARFUL|>",
                                                   "<|HAPPY|>", "<|SAD|>",       "<|SURPRISED|>"};

// Turns a [1] token id into [1, vocabulary] logits, `peak` at that id and 0 elsewhere. The
// constants' names derive from `name`, which keeps them apart from the program's other values.
std::string oneHot(BundleBuilder& b, const std::string& index, const std::string& name) {
    return b.op("one_hot",
                {{"indices", index},
                 {"one_hot_vector_size", b.integer(name + "_size", vocabulary)},
                 {"axis", b.integer(name + "_axis", -1)},
                 {"on_value", b.real(name + "_on", peak)},
                 {"off_value", b.real(name + "_off", 0)}},
                {name, DataType::float32, {1, vocabulary}});
}

// Both operands must already be int32 of shape [1], since the result's shape is fixed here and not
// derived from them.
std::string int32Op(BundleBuilder& b, const std::string& type, const std::string& x, const std::string& y,
                    const std::string& name) {
    return b.op(type, {{"x", x}, {"y", y}}, {name, DataType::int32, {1}});
}

// The logits come from a constant, so whatever the prompt says the first token is speech code 0.
// Only `input_len` shapes the caches.
void writePrefill(const fs::path& bundle) {
    BundleBuilder b("main", "ios17");
    b.input("input_ids", DataType::int32, {1, window});
    const auto length = b.input("input_len", DataType::int32, {1});
    b.output(oneHot(b, b.constant("first_speech", DataType::int32, {1}, {double(neuTtsFirstSpeechId)}),
                    "logits_last"));
    outputLengthFilledCaches(b, length, {layers, perLayer});
    b.write(bundle);
}

// The token depends on `cur_len` and the stored prompt length, not on the token fed in, so
// repeating a position repeats its answer. States need the ios18 operation set.
void writeDecode(const fs::path& bundle) {
    BundleBuilder b("main", "ios18");
    for (std::int64_t l = 0; l < layers; ++l)
        for (const char* kind : {"kv_k_", "kv_v_"}) b.state(kind + std::to_string(l), DataType::float16, stateShape);
    b.input("input_ids", DataType::int32, {1, 1});
    const auto current = b.input("cur_len", DataType::int32, {1});
    const auto length = lengthFromCacheState(b, "kv_k_0", stateShape, "prompt_length");
    // With a prompt of 10, `cur_len` 10 gives spoken = 10 + 1 − 10 = 1, hence speech code 1, as
    // the prefill has already answered code 0. `cur_len` 68 gives code 59, and 69 gives 60, which
    // selects the end token: 60 codes in all, 0 to 59.
    const auto next = int32Op(b, "add", current, b.constant("one", DataType::int32, {1}, {1}), "next_position");
    const auto spoken = int32Op(b, "sub", next, length, "spoken");
    const auto done =
        b.op("greater_equal", {{"x", spoken}, {"y", b.constant("codes", DataType::int32, {1}, {double(spokenCodes)})}},
             {"done", DataType::boolean, {1}});
    const auto speech =
        int32Op(b, "add", spoken, b.constant("speech_0", DataType::int32, {1}, {double(neuTtsFirstSpeechId)}),
                "speech_token");
    const auto token =
        b.op("select", {{"cond", done}, {"a", b.constant("end", DataType::int32, {1}, {double(neuTtsEndId)})}, {"b", speech}},
             {"token", DataType::int32, {1}});
    b.output(oneHot(b, token, "logits"));
    b.write(bundle);
}

// Code c becomes 480 equal samples of 0.1 + 0.001 c, so code 59 reads 0.159 and the audio shows
// which codes arrived, and in what order.
void writeCodec(const fs::path& bundle) {
    BundleBuilder b("main", "ios17");
    const auto codes = b.input("codes", DataType::int32, {1, kFlexible}, {1, spokenCodes});
    b.rangeShapes("codes", {{1, 1}, {1, 2000}});
    const auto levels = b.op("cast", {{"x", codes}, {"dtype", b.text("float_type", "fp32")}},
                             {"code_levels", DataType::float32, {1, kFlexible}});
    const auto scaled = b.op("mul", {{"x", levels}, {"y", b.real("step", 0.001)}},
                             {"scaled", DataType::float32, {1, kFlexible}});
    const auto shifted =
        b.op("add", {{"x", scaled}, {"y", b.real("base", 0.1)}}, {"shifted", DataType::float32, {1, kFlexible}});
    // The added last axis has length 1, so the tile repeats each code's sample within its own row
    // instead of repeating the whole sequence.
    const auto column = b.op("expand_dims", {{"x", shifted}, {"axes", b.integers("sample_axis", {2})}},
                             {"per_code", DataType::float32, {1, kFlexible, 1}});
    b.output(b.op("tile", {{"x", column}, {"reps", b.integers("samples_per_code", {1, 1, 480})}},
                  {"audio", DataType::float32, {1, kFlexible, 480}}),
             {1, spokenCodes, 480});
    b.write(bundle);
}

}  // namespace neuttsfiles

// Ids run on from one loop to the next: a–z 0 to 25, A–Z 26 to 51, the six symbols 52 to 57, the
// merged pieces 58 to 60. Inserting an entry shifts those after it, and the count must stay below
// 200, where the added tokens begin.
std::string neuTtsTokenizerJSON() {
    using namespace neuttsfiles;
    nlohmann::json vocab = nlohmann::json::object();
    int id = 0;
    for (char letter = 'a'; letter <= 'z'; ++letter) vocab[std::string(1, letter)] = id++;
    for (char letter = 'A'; letter <= 'Z'; ++letter) vocab[std::string(1, letter)] = id++;
    for (const char* symbol : {"\u0120", ".", ",", "'", "!", "?"}) vocab[symbol] = id++;
    for (const char* merged : {"oo", "\u0120m", "\u0120mo"}) vocab[merged] = id++;
    nlohmann::json added = nlohmann::json::array();
    const std::array<const char*, 4> markers{"<|TEXT_PROMPT_START|>", "<|TEXT_PROMPT_END|>",
                                             "<|SPEECH_GENERATION_START|>", "<|SPEECH_GENERATION_END|>"};
    for (std::size_t i = 0; i < markers.size(); ++i)
        added.push_back({{"id", 200 + static_cast<int>(i)}, {"content", markers[i]}, {"special", true}});
    for (std::size_t i = 0; i < emotionTokens.size(); ++i)
        added.push_back({{"id", 210 + static_cast<int>(i)}, {"content", emotionTokens[i]}, {"special", true}});
    added.push_back({{"id", neuTtsFirstSpeechId}, {"content", "<|speech_0|>"}, {"special", true}});
    const nlohmann::json root = {
        {"version", "1.0"},
        {"added_tokens", added},
        {"pre_tokenizer",
         {{"type", "Sequence"},
          {"pretokenizers",
           {{{"type", "Split"},
             {"pattern", {{"Regex", std::string(velomir::NeuTtsBpeTokenizer::defaultSplitPattern)}}},
             {"behavior", "Isolated"}},
            {{"type", "ByteLevel"}, {"add_prefix_space", false}}}}}},
        {"model", {{"type", "BPE"}, {"vocab", vocab}, {"merges", nlohmann::json::array({"o o", nlohmann::json::array({"\u0120", "m"}), "\u0120m o"})}}}};
    return root.dump(2);
}

std::string neuTtsSpeakerJSON(const std::string& speaker) {
    return nlohmann::json{{"codes", {1, 2, 3, 4}}, {"text", "I am " + speaker + "."}}.dump();
}

void writeNeuTtsBundles(const fs::path& repositoryFolder) {
    using namespace neuttsfiles;
    // Also creates the repository folder itself, so it comes before the writers.
    fs::create_directories(repositoryFolder / "samples");
    writePrefill(repositoryFolder / "LM-Prefill-T768-M2048-fp16.mlmodelc");
    writeDecode(repositoryFolder / "LM-Decode-M2048-fp16-stateful.mlmodelc");
    writeCodec(repositoryFolder / "NeuCodec-Decoder-fp16.mlmodelc");
    writeTextFile(repositoryFolder / "tokenizer.json", neuTtsTokenizerJSON());
    for (const char* speaker : speakers)
        writeTextFile(repositoryFolder / "samples" / (std::string(speaker) + ".json"), neuTtsSpeakerJSON(speaker));
}

}  // namespace mlbundle
