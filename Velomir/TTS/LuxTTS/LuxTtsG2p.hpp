#pragma once
// The LuxTTS engine's English G2P: text in, one line of IPA phonemes with stress marks out, as
// the LuxTTS tokenizer encodes it. Everything it knows about words comes from two data files of
// the package's resources: a pronunciation lexicon ("luxtts_en_us_lexicon.tsv.zz", raw DEFLATE
// over tab-separated lines: headword, then the word's forms in the middle of a run, at its end,
// unstressed, before a vowel, before a pause, at a run's start, before "ɹ") and an auxiliary
// JSON file ("luxtts_en_us_g2p_aux.json": phrases, homographs, word-class flag sets, letter
// names); the build makes the package's pair from a US English word list and espeak-ng's
// readings (tools/luxttsdata). The record is immutable once loaded and may be read from any
// number of threads.
//
// The pipeline: fixed punctuation replacements, the English normalizer, a tokenizer into words
// and marks, then a walk that groups the words between marks into segments and pronounces each
// one in context (phrases first, homograph readings and pause points forwards, the forms that
// depend on what follows backwards). Words the lexicon lacks fall back to plural and possessive
// endings, spelling of capitals, splits at case changes and letter names.
//
// Keys compare by canonical equivalence: every key is held in NFC and looked up in NFC.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velomir {

class LuxTtsG2p {
public:
    // One lexicon entry: the word's forms by position; `mid` is always there.
    struct Row {
        std::string mid;
        std::optional<std::string> final, unstr, vowel, pause, start, rvar;
        bool operator==(const Row&) const = default;
    };

    struct PhraseEntry {
        std::optional<std::string> mid, midcap, final, vowel, start, startcap, rvar;
        bool atEndOnly = false;           // the phrase carries the flag "$atend"
        std::vector<std::string> flagWords;  // the key's words, in order
        bool operator==(const PhraseEntry&) const = default;
    };

    // A token and its half-open range in Unicode scalars of the text it came from.
    struct RawToken {
        std::string text;
        int start = 0;
        int end = 0;
        bool operator==(const RawToken&) const = default;
    };

    struct Item {
        enum class Kind { word, hyph, literal };
        Kind kind = Kind::word;
        std::string text;                // a word as written, or a ready pronunciation
        std::vector<std::string> parts;  // a hyphenated word's parts, without the hyphens
        bool operator==(const Item&) const = default;
    };

    // One step of the walk: an item, or a punctuation mark when `item` is empty.
    struct Piece {
        std::optional<Item> item;
        std::string mark;
        int start = 0;
        int end = 0;
        bool operator==(const Piece&) const = default;
    };

    static constexpr std::string_view lexiconResource = "luxtts_en_us_lexicon.tsv";
    static constexpr std::string_view lexiconExtension = "zz";
    static constexpr std::string_view auxResource = "luxtts_en_us_g2p_aux";
    static constexpr std::string_view auxExtension = "json";
    // Both files are outside input: the lexicon's compressed and inflated sizes and the aux
    // file's size are bounded before anything that size is allocated.
    static constexpr std::size_t maximumCompressedLexiconBytes = 32u << 20;
    static constexpr std::size_t maximumLexiconBytes = 128u << 20;
    static constexpr std::size_t maximumAuxBytes = 16u << 20;

    // Both files from the package's resources. Throws LuxTtsError::tokenizerFailed ("bundled G2P
    // resources missing" and the failures of load), the file reads' foundation::Error and the
    // JSON parser's error unchanged.
    static LuxTtsG2p loadFromResources();
    static LuxTtsG2p load(const std::filesystem::path& lexiconURL, const std::filesystem::path& auxURL);
    // The record from the inflated lexicon text and the aux file's text.
    static LuxTtsG2p fromTexts(std::string_view lexicon, std::string_view auxJSON);

    // The whole pipeline; never fails.
    std::string phonemize(std::string_view text) const;
    // The text as the tokenizing stage receives it: punctuation replaced, abbreviations
    // expanded, numbers and the like normalized.
    static std::string normalizedText(std::string_view text);
    // Tokenizing and the walk over segments only, for text already normalized.
    std::string phonemizeNormalized(std::string_view text) const;
    static std::vector<RawToken> rawTokens(std::string_view text);
    // Tokens grouped into words, hyphenated words and marks.
    static std::vector<Piece> pieces(const std::vector<RawToken>& tokens);

    // One pronunciation per unit of the segment (a phrase, a word, a hyphenated word, a
    // literal), in order; some may be empty.
    std::vector<std::string> pronounceSegment(const std::vector<Item>& items, bool atSentenceStart,
                                              const std::vector<bool>& quoteFlags) const;
    std::string pronounceHyphenated(const std::vector<std::string>& parts, bool atEnd, bool atStart,
                                    const std::optional<std::string>& next, bool pauseAfter, bool stressAhead) const;
    std::string pronounceUnknown(std::string_view word) const;
    std::string spellLetters(std::string_view word) const;
    // The row of the word ("’" read as "'"), else of its lower-case form.
    const Row* lookupRow(std::string_view word) const;
    static std::optional<std::string> homographTag(std::string_view word, int verb, int verbs, int noun, int past);
    static std::string addSuffixS(std::string_view pronunciation);
    static std::string restress(std::string_view pronunciation, std::string_view mark);
    static std::vector<std::string> splitByCase(std::string_view word);
    static std::optional<std::string> firstNonStressCharacter(std::string_view pronunciation);
    static bool isAllLetters(std::string_view word);

    const std::unordered_map<std::string, Row>& entries() const noexcept { return entries_; }
    const std::unordered_map<std::string, PhraseEntry>& phrases() const noexcept { return phrases_; }
    int maxPhraseLength() const noexcept { return maxPhraseLength_; }
    const std::unordered_map<std::string, std::unordered_map<std::string, std::string>>& homographs() const noexcept {
        return homographs_;
    }
    const std::set<std::string>& verbf() const noexcept { return verbf_; }
    const std::set<std::string>& verbsf() const noexcept { return verbsf_; }
    const std::set<std::string>& nounf() const noexcept { return nounf_; }
    const std::set<std::string>& pastf() const noexcept { return pastf_; }
    const std::set<std::string>& verbextend() const noexcept { return verbextend_; }
    const std::set<std::string>& pauseWords() const noexcept { return pauseWords_; }
    const std::set<std::string>& allcapsWords() const noexcept { return allcapsWords_; }
    const std::unordered_map<std::string, std::string>& letters() const noexcept { return letters_; }

private:
    struct Unit;
    LuxTtsG2p() = default;
    std::string rowForm(const Row& row, bool atEnd, bool atStart, const std::optional<std::string>& next,
                        bool pauseAfter, bool stressAhead) const;
    std::string wordForm(const std::string& word, const std::optional<std::string>& tag, bool atEnd, bool atStart,
                         const std::optional<std::string>& next, bool pauseAfter, bool stressAhead) const;
    bool spelledAsCapitals(std::string_view word) const;

    std::unordered_map<std::string, Row> entries_;
    std::unordered_map<std::string, PhraseEntry> phrases_;
    int maxPhraseLength_ = 1;
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> homographs_;
    std::set<std::string> verbf_, verbsf_, nounf_, pastf_, verbextend_, pauseWords_, allcapsWords_;
    std::unordered_map<std::string, std::string> letters_;
};

}  // namespace velomir
