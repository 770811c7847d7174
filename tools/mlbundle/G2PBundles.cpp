/*
 * Writes grapheme-to-phoneme models that copy their input instead of predicting. The encoders turn
 * each id into a one-hot row, and the decoders gather one of those rows per step as logits, so the
 * best token at a step is simply an input id. The English decoder finds its row from the position
 * ids, the multilingual one by counting steps from the start of the word. An endless decoder
 * gathers the same row at each step. The vocabulary file gives the English ids their letters and
 * sounds.
 */
#include "tools/mlbundle/G2PBundles.hpp"

#include "Velomir/ModelHub/SynthesisModelNames.hpp"
#include "tools/mlbundle/BundleBuilder.hpp"

#include <nlohmann/json.hpp>

namespace mlbundle {
namespace fs = std::filesystem;
namespace {

namespace g2p = velomir::ModelNames::G2P;
namespace multilingual = velomir::ModelNames::MultilingualG2P;

constexpr std::int64_t kG2PVocabularySize = 32;    // the special ids 0 to 3, a to z as 4 to 29, two unused
constexpr std::int64_t kByteVocabularySize = 259;  // pad, end, unused, the 256 bytes
constexpr std::int64_t kFirstLetterId = 4;
// Byte values follow the three special ids, so the blank, byte 32, has id 35.
constexpr std::int64_t kBlankByteId = ' ' + 3;
constexpr std::int64_t kByteEndId = 1;

// An input [1, flexible] of int32 ids, at least one long.
std::string idRow(BundleBuilder& b, const std::string& name, std::int64_t describedLength) {
    // The described length is only the default shape; the range below it admits lengths from 1
    // upwards, -1 standing for no upper limit.
    auto row = b.input(name, DataType::int32, {1, kFlexible}, {1, describedLength});
    b.rangeShapes(name, {{1, 1}, {1, -1}});
    return row;
}

std::string oneHot(BundleBuilder& b, const std::string& ids, std::int64_t size, const std::string& name) {
    // Adds the one-hot axis last: id 6 at width 32 becomes a row with 1 in column 6 and 0
    // elsewhere. The constants take their names from the result's name, which keeps them distinct
    // from others in the program.
    return b.op("one_hot",
                {{"indices", ids}, {"one_hot_vector_size", b.integer(name + "_size", size)},
                 {"axis", b.integer(name + "_axis", -1)}, {"on_value", b.real(name + "_on", 1.0)},
                 {"off_value", b.real(name + "_off", 0.0)}},
                {name, DataType::float32, {1, kFlexible, size}});
}

// Rows `positions` [1, T] of the hidden states [1, flexible, V]: [1, T, V].
std::string rowsAt(BundleBuilder& b, const std::string& hidden, const std::string& positions, std::int64_t size) {
    // batch_dims 1 pairs each batch row with its own positions and gives [1, T, V]; without it the
    // batch axis would appear twice, as [1, 1, T, V].
    return b.op("gather",
                {{"x", hidden}, {"indices", positions}, {"axis", b.integer("row_axis", 1)},
                 {"batch_dims", b.integer("batch_dims", 1)}},
                {"logits", DataType::float32, {1, kFlexible, size}});
}

// The same position at every step: `row` [1] (or a scalar) for each of the ids [1, T].
std::string everyStepAt(BundleBuilder& b, const std::string& ids, const std::string& row) {
    // Multiplying by zero gives a row of zeros as long as the ids, whatever T is at run time, and
    // the addition spreads one position over it: ids 9, 4, 7 with row 1 give 1, 1, 1. The result
    // names are fixed, so a program can call this once only.
    auto zeros = b.op("mul", {{"x", ids}, {"y", b.integer("zero", 0)}}, {"zero_steps", DataType::int32, {1, kFlexible}});
    return b.op("add", {{"x", zeros}, {"y", row}}, {"constant_rows", DataType::int32, {1, kFlexible}});
}

void writeG2PEncoder(const fs::path& bundle) {
    BundleBuilder b("main", "ios17");
    auto ids = idRow(b, "input_ids", 8);
    b.output(oneHot(b, ids, kG2PVocabularySize, "encoder_hidden_states"), {1, 8, kG2PVocabularySize});
    b.write(bundle);
}

// Writes the English decoder. The token ids and the causal mask are declared for the interface but
// do not affect the logits, which depend on the hidden states and, unless endless, on the values
// of the position ids.
void writeG2PDecoder(const fs::path& bundle, bool endless) {
    BundleBuilder b("main", "ios17");
    idRow(b, "decoder_input_ids", 1);
    auto hidden = b.input("encoder_hidden_states", DataType::float32, {1, kFlexible, kG2PVocabularySize},
                          {1, 8, kG2PVocabularySize});
    b.rangeShapes("encoder_hidden_states", {{1, 1}, {1, -1}, {kG2PVocabularySize, kG2PVocabularySize}});
    auto positions = idRow(b, "position_ids", 1);
    b.input("causal_mask", DataType::float32, {1, kFlexible, kFlexible}, {1, 1, 1});
    b.rangeShapes("causal_mask", {{1, 1}, {1, -1}, {1, -1}});
    // Position ids start at 2: position_ids[i] - 1 is the encoder row one step after row i.
    auto rows = endless ? everyStepAt(b, positions, b.integer("first_grapheme", 1))
                        : b.op("sub", {{"x", positions}, {"y", b.integer("one", 1)}}, {"next_rows", DataType::int32, {1, kFlexible}});
    // For encoder ids 1, 6, 4, 23, 2 (start, c, a, t, end), positions 2 to 5 gather rows 1 to 4,
    // so the best ids are 6, 4, 23 and then the end, 2. The endless decoder gathers row 1 each
    // time and repeats 6.
    b.output(rowsAt(b, hidden, rows, kG2PVocabularySize), {1, 1, kG2PVocabularySize});
    b.write(bundle);
}

void writeG2PVocabulary(const fs::path& file) {
    nlohmann::ordered_json graphemes = {{"<pad>", 0}, {"<s>", 1}, {"</s>", 2}, {"<unk>", 3}};
    nlohmann::ordered_json phonemes = {{"0", "<pad>"}, {"1", "<s>"}, {"2", "</s>"}, {"3", "<unk>"}};
    std::int64_t id = kFirstLetterId;
    // Ids are handed out in list order from 4: c is the third letter, so it gets 6 in one map and
    // key "6" with sound "k" in the other. Reordering the list changes the ids of both maps
    // together.
    for (const auto& [letter, phoneme] : g2pLetterPhonemes()) {
        graphemes[letter] = id;
        phonemes[std::to_string(id)] = phoneme;
        ++id;
    }
    const nlohmann::ordered_json vocabulary = {{"grapheme_to_id", graphemes}, {"id_to_phoneme", phonemes},
                                               {"bos_token_id", 1},          {"eos_token_id", 2},
                                               {"unk_token_id", 3},          {"pad_token_id", 0}};
    writeTextFile(file, vocabulary.dump(2) + "\n");
}

// The compiler's usage record, which the exported multilingual bundles carry and the Kokoro
// engine's completeness check looks for.
void writeCompilerAnalytics(const fs::path& bundle) {
    fs::create_directories(bundle / "analytics");
    writeTextFile(bundle / "analytics" / "coremldata.bin", "mlbundle");
}

void writeMultilingualEncoder(const fs::path& bundle) {
    BundleBuilder b("main", "ios17");
    auto ids = idRow(b, "input_ids", 8);
    auto mask = idRow(b, "attention_mask", 8);
    // A masked id becomes 0, the pad id, but keeps its place, so the row count does not depend on
    // the mask.
    auto attended = b.op("mul", {{"x", ids}, {"y", mask}}, {"attended_ids", DataType::int32, {1, kFlexible}});
    auto end = b.constant("end_id", DataType::int32, {1, 1}, {double(kByteEndId)});
    // The end id follows the whole input row, masked places included, so N ids give N + 1 hidden
    // rows: 8 give the 9 described below.
    auto ended = b.op("concat", {{"values", std::vector<std::string>{attended, end}}, {"axis", b.integer("id_axis", 1)}},
                      {"ended_ids", DataType::int32, {1, kFlexible}});
    b.output(oneHot(b, ended, kByteVocabularySize, "last_hidden_state"), {1, 9, kByteVocabularySize});
    b.write(bundle);
    writeCompilerAnalytics(bundle);
}

void writeMultilingualDecoder(const fs::path& bundle, bool endless) {
    BundleBuilder b("main", "ios17");
    auto steps = idRow(b, "decoder_input_ids", 1);
    auto hidden = b.input("encoder_hidden_states", DataType::float32, {1, kFlexible, kByteVocabularySize},
                          {1, 9, kByteVocabularySize});
    b.rangeShapes("encoder_hidden_states", {{1, 1}, {1, -1}, {kByteVocabularySize, kByteVocabularySize}});
    idRow(b, "encoder_attention_mask", 8);
    // The word begins after the prefix's first blank.
    auto blanks = b.op("gather", {{"x", hidden}, {"indices", b.integer("blank_id", kBlankByteId)}, {"axis", b.integer("id_axis", 2)}},
                       {"blank_rows", DataType::float32, {1, kFlexible}});
    // The scalar index above removed the id axis, leaving a 1 where the input has a blank and 0
    // elsewhere. The result has shape [1], which the additions below can spread over all steps.
    auto blank = b.op("reduce_argmax", {{"x", blanks}, {"axis", b.integer("row_axis_of_blanks", 1)}, {"keep_dims", b.flag("keep", false)}},
                      {"blank_row", DataType::int32, {1}});
    auto wordStart = b.op("add", {{"x", blank}, {"y", b.integer("after_blank", 1)}}, {"word_start", DataType::int32, {1}});
    std::string rows;
    if (endless) {
        rows = everyStepAt(b, steps, wordStart);
    } else {
        // Only the length of the decoder's ids matters here; their values are multiplied away.
        auto ones = everyStepAt(b, steps, b.integer("one", 1));
        // The exclusive sum starts at 0, turning 1, 1, 1 into 0, 1, 2. With the blank at row 6 the
        // word starts at row 7, and the steps gather rows 7, 8, 9; an inclusive sum would skip the
        // first byte.
        auto counted = b.op("cumsum", {{"x", ones}, {"axis", b.integer("step_axis", 1)}, {"exclusive", b.flag("exclusive", true)}},
                            {"step_numbers", DataType::int32, {1, kFlexible}});
        rows = b.op("add", {{"x", counted}, {"y", wordStart}}, {"word_rows", DataType::int32, {1, kFlexible}});
    }
    b.output(rowsAt(b, hidden, rows, kByteVocabularySize), {1, 1, kByteVocabularySize});
    b.write(bundle);
    writeCompilerAnalytics(bundle);
}

}  // namespace

const std::vector<std::pair<std::string, std::string>>& g2pLetterPhonemes() {
    // Each letter has one id of its own even where sounds coincide, as with c, k and q, and x
    // stands for two symbols under a single id.
    static const std::vector<std::pair<std::string, std::string>> letters = {
        {"a", "æ"}, {"b", "b"}, {"c", "k"}, {"d", "d"}, {"e", "ɛ"}, {"f", "f"}, {"g", "ɡ"}, {"h", "h"}, {"i", "ɪ"},
        {"j", "ʤ"}, {"k", "k"}, {"l", "l"}, {"m", "m"}, {"n", "n"}, {"o", "ɑ"}, {"p", "p"}, {"q", "k"}, {"r", "ɹ"},
        {"s", "s"}, {"t", "t"}, {"u", "ʌ"}, {"v", "v"}, {"w", "w"}, {"x", "ks"}, {"y", "j"}, {"z", "z"},
    };
    return letters;
}

void writeG2PBundles(const fs::path& repositoryFolder) {
    writeG2PEncoder(repositoryFolder / g2p::encoderFile);
    writeG2PDecoder(repositoryFolder / g2p::decoderFile, false);
    // The endless decoder keeps the ordinary file name and differs only by folder, so it can take
    // the regular one's place without renaming.
    writeG2PDecoder(repositoryFolder / "endless" / g2p::decoderFile, true);
    writeG2PVocabulary(repositoryFolder / g2p::vocabularyFile);
}

void writeMultilingualG2PBundles(const fs::path& repositoryFolder) {
    writeMultilingualEncoder(repositoryFolder / multilingual::encoderFile);
    writeMultilingualDecoder(repositoryFolder / multilingual::decoderFile, false);
    writeMultilingualDecoder(repositoryFolder / "endless" / multilingual::decoderFile, true);
}

}  // namespace mlbundle
