#pragma once
// The g2pW polyphone model's folder, tiny but with the real interface (ios17):
//   "input_ids", "attention_mask", "token_type_ids" int32 [1, 512], "target_position" int32 [1]
//   -> "logits" float32 [1, 2]: the row of a weight table picked by the id of the target token,
//      so 行 (and only 行) scores ㄏㄤˊ above ㄒㄧㄥˊ.
// Beside it vocab.txt ([PAD], [UNK], [CLS], [SEP], then 你 好 世 界 行 中 国, ids from 0) and
// POLYPHONIC_CHARS.txt (行's two readings, ㄒㄧㄥˊ first; sorted labels ㄏㄤˊ, ㄒㄧㄥˊ).
// Variants: float16 logits, or the output under another name.
#include <filesystem>
#include <string>
#include <vector>

namespace mlbundle {

struct G2pwBundle {
    bool halfLogits = false;
    std::string outputName = "logits";
};

// vocab.txt's tokens in id order, and the catalog's text.
const std::vector<std::string>& g2pwVocabulary();
std::string g2pwCatalogText();

// Writes `folder`/g2pw.mlmodelc, vocab.txt and POLYPHONIC_CHARS.txt.
void writeG2pwFolder(const std::filesystem::path& folder, const G2pwBundle& variant = {});

}  // namespace mlbundle
