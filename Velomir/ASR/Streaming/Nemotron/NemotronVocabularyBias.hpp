#pragma once
// Custom vocabulary terms as a bonus on the multilingual decoder's logits. Each kept surface form
// of a term (its text, then its aliases) becomes a piece form: lower case, NFC, white space
// dropped, "▁" before each word's first character (none at all when the text begins with a CJK
// character), so it compares directly with vocabulary pieces. The forms sit in a prefix trie.
// After every emitted token the recent text (the tail, at most as long as the longest form) is
// matched against the trie; the candidates for the next step are the vocabulary pieces that
// start a form (the fresh starts) or continue one the tail has begun, each with its term's
// bonus (the largest when several reach it).
//
// Guards: a bonus is the term's weight when it is at most 6.0, else 4.5 (the default); a term of
// bonus 0 or below is dropped; a form needs 3 characters other than white space (grapheme
// clusters), 2 when it holds a CJK character. A fresh start needs two scalars besides the mark.
// CJK: U+3040-30FF, U+3400-4DBF, U+4E00-9FFF, U+AC00-D7AF, U+F900-FAFF.
//
// One per recognizer, used under its lock; not shared.
#include "Velomir/ASR/Vocabulary/CustomVocabularyTerm.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velomir {

class NemotronVocabularyBias {
public:
    static constexpr float kLargestWeight = 6.0f;
    static constexpr float kDefaultBoost = 4.5f;

    struct Candidate {
        std::int64_t tokenId;
        float boost;
        bool operator==(const Candidate&) const = default;
    };

    // None when no surface form survives the guards. `vocabulary` maps token ids to pieces;
    // pieces between "<" and ">" (the blank, tags, special tokens) are never candidates.
    static std::optional<NemotronVocabularyBias> make(const std::vector<CustomVocabularyTerm>& terms,
                                                      const std::map<std::int64_t, std::string>& vocabulary,
                                                      float defaultBoost = kDefaultBoost);

    // Appends the token's piece to the tail; an id without an ordinary piece changes nothing.
    void observe(std::int64_t tokenId);
    // Empties the tail: only the fresh starts remain.
    void reset();
    // The candidates for the current tail, in ascending token id; kept until the tail changes.
    const std::vector<Candidate>& currentCandidates();

    // The piece form of a text (see above).
    static std::u32string pieceForm(std::string_view text);
    // Whether a surface form passes the length guard.
    static bool longEnough(std::string_view form);
    // VELOMIR_BIAS_LOG, read once per process: set, not empty, not "0" and not "false" in any case.
    static bool biasLogEnabled();

    const std::u32string& tail() const noexcept { return tail_; }

private:
    struct Entry {
        std::u32string pieceForm;
        float boost;
    };
    struct TrieNode {
        std::map<char32_t, std::unique_ptr<TrieNode>> children;
        std::vector<std::size_t> entryIndices;
    };
    NemotronVocabularyBias() = default;
    void collect(const Entry& entry, std::size_t from, std::map<std::int64_t, float>& into) const;

    std::vector<Entry> entries_;
    std::shared_ptr<TrieNode> trieRoot_;  // shared by copies; never changed once built
    std::map<std::int64_t, float> freshStartCandidates_;
    std::map<std::u32string, std::vector<std::int64_t>> idsByPiece_;
    std::map<std::int64_t, std::u32string> pieceById_;
    std::u32string tail_;
    std::size_t tailCap_ = 0;
    std::optional<std::vector<Candidate>> cached_;
};

}  // namespace velomir
