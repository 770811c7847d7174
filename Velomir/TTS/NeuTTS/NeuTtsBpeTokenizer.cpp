/*
 * Turns tokenizer.json into a vocabulary, merge ranks, added tokens and a compiled split
 * expression, then encodes text with them. The path constructor and fromJSON both end in read,
 * which sets the regex and BPE pointers only in its last steps, so encode depends on a read that
 * ran to its end. Malformed single entries are skipped, while a missing table or a split
 * expression that does not compile fails the whole read.
 */
#include "Velomir/TTS/NeuTTS/NeuTtsBpeTokenizer.hpp"

#include "Velomir/Foundation/TokenizerFile.hpp"
#include "Platform/NaturalLanguage/Regex.hpp"
#include "Velomir/Foundation/JsonInteger.hpp"
#include "Velomir/Foundation/VocabularyJson.hpp"

#include <nlohmann/json.hpp>

namespace velomir {

namespace {

using Json = nlohmann::json;

// The expression of a "Split" pre-tokenizer whose pattern holds a string "Regex".
std::optional<std::string> splitRegexPatternOf(const Json& object) {
    if (!object.is_object()) return std::nullopt;
    const auto type = object.find("type");
    const auto pattern = object.find("pattern");
    // Comparing the JSON value itself with "Split" needs no type check first: a "type" that is a
    // number or an object is merely unequal, where extracting a string from it would throw.
    if (type == object.end() || *type != "Split" || pattern == object.end() || !pattern->is_object())
        return std::nullopt;
    const auto regex = pattern->find("Regex");
    if (regex == pattern->end() || !regex->is_string()) return std::nullopt;
    return regex->get<std::string>();
}

// An empty result at any step is no error; read then falls back to the default expression. The
// pre-tokenizer's own pattern wins over its list, and in the list the first usable entry wins.
std::optional<std::string> splitPatternOf(const Json& root) {
    const auto pre = root.find("pre_tokenizer");
    if (pre == root.end() || !pre->is_object()) return std::nullopt;
    if (auto pattern = splitRegexPatternOf(*pre)) return pattern;
    const auto list = pre->find("pretokenizers");
    if (list == pre->end() || !list->is_array()) return std::nullopt;
    for (const auto& entry : *list)
        if (auto pattern = splitRegexPatternOf(entry)) return pattern;
    return std::nullopt;
}

}  // namespace

NeuTtsBpeTokenizer::TokenizerError::TokenizerError(std::string detail)
    : std::runtime_error("Malformed tokenizer.json: " + detail), detail_(std::move(detail)) {}

NeuTtsBpeTokenizer::TokenizerError NeuTtsBpeTokenizer::TokenizerError::malformedTokenizerJson(
    const std::string& detail) {
    return TokenizerError(detail);
}

NeuTtsBpeTokenizer::NeuTtsBpeTokenizer(const std::filesystem::path& url) { read(tokenizerFileText(url)); }

NeuTtsBpeTokenizer NeuTtsBpeTokenizer::fromJSON(std::string_view json) {
    NeuTtsBpeTokenizer tokenizer;
    tokenizer.read(json);
    return tokenizer;
}

// The checks keep the order the header promises, so a file lacking both tables reports the
// vocabulary. The tables are built in locals and moved into the shared core at the end.
void NeuTtsBpeTokenizer::read(std::string_view text) {
    const Json root = Json::parse(text);
    if (!root.is_object()) throw TokenizerError::malformedTokenizerJson("root is not an object");
    const auto model = root.find("model");
    if (model == root.end() || !model->is_object() || !model->contains("vocab") || !(*model)["vocab"].is_object())
        throw TokenizerError::malformedTokenizerJson("missing model.vocab");
    std::unordered_map<std::string, int> vocab;
    // A vocabulary entry with an unusable id is dropped rather than refused, as "bad": "x" is in
    // the tests.
    for (auto& [token, id] : idsByPieceOf((*model)["vocab"], BadIds::skip)) vocab[std::move(token)] = id;
    const auto merges = model->find("merges");
    if (merges == model->end() || !merges->is_array())
        throw TokenizerError::malformedTokenizerJson("missing model.merges");
    std::unordered_map<std::string, std::size_t> mergeRank;
    for (std::size_t rank = 0; rank < merges->size(); ++rank) {
        const Json& merge = (*merges)[rank];
        if (merge.is_string())
            mergeRank[merge.get<std::string>()] = rank;
        else if (merge.is_array() && merge.size() == 2 && merge[0].is_string() && merge[1].is_string())
            mergeRank[merge[0].get<std::string>() + " " + merge[1].get<std::string>()] = rank;
    }
    if (const auto added = root.find("added_tokens"); added != root.end() && added->is_array())
        for (const auto& entry : *added) {
            if (!entry.is_object()) continue;
            const auto content = entry.find("content");
            const auto id = entry.find("id");
            if (content == entry.end() || !content->is_string() || id == entry.end()) continue;
            // An id that does not read as an integer leaves the token out, so a lookup by name
            // finds nothing instead of a wrong number.
            if (const auto number = jsonInt(*id)) addedTokens_[content->get<std::string>()] = *number;
        }
    splitPattern_ = splitPatternOf(root).value_or(std::string(defaultSplitPattern));
    // Compiling here makes a bad expression fail the load rather than the first encoding.
    auto regex = naturallanguage::Regex::compile(splitPattern_);
    if (!regex) throw TokenizerError::malformedTokenizerJson("split pattern does not compile");
    // The header only forward-declares Regex. The shared pointer is made here, where the type is
    // complete, and carries its own deleter, so users of the header can copy and destroy a
    // tokenizer.
    splitRegex_ = std::make_shared<const naturallanguage::Regex>(std::move(*regex));
    bpe_ = std::make_shared<const ByteLevelBpe>(std::move(vocab), std::move(mergeRank));
}

std::vector<int> NeuTtsBpeTokenizer::encode(std::string_view text) const {
    const auto matches = splitRegex_->allMatchesWithinTimeLimit(text, splitTimeLimit);
    // No result means the search ran out of time, which differs from an empty list of matches:
    // empty text simply yields no ids.
    if (!matches) throw TokenizerError::malformedTokenizerJson("split pattern exceeded its match time limit");
    std::vector<int> ids;
    // Group 0 is the whole match, and the ids are appended in text order. Text that no match
    // covers is dropped without an id, which a custom expression can cause.
    for (const auto& match : *matches) bpe_->encodePiece(match.group(text, 0), ids);
    return ids;
}

}  // namespace velomir
