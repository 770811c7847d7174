#pragma once
// The text side of a Pocket utterance: the normalization every chunk gets, the finishing of a
// chunk's text as the model expects it, the sentence and clause cuts and the frame estimates.
// Pure functions; only french24L changes the behaviour.
#include "Velomir/TTS/Pocket/PocketTtsLanguage.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace velomir::PocketTtsSynthesizer {

struct PreparedText {
    std::string text;
    int framesAfterEos = 1;  // 3 for a short chunk
    bool operator==(const PreparedText&) const = default;
};

// Trimmed, curly quotes straightened (for french24L also guillemets, and no-break spaces made
// blanks), every run of white space one blank.
std::string normalizeText(std::string_view text, PocketTtsLanguage language);

// The normalized text; outside a sentence's middle also without a trailing ",", ";" or ":",
// capitalised, ended with "." unless it ends in ".", "!" or "?", and, when it has at most four
// words, behind eight blanks with three frames after the end of speech.
PreparedText prepareText(std::string_view text, bool isMidSentence, PocketTtsLanguage language);

// Sentences of a normalized text: a period after an abbreviation, after an initial or before a
// number closes none.
std::vector<std::string> splitSentences(std::string_view text, PocketTtsLanguage language);
// Clauses of a sentence, closed after ",", ";" and ":" (not a comma between two numbers).
std::vector<std::string> splitClauses(std::string_view sentence);

// Half a second per word plus two, in frames of 80 ms, rounded up; at least 1.
int estimatedFrames(std::string_view text);
// (words between blanks + 2) × 12.5, truncated: the most frames a chunk may generate.
int maxFrames(std::string_view text);

}  // namespace velomir::PocketTtsSynthesizer
