/*
 * Loads a byte-pair tokenizer from its JSON file and encodes words with it. Loading checks the
 * document from the root inwards and stops at the first part that does not hold, then hands the
 * normalized tables to the constructor, which derives the pair ranks. Encoding normalizes the
 * word, splits it into symbols, merges them by those ranks and looks up an id for each symbol
 * left. The tables do not change after construction, so encoding only reads them.
 */
#include "Velomir/Foundation/BpeTokenizer.hpp"

#include "Velomir/Foundation/BpeMerge.hpp"
#include "Velomir/Foundation/JsonInteger.hpp"
#include "Velomir/Foundation/VocabularyJson.hpp"

#include "Velomir/Foundation/TokenizerFile.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <system_error>

namespace velomir {
namespace fs = std::filesystem;
using nlohmann::json;

BpeTokenizer::Error::Error(Case errorCase, std::string description, std::string payload)
    : std::runtime_error(std::move(description)), case_(errorCase), payload_(std::move(payload)) {}

BpeTokenizer::Error BpeTokenizer::Error::fileNotFound(const fs::path& file) {
    return {Case::fileNotFound, "tokenizer.json not found at " + file.string(), file.string()};
}
BpeTokenizer::Error BpeTokenizer::Error::invalidJSON(std::string text) {
    return {Case::invalidJSON, "Invalid JSON: " + text, text};
}
BpeTokenizer::Error BpeTokenizer::Error::missingField(std::string field) {
    return {Case::missingField, "Missing required field: " + field, field};
}
BpeTokenizer::Error BpeTokenizer::Error::unsupportedTokenizerType(std::string type) {
    return {Case::unsupportedTokenizerType, "Unsupported tokenizer type: " + type + ". Only 'BPE' is supported.", type};
}

namespace {

// The length in front keeps pairs with the same joined text apart: ("ab", "c") gives "2:abc" and
// ("a", "bc") gives "1:abc".
std::string pairKey(std::string_view left, std::string_view right) {
    std::string key = std::to_string(left.size());
    key += ':';
    key += left;
    key += right;
    return key;
}

// "left right": split at the first blank after a non-empty left part; leading blanks skipped.
std::optional<std::pair<std::string, std::string>> mergePair(std::string_view entry) {
    const auto start = entry.find_first_not_of(' ');
    if (start == std::string_view::npos) return std::nullopt;
    entry.remove_prefix(start);
    const auto blank = entry.find(' ');
    // An entry without a blank, or with nothing after it, is no pair. Later blanks stay in the
    // right part: "x y z" becomes "x" and "y z".
    if (blank == std::string_view::npos || blank + 1 >= entry.size()) return std::nullopt;
    return std::pair{unicode::normalizedNFC(entry.substr(0, blank)), unicode::normalizedNFC(entry.substr(blank + 1))};
}

}  // namespace

BpeTokenizer::BpeTokenizer(std::unordered_map<std::string, int> vocab,
                           std::vector<std::pair<std::string, std::string>> merges,
                           std::unordered_map<std::string, int> addedTokens)
    : vocab_(std::move(vocab)), merges_(std::move(merges)), addedTokens_(std::move(addedTokens)) {
    // Reads the member, since the parameter has been moved from. try_emplace leaves an existing
    // entry alone, so a pair listed twice keeps its first and lowest rank.
    for (std::size_t rank = 0; rank < merges_.size(); ++rank)
        ranks_.try_emplace(pairKey(merges_[rank].first, merges_[rank].second), rank);
}

std::shared_ptr<const BpeTokenizer> BpeTokenizer::load(const fs::path& folder) {
    const fs::path file = folder / fileName;
    std::error_code error;
    // With the error code argument the check does not throw on a file system error; a path that
    // cannot be examined is reported as not found.
    if (!fs::exists(file, error)) throw Error::fileNotFound(file);
    const json root = json::parse(tokenizerFileText(file));
    if (!root.is_object()) throw Error::invalidJSON("Root is not a dictionary");
    const auto model = root.find("model");
    if (model == root.end() || !model->is_object()) throw Error::missingField("model");
    const auto type = model->find("type");
    if (type == model->end() || !type->is_string()) throw Error::missingField("model.type");
    if (type->get<std::string>() != "BPE") throw Error::unsupportedTokenizerType(type->get<std::string>());

    const auto vocabEntry = model->find("vocab");
    if (vocabEntry == model->end() || !vocabEntry->is_object()) throw Error::missingField("model.vocab");
    std::unordered_map<std::string, int> vocab;
    try {
        for (const auto& [piece, id] : idsByPieceOf(*vocabEntry, BadIds::refuse))
            vocab[unicode::normalizedNFC(piece)] = id;
    } catch (const VocabularyFileError&) {
        // A refused id is reported as a fault of the whole field, so callers see the same error as
        // for a missing vocabulary.
        throw Error::missingField("model.vocab");
    }

    const auto mergesEntry = model->find("merges");
    if (mergesEntry == model->end() || !mergesEntry->is_array()) throw Error::missingField("model.merges");
    std::vector<std::pair<std::string, std::string>> merges;
    for (const auto& entry : *mergesEntry) {
        // An entry that is not a string fails the load, while a string without two parts is only
        // skipped. Ranks are positions among the kept pairs, so skipping leaves their relative
        // order as it was.
        if (!entry.is_string()) throw Error::missingField("model.merges");
        if (auto pair = mergePair(entry.get_ref<const std::string&>())) merges.push_back(std::move(*pair));
    }

    std::unordered_map<std::string, int> addedTokens;
    if (const auto added = root.find("added_tokens"); added != root.end() && added->is_array())
        for (const auto& token : *added) {
            // Added tokens are optional, so a malformed one is passed over instead of failing the
            // load. When two have the same normalized content, the later id replaces the earlier.
            if (!token.is_object()) continue;
            const auto content = token.find("content");
            const auto id = token.find("id");
            if (content == token.end() || !content->is_string() || id == token.end()) continue;
            if (const auto value = jsonInt(*id))
                addedTokens[unicode::normalizedNFC(content->get<std::string>())] = *value;
        }
    return std::make_shared<const BpeTokenizer>(std::move(vocab), std::move(merges), std::move(addedTokens));
}

int BpeTokenizer::idOf(const std::string& symbol) const {
    // The symbol itself is looked for in both tables before "<unk>" is tried in either, so an
    // added "<unk>" cannot hide a piece of the vocabulary.
    for (const auto* table : {&addedTokens_, &vocab_})
        if (auto found = table->find(symbol); found != table->end()) return found->second;
    for (const auto* table : {&addedTokens_, &vocab_})
        if (auto found = table->find("<unk>"); found != table->end()) return found->second;
    return 0;
}

std::vector<int> BpeTokenizer::encodeWord(std::string_view word, bool addPrefix) const {
    // Blanks are replaced after NFKC, which turns some other space characters, such as the
    // no-break space, into plain blanks; these become word marks too.
    std::string text = unicode::replacingOccurrences(unicode::normalizedNFKC(unicode::lowercased(word)), " ",
                                                     wordStartMark);
    if (addPrefix) text.insert(0, wordStartMark);
    std::vector<std::string> symbols = unicode::characters(text);

    mergeByRank(symbols, [this](std::string_view left, std::string_view right) -> std::optional<std::size_t> {
        const auto rank = ranks_.find(pairKey(left, right));
        if (rank == ranks_.end()) return std::nullopt;
        return rank->second;
    });

    std::vector<int> ids;
    ids.reserve(symbols.size());
    // Joining two normalized strings can give one that is not normalized, so each symbol is
    // brought to NFC again to match the table keys.
    for (const auto& symbol : symbols) ids.push_back(idOf(unicode::normalizedNFC(symbol)));
    return ids;
}

}  // namespace velomir
