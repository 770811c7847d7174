#pragma once
// The Ostrel symbol table: 178 Unicode scalars whose positions are the token ids the encoder
// reads. The blank "_" (id 0, also the padding), the 16 punctuation marks and the space, the
// Latin letters, then the 109 phonetic scalars of the StyleTTS2 table, counted scalar by scalar
// (so a combining mark is a symbol of its own). The apostrophe stands at 174 and 176; the later
// place wins, so it always gives 176. Built once, only read.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace velomir::OstrelSymbols {

inline constexpr std::int32_t blankId = 0;

// The 178 scalars in id order.
const std::u32string& table();
// Scalar -> id; where a scalar stands twice, its later place.
const std::unordered_map<char32_t, std::int32_t>& idBySymbol();
// Each table scalar as a one-scalar UTF-8 string: the tokens a lexicon entry may use.
const std::unordered_set<std::string>& allowedTokens();

// The ids of the text's scalars found in the table, in order; every other scalar is dropped.
std::vector<std::int32_t> tokenize(std::string_view text);
// 0, t1, 0, t2, ..., tN, 0: the blank before, between and after the ids (a lone 0 for none).
std::vector<std::int32_t> intersperseBlank(const std::vector<std::int32_t>& ids);

}  // namespace velomir::OstrelSymbols
