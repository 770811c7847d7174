/*
 * Reads the phoneme vocabulary into a map from one character to its id, then turns phoneme text
 * into the id sequence by looking up one Unicode scalar at a time. Loading checks that the file
 * exists, reads it under a size bound and passes the text on to the JSON step.
 */
#include "Velomir/TTS/FrontEnd/KokoroAneVocab.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/Foundation/VocabularyFile.hpp"
#include "Velomir/TTS/FrontEnd/BoundedFileText.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneConstants.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"

namespace velomir {

KokoroAneVocab KokoroAneVocab::load(const std::filesystem::path& file) {
    std::error_code error;
    // The error_code overload reports a failed check through its argument instead of throwing a
    // filesystem error.
    if (!std::filesystem::exists(file, error)) throw KokoroAneError::vocabMissing(file);
    return fromJSON(boundedFileText(file, maximumFileBytes), file);
}

KokoroAneVocab KokoroAneVocab::fromJSON(std::string_view json, const std::filesystem::path& file) {
    std::vector<std::pair<std::string, std::int32_t>> ids;
    try {
        ids = idsByPiece(json, BadIds::skip);
    } catch (const VocabularyFileError& error) {
        // Text that is not JSON keeps its own error type; the other reasons become the engine's
        // parse error with the path.
        if (error.reason() == VocabularyFileError::Reason::notJSON) throw;
        throw KokoroAneError::vocabParseFailed(file, "expected top-level JSON object");
    }
    KokoroAneVocab vocab;
    vocab.map.reserve(ids.size());
    // If a key occurs twice in the list, the later id overwrites the earlier one.
    for (auto& [key, id] : ids)
        if (unicode::characterCount(key) == 1) vocab.map[std::move(key)] = id;
    return vocab;
}

std::size_t KokoroAneVocab::phonemeCount(std::string_view phonemes) { return unicode::codePoints(phonemes).size(); }

std::vector<std::int32_t> KokoroAneVocab::encode(std::string_view phonemes) const {
    const auto scalars = unicode::codePoints(phonemes);
    // The limit applies to the scalars before the lookup, so ones that would be skipped count too.
    if (scalars.size() > std::size_t(KokoroAneConstants::maxPhonemeLength))
        throw KokoroAneError::phonemeSequenceTooLong((long long)scalars.size());
    std::vector<std::int32_t> ids;
    ids.reserve(scalars.size() + 2);
    ids.push_back(KokoroAneConstants::bosTokenId);
    std::string character;
    // With a=4 and c=6, "abc" gives 0, 4, 6, 0: 'b' leaves no gap or placeholder.
    for (const char32_t scalar : scalars) {
        character.clear();
        unicode::appendUTF8(character, scalar);
        if (const auto found = map.find(character); found != map.end()) ids.push_back(found->second);
    }
    ids.push_back(KokoroAneConstants::eosTokenId);
    return ids;
}

}  // namespace velomir
