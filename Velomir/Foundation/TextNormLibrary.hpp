#pragma once
// The text-normalization library's C interface (libvelomir-textnorm) with the package's strings,
// the one place the package calls it: the recognizers' TextNormalizer and the synthesis front
// end's NemoTextNormalizer both build on it. Every text goes in as a C string, which cannot hold a
// NUL: each NUL of a text is read as a space between words (libraryText), so no part of the text is
// lost or left unread. Every result is copied and released at once, and nothing comes back where the
// library gives no result (text that is no valid UTF-8, an unknown language). Safe from any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velomir::TextNormLibrary {

// `text` as the library reads it: each NUL a space. Every call below applies it; callers that look
// at the words themselves before the library does (the recognizers' masking) apply it first.
std::string libraryText(std::string_view text);

// Written as spoken in one language of the grammars ("en", "zh", …, matched exactly).
std::optional<std::string> tnFst(std::string_view text, std::string_view languageCode);
// Written English as spoken by the hand-written rules, over the whole text and span by span.
std::optional<std::string> tnNormalize(std::string_view text);
std::optional<std::string> tnNormalizeSentence(std::string_view text);
// Spoken English as written over the whole text, and span by span with spans of at most
// maxSpanTokens tokens (0: the library's default).
std::optional<std::string> normalize(std::string_view text);
std::optional<std::string> normalizeSentence(std::string_view text, std::uint32_t maxSpanTokens = 0);

// The user's spoken-to-written rules, for this process.
void addRule(std::string_view spoken, std::string_view written);
bool removeRule(std::string_view spoken);
void clearRules();
std::uint64_t ruleCount();

std::optional<std::string> version();

}  // namespace velomir::TextNormLibrary
