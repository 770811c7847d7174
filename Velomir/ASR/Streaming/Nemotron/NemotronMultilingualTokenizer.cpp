/*
 * Turns token ids into display text and a detected language, and finds the id of a language's tag.
 * decode separates tags from text ids by langTagTokenIds_, not by how a piece looks, before it
 * builds the text.
 */
#include "Velomir/ASR/Streaming/Nemotron/NemotronMultilingualTokenizer.hpp"

#include "Velomir/ASR/TokenVocabulary.hpp"

#include "Platform/Unicode/TextScanning.hpp"

namespace velomir {
namespace {

// Merges runs of the space character alone; tabs and line breaks are copied as they are.
std::string collapsingBlankRuns(const std::string& text) {
    std::string collapsed;
    collapsed.reserve(text.size());
    for (char c : text)
        if (c != ' ' || collapsed.empty() || collapsed.back() != ' ') collapsed += c;
    return collapsed;
}

}  // namespace

NemotronMultilingualTokenizer::NemotronMultilingualTokenizer(
    const std::filesystem::path& vocabularyFile, std::set<std::int64_t> langTagTokenIds)
    : base_(vocabularyFile), langTagTokenIds_(std::move(langTagTokenIds)) {}

NemotronMultilingualDecoded NemotronMultilingualTokenizer::decode(
    const std::vector<std::int64_t>& ids) const {
    std::vector<std::int64_t> textIds;
    textIds.reserve(ids.size());
    NemotronMultilingualDecoded decoded;
    for (const auto id : ids) {
        if (!langTagTokenIds_.contains(id)) {
            textIds.push_back(id);
            continue;
        }
        // A tag without a piece leaves the language unset, so the next tag still gets its turn.
        if (decoded.detectedLanguage) continue;
        if (auto tag = piece(id)) decoded.detectedLanguage = stripAngleBrackets(*tag);
    }
    // Collapsing has to follow the joining, because a run can form across neighbouring pieces.
    decoded.text = collapsingBlankRuns(displayText(base_.idToToken(), textIds));
    return decoded;
}

std::optional<std::int64_t> NemotronMultilingualTokenizer::langTagTokenId(std::string_view code) const {
    const std::string wanted = "<" + std::string(code) + ">";
    for (const auto id : langTagTokenIds_)
        if (piece(id) == wanted) return id;
    return std::nullopt;
}

std::string NemotronMultilingualTokenizer::stripAngleBrackets(std::string_view text) {
    const auto clusters = unicode::graphemeClusters(text);
    // The size test comes first so that front and back aren't called on the empty list of an empty
    // text.
    if (clusters.size() < 2 || clusters.front() != "<" || clusters.back() != ">")
        return std::string(text);
    const auto begin = clusters.front().size();
    return std::string(text.substr(begin, text.size() - begin - clusters.back().size()));
}

}  // namespace velomir
