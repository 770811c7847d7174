#include "Velomir/TTS/FrontEnd/G2PVocabulary.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/Foundation/DecimalIdentifier.hpp"
#include "Velomir/TTS/FrontEnd/G2PModel.hpp"

#include <nlohmann/json.hpp>

#include <limits>

namespace velomir {
namespace {

using nlohmann::json;

std::optional<std::int32_t> int32Value(const json& value) {
    if (!value.is_number_integer()) return std::nullopt;
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > std::uint64_t(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
        return std::int32_t(number);
    }
    const auto number = value.get<std::int64_t>();
    if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return std::int32_t(number);
}

G2PModel::G2PModelError invalidStructure() { return G2PModel::G2PModelError::vocabLoadFailed("invalid JSON structure"); }

void applySpecialId(const json& document, const char* key, std::int32_t& field) {
    const auto found = document.find(key);
    if (found == document.end()) return;
    if (const auto id = int32Value(*found)) field = *id;
}

}  // namespace

std::optional<std::int64_t> decimalIdKey(std::string_view key) { return parseDecimalInteger(key); }

G2PVocabulary G2PVocabulary::decode(std::string_view text) { return decode(text, G2PVocabulary{}); }

G2PVocabulary G2PVocabulary::decode(std::string_view text, const G2PVocabulary& defaults) {
    const auto document = json::parse(text);
    if (!document.is_object()) throw invalidStructure();
    const auto graphemes = document.find("grapheme_to_id");
    const auto phonemes = document.find("id_to_phoneme");
    if (graphemes == document.end() || !graphemes->is_object()) throw invalidStructure();
    if (phonemes == document.end() || !phonemes->is_object()) throw invalidStructure();
    G2PVocabulary vocabulary;
    for (const auto& [key, value] : graphemes->items()) {
        const auto id = int32Value(value);
        if (!id) throw invalidStructure();
        if (unicode::characterCount(key) == 1) vocabulary.graphemeToId[unicode::normalizedNFC(key)] = *id;
    }
    for (const auto& [key, value] : phonemes->items()) {
        if (!value.is_string()) throw invalidStructure();
        if (const auto id = decimalIdKey(key)) vocabulary.idToPhoneme[*id] = value.get<std::string>();
    }
    vocabulary.bosTokenId = defaults.bosTokenId;
    vocabulary.eosTokenId = defaults.eosTokenId;
    vocabulary.unkTokenId = defaults.unkTokenId;
    applySpecialId(document, "bos_token_id", vocabulary.bosTokenId);
    applySpecialId(document, "eos_token_id", vocabulary.eosTokenId);
    applySpecialId(document, "unk_token_id", vocabulary.unkTokenId);
    return vocabulary;
}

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
        if (id == 0 || id == bosTokenId || id == eosTokenId || id == unkTokenId) continue;
        if (const auto found = idToPhoneme.find(id); found != idToPhoneme.end()) symbols.push_back(found->second);
    }
    if (symbols.empty()) return std::nullopt;
    return symbols;
}

}  // namespace velomir
