/*
 * Turns text into token ids in two separate steps: `normalizePunctuation` cleans it, and `encode`
 * tokenizes whatever it is given without cleaning it first. The constructor loads the vocabulary,
 * the merges and the added tokens, in that order, so with several bad files the earliest one is
 * reported. `validate` is a separate call that compares the loaded ids with the size of an
 * embedding table. After construction the methods only read the members.
 */
#include "Velomir/TTS/Chatterbox/ChatterboxNanoTokenizer.hpp"

#include "Platform/NaturalLanguage/Regex.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/Foundation/TokenizerFile.hpp"
#include "Velomir/Foundation/VocabularyFile.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxError.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxPunctuation.hpp"

#include <array>

namespace velomir {

namespace {

namespace fs = std::filesystem;

// Applied from top to bottom over the whole text. The " ," entry must follow those that produce
// commas: "a : b" becomes "a , b" and then "a, b".
constexpr std::array<std::pair<std::string_view, std::string_view>, 9> nanoPunctuationReplacements{{
    {"\u2026", ", "},
    {":", ","},
    {"\u2014", "-"},
    {"\u2013", "-"},
    {" ,", ","},
    {"\u201C", "\""},
    {"\u201D", "\""},
    {"\u2018", "'"},
    {"\u2019", "'"},
}};

constexpr std::array<std::string_view, 5> nanoSentenceEnders{".", "!", "?", "-", ","};

// The members of a JSON object file of integer ids, in key order.
std::vector<std::pair<std::string, int>> readIdObject(const fs::path& url) {
    const std::string file = url.filename().string();
    try {
        return idsByPiece(readVocabularyText(url, maximumTokenizerFileBytes), BadIds::refuse);
    } catch (const VocabularyFileError& error) {
        // Broken JSON passes through unchanged; the other reasons are turned into malformedAsset
        // with the file's name in front.
        if (error.reason() == VocabularyFileError::Reason::notJSON) throw;
        if (error.reason() == VocabularyFileError::Reason::wrongShape)
            throw ChatterboxError::malformedAsset(file + ": not an object");
        throw ChatterboxError::malformedAsset(file + ": non-integer id for '" + error.entry() + "'");
    }
}

// Begins with the quote mark that closes the symbol's name in the messages of `validate`.
std::string outsideRange(std::int64_t size) { return "' outside 0..<" + std::to_string(size); }

}  // namespace

std::string ChatterboxNanoTokenizer::normalizePunctuation(std::string_view text) {
    return cleanChatterboxPunctuation(text, {nanoPunctuationReplacements, nanoSentenceEnders, ""});
}

std::unordered_map<std::string, std::size_t> ChatterboxNanoTokenizer::mergeRanksOf(std::string_view text) {
    std::unordered_map<std::string, std::size_t> ranks;
    std::size_t rank = 0;
    std::size_t start = 0;
    // The rank advances for a repeated line too, so the lines a, b, a give b rank 1 and a rank 2,
    // and rank 0 stays unused.
    const auto take = [&](std::string_view line) {
        if (line.empty() || line.front() == '#') return;
        ranks[std::string(line)] = rank++;
    };
    for (std::size_t at = 0; at < text.size(); ++at) {
        // A line feed right after a carriage return stays inside the line; `at > 0` keeps the look
        // back within the text.
        if (text[at] != '\n' || (at > 0 && text[at - 1] == '\r')) continue;
        take(text.substr(start, at - start));
        start = at + 1;
    }
    // Takes a last line without a line feed; after a final line feed the rest is empty and is
    // dropped.
    take(text.substr(start));
    return ranks;
}

ChatterboxNanoTokenizer::ChatterboxNanoTokenizer(const fs::path& vocabURL, const fs::path& mergesURL,
                                                 const fs::path& addedTokensURL) {
    auto members = readIdObject(vocabURL);
    std::unordered_map<std::string, int> vocab(members.begin(), members.end());
    auto mergeRank = mergeRanksOf(tokenizerFileText(mergesURL));
    // The length is counted in characters, not bytes, for the longest-first sort that the cutting
    // in `segments` relies on.
    for (auto& [content, id] : readIdObject(addedTokensURL))
        addedTokens_.push_back({content, id, unicode::characterCount(content)});
    sortLongestFirst(addedTokens_);
    auto regex = naturallanguage::Regex::compile(splitPattern);
    if (!regex) throw ChatterboxError::malformedAsset("tokenizer split pattern does not compile");
    splitRegex_ = std::make_shared<const naturallanguage::Regex>(std::move(*regex));
    bpe_ = std::make_shared<const ByteLevelBpe>(std::move(vocab), std::move(mergeRank));
}

// An id equal to `vocabularySize` is refused, since rows count from 0. The vocabulary is an
// unordered map, so which of several bad ids is named is not fixed.
void ChatterboxNanoTokenizer::validate(std::int64_t vocabularySize) const {
    const auto outside = [&](int id) { return id < 0 || id >= vocabularySize; };
    for (const auto& [symbol, id] : vocab())
        if (outside(id))
            throw ChatterboxError::malformedAsset("vocab id " + std::to_string(id) + " for '" + symbol +
                                                  outsideRange(vocabularySize));
    for (const auto& token : addedTokens_)
        if (outside(token.id))
            throw ChatterboxError::malformedAsset("added-token id " + std::to_string(token.id) + " for '" +
                                                  token.content + outsideRange(vocabularySize));
}

std::vector<ChatterboxNanoTokenizer::Segment> ChatterboxNanoTokenizer::segments(std::string_view text) const {
    return splitAtAddedTokens(text, addedTokens_);
}

std::vector<int> ChatterboxNanoTokenizer::encode(std::string_view text) const {
    std::vector<int> ids;
    for (const auto& segment : segments(text)) {
        if (const auto* added = std::get_if<ChatterboxSegments::Added>(&segment)) {
            ids.push_back(added->id);
            continue;
        }
        const std::string_view run = std::get<ChatterboxSegments::Text>(segment).run;
        // The pattern's alternatives cover letters, digits, white space and everything else, so no
        // part of the run is skipped. A single blank before a word stays with that word's piece.
        for (const auto& match : splitRegex_->allMatches(run))
            bpe_->encodePiece(run.substr(match.range.start, match.range.end - match.range.start), ids);
    }
    return ids;
}

}  // namespace velomir
