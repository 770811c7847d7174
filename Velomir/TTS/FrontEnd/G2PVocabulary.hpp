#pragma once
// The English G2P model's vocabulary, "g2p_vocab.json": an object whose "grapheme_to_id" maps
// single characters to input ids and whose "id_to_phoneme" maps decimal ids to phoneme
// symbols; "bos_token_id", "eos_token_id" and "unk_token_id" optionally replace the special ids
// 1, 2 and 3. Keys of other lengths or forms are dropped; every other member is ignored.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velomir {

struct G2PVocabulary {
    std::map<std::string, std::int32_t> graphemeToId;  // one character (NFC) -> id
    std::map<std::int64_t, std::string> idToPhoneme;
    std::int32_t bosTokenId = 1;
    std::int32_t eosTokenId = 2;
    std::int32_t unkTokenId = 3;

    // Decodes the file's text over `defaults` (whose special ids stand where the file gives
    // none). Throws G2PModel::G2PModelError::vocabLoadFailed("invalid JSON structure") when the
    // top level, "grapheme_to_id" (integers that fit 32 bits) or "id_to_phoneme" (texts) has
    // another shape, and nlohmann::json's parse error for text that is not JSON.
    static G2PVocabulary decode(std::string_view json);
    static G2PVocabulary decode(std::string_view json, const G2PVocabulary& defaults);

    // The encoder's input: the begin id, each character's id (the unknown id for a character
    // the vocabulary lacks), the end id.
    std::vector<std::int32_t> inputIds(std::string_view word) const;
    // The decoded ids' phonemes in order, skipping 0, the special ids and ids without a phoneme;
    // absent when none is left.
    std::optional<std::vector<std::string>> phonemes(const std::vector<std::int32_t>& decodedIds) const;
};

// A vocabulary key that is a decimal integer with an optional leading "+" or "-" ("07" and "+7"
// give 7); absent for anything else ("7a", "", "+").
std::optional<std::int64_t> decimalIdKey(std::string_view key);

}  // namespace velomir
