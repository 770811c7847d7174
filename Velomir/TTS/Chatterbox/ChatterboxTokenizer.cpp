/*
 * Turns tokenizer JSON into lookup tables and uses them to turn text into ids. Reading fills the
 * vocabulary, merge ranks, added tokens and split pattern, and validate then checks the stored ids
 * against a table size. Encoding prepares one string, cuts it at the added tokens, splits the
 * remaining runs with the pattern and sends each piece to bpe. Those methods are const and only
 * read the tables. Punctuation clean-up stands apart: it needs no tokenizer, and encode does not
 * call it.
 */
#include "Velomir/TTS/Chatterbox/ChatterboxTokenizer.hpp"

#include "Velomir/Foundation/TokenizerFile.hpp"
#include "Platform/NaturalLanguage/Regex.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/Foundation/BpeMerge.hpp"
#include "Velomir/Foundation/JsonInteger.hpp"
#include "Velomir/Foundation/VocabularyJson.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxError.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxPunctuation.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

namespace velomir {

namespace {

using Json = nlohmann::json;

// Applied from top to bottom, so a rule sees what earlier ones wrote: "time : now" becomes "time ,
// now" by the colon rule, then "time, now" by the blank-comma rule. With the blank-comma rule
// moved to the top, that blank would stay.
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> punctuationReplacements{{
    {"...", ", "},
    {"\u2026", ", "},
    {":", ","},
    {" - ", ", "},
    {";", ", "},
    {"\u2014", "-"},
    {"\u2013", "-"},
    {" ,", ","},
    {"\u201C", "\""},
    {"\u201D", "\""},
    {"\u2018", "'"},
    {"\u2019", "'"},
}};

// Comma and hyphen count as enders too, so "wait..." turned into "wait," gets no period after it.
constexpr std::array<std::string_view, 10> sentenceEnders{".",      "!",      "?",      "-",      ",",
                                                          "\u3001", "\uFF0C", "\u3002", "\uFF1F", "\uFF01"};

std::string rangeText(std::int64_t size) { return "outside 0..<" + std::to_string(size); }

}  // namespace

std::string ChatterboxTokenizer::normalizePunctuation(std::string_view input) {
    return cleanChatterboxPunctuation(input, {punctuationReplacements, sentenceEnders, "."});
}

ChatterboxTokenizer::ChatterboxTokenizer(const std::filesystem::path& url) { read(tokenizerFileText(url)); }

ChatterboxTokenizer ChatterboxTokenizer::fromJSON(std::string_view json) {
    ChatterboxTokenizer tokenizer;
    tokenizer.read(json);
    return tokenizer;
}

void ChatterboxTokenizer::read(std::string_view text) {
    const Json root = Json::parse(text);
    const auto missing = [] { return ChatterboxError::malformedAsset("tokenizer json missing model.vocab"); };
    if (!root.is_object() || root.empty()) throw missing();
    const auto model = root.find("model");
    if (model == root.end() || !model->is_object() || model->empty()) throw missing();
    const auto vocab = model->find("vocab");
    if (vocab == model->end() || !vocab->is_object()) throw missing();
    try {
        for (auto& [token, id] : idsByPieceOf(*vocab, BadIds::refuse)) vocab_[std::move(token)] = id;
    } catch (const VocabularyFileError& error) {
        throw ChatterboxError::malformedAsset("tokenizer json: non-integer id for vocab entry '" + error.entry() + "'");
    }
    // Merges are optional: without an array here, every code point of a word stays a symbol of its
    // own.
    if (const auto merges = model->find("merges"); merges != model->end() && merges->is_array()) {
        // The rank is the position in the array, and an entry of another shape is passed over but
        // still uses up its number. Both accepted spellings, "t o" and ["t","o"], store the key "t
        // o". A pair listed twice keeps the later rank.
        for (std::size_t rank = 0; rank < merges->size(); ++rank) {
            const Json& merge = (*merges)[rank];
            if (merge.is_string()) {
                mergeRank_[merge.get<std::string>()] = rank;
            } else if (merge.is_array() && merge.size() == 2 && merge[0].is_string() && merge[1].is_string()) {
                mergeRank_[merge[0].get<std::string>() + " " + merge[1].get<std::string>()] = rank;
            }
        }
    }
    if (const auto added = root.find("added_tokens"); added != root.end() && added->is_array()) {
        // A single entry that is no object makes the whole list be ignored, while an object with a
        // missing or wrong field is an error.
        const bool allObjects =
            std::all_of(added->begin(), added->end(), [](const Json& entry) { return entry.is_object(); });
        if (allObjects)
            for (const auto& entry : *added) {
                const auto content = entry.find("content");
                const auto id = entry.find("id");
                const auto number = id == entry.end() ? std::nullopt : jsonInt(*id);
                if (entry.empty() || content == entry.end() || !content->is_string() || !number)
                    throw ChatterboxError::malformedAsset("tokenizer json: malformed added_tokens entry");
                const auto contentText = content->get<std::string>();
                addedTokens_.push_back({contentText, *number, unicode::characterCount(contentText)});
            }
    }
    // segments depends on this order: with "[ab]c" ahead of "[ab]", the text "[ab]c" gives the
    // longer token.
    sortLongestFirst(addedTokens_);
    // Without an "[UNK]" entry the member's default of 1 stays in force, and validate checks that
    // id as well.
    if (const auto unk = vocab_.find("[UNK]"); unk != vocab_.end()) unkId_ = unk->second;
    // White space belongs to neither alternative, so it drops out between matches; "tous." gives
    // "tous" and ".".
    auto regex = naturallanguage::Regex::compile("[\\w]+|[^\\w\\s]+");
    splitRegex_ = std::make_shared<const naturallanguage::Regex>(std::move(*regex));
}

void ChatterboxTokenizer::validate(std::int64_t vocabularySize) const {
    const auto outside = [&](int id) { return id < 0 || id >= vocabularySize; };
    // The map is ordered by token, so when several ids are bad the error names the first such
    // token in that order.
    for (const auto& [token, id] : vocab_)
        if (outside(id))
            throw ChatterboxError::malformedAsset("tokenizer vocab id " + std::to_string(id) + " for '" + token + "' " +
                                                  rangeText(vocabularySize));
    for (const auto& token : addedTokens_)
        if (outside(token.id))
            throw ChatterboxError::malformedAsset("tokenizer added-token id " + std::to_string(token.id) + " for '" +
                                                  token.content + "' " + rangeText(vocabularySize));
    if (outside(unkId_))
        throw ChatterboxError::malformedAsset("tokenizer [UNK] id " + std::to_string(unkId_) + " out of range");
}

std::vector<int> ChatterboxTokenizer::encode(std::string_view text, std::string_view language) const {
    // Lower-casing comes before "[SPACE]" is written, or the marker would lose its capitals.
    // Decomposition also comes first, so a no-break space, which NFKD turns into a plain blank,
    // becomes "[SPACE]" too.
    std::string prepared =
        "[" + unicode::lowercased(language) + "]" + unicode::normalizedNFKD(unicode::lowercased(text));
    prepared = replacingAllOccurrences(std::move(prepared), " ", "[SPACE]");
    std::vector<int> ids;
    for (const auto& segment : segments(prepared)) {
        if (const auto* added = std::get_if<Added>(&segment)) {
            ids.push_back(added->id);
            continue;
        }
        const auto& run = std::get<Text>(segment).run;
        for (const auto& match : splitRegex_->allMatches(run)) {
            // The match range is used as byte offsets into the run.
            const auto word = bpe(std::string_view(run).substr(match.range.start, match.range.end - match.range.start));
            ids.insert(ids.end(), word.begin(), word.end());
        }
    }
    return ids;
}

std::vector<ChatterboxTokenizer::Segment> ChatterboxTokenizer::segments(std::string_view text) const {
    return splitAtAddedTokens(text, addedTokens_, "[");
}

// Starts with one symbol per code point, joins neighbours that have a merge rank, then looks up
// what is left. With "t o" as the only fitting merge, "tous" ends as "to", "u", "s" and gives
// three ids.
std::vector<int> ChatterboxTokenizer::bpe(std::string_view word) const {
    std::vector<std::string> symbols;
    for (const char32_t scalar : unicode::codePoints(word)) {
        symbols.emplace_back();
        unicode::appendUTF8(symbols.back(), scalar);
    }
    std::string key;
    mergeByRank(symbols, [&](std::string_view left, std::string_view right) -> std::optional<std::size_t> {
        // The key must have the form read stored, left and right with one blank between. The
        // string lives outside the lambda so its storage is reused from pair to pair.
        key.assign(left);
        key += ' ';
        key += right;
        const auto rank = mergeRank_.find(key);
        if (rank == mergeRank_.end()) return std::nullopt;
        return rank->second;
    });
    std::vector<int> ids;
    ids.reserve(symbols.size());
    for (const auto& symbol : symbols) {
        const auto found = vocab_.find(symbol);
        // A symbol missing from the vocabulary still yields an id, so the result has one id per
        // final symbol.
        ids.push_back(found == vocab_.end() ? unkId_ : found->second);
    }
    return ids;
}

}  // namespace velomir
