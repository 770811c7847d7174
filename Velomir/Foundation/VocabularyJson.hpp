#pragma once
// The JSON forms of VocabularyFile.hpp over a map already parsed, for vocabularies inside a
// larger file (a tokenizer.json's "model.vocab", a G2P vocabulary's "grapheme_to_id"): the
// same results and the same VocabularyFileError reasons, notJSON aside.
#include "Velomir/Foundation/VocabularyFile.hpp"

#include <nlohmann/json.hpp>

namespace velomir {

// Hidden from the shared library's interface, as every function of the JSON library's types.
#pragma GCC visibility push(hidden)
PiecesById piecesByIdOf(const nlohmann::json& map, PieceForms forms);
std::vector<std::pair<std::string, std::int32_t>> idsByPieceOf(const nlohmann::json& map, BadIds badIds);
#pragma GCC visibility pop

}  // namespace velomir
