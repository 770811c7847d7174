#pragma once
// The speech package's face of the text-normalization library (libvelomir-textnorm), over its C
// calls (TextNormLibrary). Spoken-to-written sentences first mask the spoken symbol words
// ("period", "dash", "colon", "pipe", "slash", "dot", "plus", "hash", "percent") that the
// lexical-class tagger calls a noun, verb, adjective or adverb, so "the period of time" keeps its
// word while "period" alone becomes "."; a one-word text is never masked. Every method falls back
// to its input when the library gives no result, and may be called from any thread.
#include "Velomir/ASR/ASRResult.hpp"

#include "Platform/NaturalLanguage/LexicalClassTagger.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace velomir {

class TextNormalizer {
public:
    // The one instance, with the system's tagger.
    static TextNormalizer& shared();
    // A normalizer asking `tagger`, which must outlive it.
    explicit TextNormalizer(const naturallanguage::LexicalClassTagger& tagger) : tagger_(tagger) {}

    const bool isNativeAvailable = true;
    bool isTnAvailable() const { return true; }

    // Written English as spoken, over the whole text and span by span.
    std::string tnNormalize(std::string_view text) const;
    std::string tnNormalizeSentence(std::string_view text) const;
    // Spoken English as written over the whole text, no words masked.
    std::string normalize(std::string_view text) const;
    // The same span by span, symbol words used as words masked; a limit of 0 means 16 tokens.
    std::string normalizeSentence(std::string_view text) const;
    std::string normalizeSentence(std::string_view text, std::uint32_t maxSpanTokens) const;
    // The result with its text normalized as a sentence: the same value when the text stays as it
    // was, else a copy with the new text and no performance metrics (the token timings still
    // describe the text before).
    ASRResult normalize(const ASRResult& result) const;

    void addRule(std::string_view spoken, std::string_view written) const;
    bool removeRule(std::string_view spoken) const;
    void clearRules() const;
    // The low 32 bits of the library's count.
    std::uint32_t ruleCount() const;
    std::optional<std::string> version() const;

    struct MaskedText {
        std::string text;
        std::map<std::string, std::string> placeholders;  // a private-use character to the word it hides
    };
    MaskedText protectWords(std::string_view text) const;

private:
    std::string maskedSentence(std::string_view text, std::uint32_t maxSpanTokens) const;

    const naturallanguage::LexicalClassTagger& tagger_;
};

}  // namespace velomir
