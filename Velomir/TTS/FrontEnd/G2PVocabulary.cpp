/*
 * Turns the vocabulary JSON into two lookup maps and three special ids, then translates on both
 * sides of the model: inputIds makes the encoder's input from a word, and phonemes makes symbols
 * from the decoder's ids. decode fills a local object and returns it only when everything has
 * passed, so a throw leaves no half-filled vocabulary behind.
 */
#include "Velomir/TTS/FrontEnd/G2PVocabulary.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/Foundation/DecimalIdentifier.hpp"
#include "Velomir/Foundation/JsonInteger.hpp"
#include "Velomir/Foundation/VocabularyJson.hpp"
#include "Velomir/TTS/FrontEnd/G2PModel.hpp"

#include <nlohmann/json.hpp>

namespace velomir {
namespace {

using nlohmann::json;

G2PModel::G2PModelError invalidStructure() { return G2PModel::G2PModelError::vocabLoadFailed("invalid JSON structure"); }

// Leaves `field` alone when the key is absent or its value is no fitting integer, so the caller
// must have put the fallback there first.
void applySpecialId(const json& document, const char* key, std::int32_t& field) {
    const auto found = document.find(key);
    if (found == document.end()) return;
    if (const auto id = jsonInt(*found)) field = *id;
}

}  // namespace

std::optional<std::int64_t> decimalIdKey(std::string_view key) { return parseDecimalInteger(key); }

G2PVocabulary G2PVocabulary::decode(std::string_view text) { return decode(text, G2PVocabulary{}); }

G2PVocabulary G2PVocabulary::decode(std::string_view text, const G2PVocabulary& defaults) {
    // Stays outside the try block, so a parse error reaches the caller unchanged.
    const auto document = json::parse(text);
    if (!document.is_object()) throw invalidStructure();
    const auto graphemes = document.find("grapheme_to_id");
    const auto phonemes = document.find("id_to_phoneme");
    if (graphemes == document.end() || !graphemes->is_object()) throw invalidStructure();
    if (phonemes == document.end() || !phonemes->is_object()) throw invalidStructure();
    // Starts with empty maps: only the special ids of `defaults` are taken over, never its
    // graphemes or phonemes.
    G2PVocabulary vocabulary;
    try {
        // Keys that become equal under NFC, such as a composed and a decomposed "é", share one
        // entry, and the later one wins.
        for (const auto& [key, id] : idsByPieceOf(*graphemes, BadIds::refuse))
            if (unicode::characterCount(key) == 1) vocabulary.graphemeToId[unicode::normalizedNFC(key)] = id;
        for (auto& [id, phoneme] : piecesByIdOf(*phonemes, PieceForms::object))
            vocabulary.idToPhoneme[id] = std::move(phoneme);
    } catch (const VocabularyFileError&) {
        throw invalidStructure();
    }
    vocabulary.bosTokenId = defaults.bosTokenId;
    vocabulary.eosTokenId = defaults.eosTokenId;
    vocabulary.unkTokenId = defaults.unkTokenId;
    applySpecialId(document, "bos_token_id", vocabulary.bosTokenId);
    applySpecialId(document, "eos_token_id", vocabulary.eosTokenId);
    applySpecialId(document, "unk_token_id", vocabulary.unkTokenId);
    return vocabulary;
}

// The result has two ids more than the word has characters, so an empty word still gives the begin
// and end ids.
std::vector<std::int32_t> G2PVocabulary::inputIds(std::string_view word) const {
    std::vector<std::int32_t> ids{bosTokenId};
    for (const auto& character : unicode::characters(word)) {
        const auto found = graphemeToId.find(character);
        ids.push_back(found == graphemeToId.end() ? unkTokenId : found->second);
    }
    ids.push_back(eosTokenId);
    return ids;
}

std::optional<std::vector<std::string>> G2PVocabulary::phonemes(const std::vector<std::int32_t>& decodedIds) const {
    std::vector<std::string> symbols;
    for (const auto id : decodedIds) {
        // Runs before the lookup, so these ids stay silent even if the file gives them a phoneme.
        if (id == 0 || id == bosTokenId || id == eosTokenId || id == unkTokenId) continue;
        if (const auto found = idToPhoneme.find(id); found != idToPhoneme.end()) symbols.push_back(found->second);
    }
    if (symbols.empty()) return std::nullopt;
    return symbols;
}

}  // namespace velomir
