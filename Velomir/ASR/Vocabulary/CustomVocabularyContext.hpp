#pragma once
// One loaded custom vocabulary with its thresholds, as the keyword spotter, the rescorer, the
// term tree and the boosting session read it, and the two file forms a user writes it in:
//
//   JSON: {"terms": [{"text": "Kubernetes", "aliases": ["kube", "k8s"]}], "minSimilarity": 0.6}
//         (see CustomVocabularyConfig; missing thresholds take the context-biasing defaults)
//   text: one term a line, "Canonical: alias, alias" for aliases; blank lines and lines that
//         begin with "#" are skipped; every term weighs 10.0.
//
// Each term's text is sanitised on load (sanitize); a term left empty is dropped, and so is one
// longer than maximumTermCharacters, with a warning. The loaders throw the file read's and the
// JSON decoding's own errors and define none of their own; a text-form file that is not text
// (malformed UTF-8, NUL bytes) is refused with a foundation::Error naming the file.
#include "Velomir/ASR/Vocabulary/CtcModels.hpp"
#include "Velomir/ASR/Vocabulary/CustomVocabularyTerm.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velomir {

struct CustomVocabularyContext {
    std::vector<CustomVocabularyTerm> terms;
    float alpha = 0.5f;
    float minCtcScore = -12.0f;
    float minSimilarity = 0.52f;  // the vocabulary-wide threshold; a term's own one may add to it
    float minCombinedConfidence = 0.54f;
    std::int64_t minTermLength = 3;

    bool operator==(const CustomVocabularyContext&) const = default;

    // The largest vocabulary file read (foundation::Error of EFBIG beyond it).
    static constexpr std::uintmax_t maximumFileBytes = 16 * 1024 * 1024;
    // The longest term (in characters) a vocabulary keeps: a spoken word or phrase, not a page.
    static constexpr std::size_t maximumTermCharacters = 256;

    // The JSON form when the first byte that is not a blank, tab or line break is "{", else the
    // text form (an empty file too).
    static CustomVocabularyContext load(const std::filesystem::path& file);
    // Logs each term's warnings (category "CustomVocabulary") and the terms it drops.
    static CustomVocabularyContext loadJSON(const std::filesystem::path& file);
    // Logs nothing but the terms it drops as too long.
    static CustomVocabularyContext loadSimpleFormat(const std::filesystem::path& file);

    struct Sanitized {
        std::string text;
        std::vector<std::string> warnings;
    };
    // Control characters (Cc, Cf) are reported and then every line break and every white space
    // but the plain blank is dropped; diacritics, digits and characters other than letters,
    // marks, spaces, "-" and "'" are reported. Never trims.
    static Sanitized sanitize(std::string_view text);

    // Downloads (when missing) and loads the CTC model set of `variant` into its default folder,
    // loads the vocabulary at `file` and gives each term the CTC token ids of its text (aliases
    // are not encoded); a term with none is dropped. Blocks. Throws the models', the file's and
    // the tokenizer's errors.
    static std::pair<CustomVocabularyContext, CtcModels> loadWithCtcTokens(const std::filesystem::path& file,
                                                                          CtcModelVariant variant);
};

}  // namespace velomir
