#pragma once
// SSML in a text to be synthesized, made plain: every recognized phoneme element becomes its
// content (and a pronunciation override for that word), every sub element its alias, every
// say-as element the say-as reading of its content. Everything else, other elements, comments
// and entities included, stays exactly as written.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velomir {

// One word of the processed text to be spoken with the given phonemes.
struct TtsPhoneticOverride {
    // The word's place among the words of the processed text, from 0: the words closed before
    // the element's content began (content written right after a word shares its index).
    std::int64_t wordIndex = 0;
    // The ph value trimmed of blanks and tabs and cut at every space into non-empty pieces; a
    // trimmed value without a space is one token, even when empty.
    std::vector<std::string> tokens;
    // The untrimmed ph value, one string per code point, spaces included.
    std::vector<std::string> scalarTokens;
    std::string raw;   // the ph value as written
    std::string word;  // the element's content trimmed of blanks and tabs
    bool operator==(const TtsPhoneticOverride&) const = default;
};

struct SSMLProcessingResult {
    std::string text;
    // One per phoneme element, by word index (the later element first within one index).
    std::vector<TtsPhoneticOverride> phoneticOverrides;
    bool operator==(const SSMLProcessingResult&) const = default;
};

namespace SSMLProcessor {

// The characters that join the pieces of one word: the apostrophe, the modifier letter
// apostrophe, the reversed-9 quotation mark, the reversed prime and the prime.
inline constexpr std::string_view wordJoiners[] = {"'", "\u02BC", "\u201B", "\u2035", "\u2032"};

// Never fails; a text without "<" comes back as it is.
SSMLProcessingResult process(std::string_view text);

}  // namespace SSMLProcessor

}  // namespace velomir
