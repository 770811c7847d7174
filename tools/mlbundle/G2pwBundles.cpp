/*
 * Writes a polyphone model that is a table lookup: it gathers the token id at the target position,
 * then that id's row of label scores. g2pwVocabulary() supplies the table's row numbers as well as
 * the lines of vocab.txt, so the model and its tokenizer file cannot drift apart. The attention
 * mask and token types are declared but do not affect the scores.
 */
#include "tools/mlbundle/G2pwBundles.hpp"

#include "tools/mlbundle/BundleBuilder.hpp"

#include <algorithm>
#include <cstdint>

namespace mlbundle {

namespace {

constexpr std::int64_t kLength = 512;
// The catalog's labels in scalar order: ㄏㄤˊ, ㄒㄧㄥˊ.
constexpr std::int64_t kLabels = 2;

}  // namespace

const std::vector<std::string>& g2pwVocabulary() {
    static const std::vector<std::string> tokens = {"[PAD]", "[UNK]", "[CLS]", "[SEP]", "你", "好",
                                                    "世",    "界",    "行",    "中",    "国"};
    return tokens;
}

std::string g2pwCatalogText() { return "# polyphones\n行\tㄒㄧㄥˊ\n行\tㄏㄤˊ\n"; }

void writeG2pwFolder(const std::filesystem::path& folder, const G2pwBundle& variant) {
    const auto& tokens = g2pwVocabulary();
    const auto vocabularySize = std::int64_t(tokens.size());
    BundleBuilder b("main", "ios17");
    auto ids = b.input("input_ids", DataType::int32, {1, kLength});
    b.input("attention_mask", DataType::int32, {1, kLength});
    b.input("token_type_ids", DataType::int32, {1, kLength});
    auto target = b.input("target_position", DataType::int32, {1});
    // Picks the id at the target position. The result is [1, 1] and is flattened to [1] so that
    // the table lookup gives [1, 2] instead of a third axis.
    auto token = b.op("gather", {{"x", ids}, {"indices", target}, {"axis", b.integer("position_axis", 1)}},
                      {"target_token", DataType::int32, {1, 1}});
    auto id = b.op("reshape", {{"x", token}, {"shape", b.integers("id_shape", {1})}}, {"target_id", DataType::int32, {1}});
    std::vector<float> table(std::size_t(vocabularySize * kLabels), 0.0f);
    // 行 is token 8, so its scores are elements 16 and 17 of the table. The other rows stay zero
    // and prefer neither label. The character must be in the vocabulary, or the row would lie past
    // the table's end.
    const auto row = std::size_t(std::find(tokens.begin(), tokens.end(), "行") - tokens.begin());
    table[row * kLabels + 0] = 3.0f;  // ㄏㄤˊ
    table[row * kLabels + 1] = 1.0f;  // ㄒㄧㄥˊ
    auto weights = b.weight("label_scores", DataType::float32, {vocabularySize, kLabels}, table);
    // The public name belongs to the last operation. With half logits that is the cast, so the
    // lookup takes an inner name to keep the two results apart.
    const std::string scoresName = variant.halfLogits ? "scores32" : variant.outputName;
    auto scores = b.op("gather", {{"x", weights}, {"indices", id}, {"axis", b.integer("row_axis", 0)}},
                       {scoresName, DataType::float32, {1, kLabels}});
    if (variant.halfLogits)
        scores = b.op("cast", {{"x", scores}, {"dtype", b.text("half", "fp16")}},
                      {variant.outputName, DataType::float16, {1, kLabels}});
    b.output(scores);
    b.write(folder / "g2pw.mlmodelc");
    std::string vocabulary;
    // One token a line, so a token's line number, counted from zero, is its id.
    for (const auto& piece : tokens) vocabulary += piece + "\n";
    writeTextFile(folder / "vocab.txt", vocabulary);
    writeTextFile(folder / "POLYPHONIC_CHARS.txt", g2pwCatalogText());
}

}  // namespace mlbundle
