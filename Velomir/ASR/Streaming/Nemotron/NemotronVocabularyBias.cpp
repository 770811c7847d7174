/*
 * Term lists become lookup tables once, and after each token those tables tell which pieces
 * deserve a bonus. make() fills the entries, the piece maps and the trie, and has collect() work
 * out the fresh starts; none of these change afterwards. observe() and reset() touch only the tail
 * and drop the cached list. currentCandidates() rebuilds that list on demand: it walks the trie
 * from each tail position and hands collect() the length already matched.
 */
#include "Velomir/ASR/Streaming/Nemotron/NemotronVocabularyBias.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velomir {
namespace {

constexpr char32_t kWordMark = U'\u2581';

bool isCjk(char32_t c) {
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF);
}

// A character (grapheme cluster) is white space when its first scalar is.
bool isWhitespaceCharacter(const std::string& character) {
    const auto scalars = unicode::codePoints(character);
    return !scalars.empty() && unicode::isWhitespace(scalars.front());
}

// Must fold text exactly as pieceForm() does, or the two would no longer compare equal.
std::u32string normalizedPiece(std::string_view piece) {
    return unicode::codePoints(unicode::normalizedNFC(unicode::lowercased(piece)));
}

bool isSpecialPiece(std::string_view piece) {
    return piece.size() >= 2 && piece.front() == '<' && piece.back() == '>';
}

// A term's bonus: its weight up to the largest one taken, else the default.
float termBoost(const CustomVocabularyTerm& term, float defaultBoost) {
    // A NaN weight gets the default, while zero and negative weights pass through for make() to
    // drop.
    if (term.weight && !std::isnan(*term.weight) && *term.weight <= NemotronVocabularyBias::kLargestWeight)
        return *term.weight;
    return defaultBoost;
}

}  // namespace

std::u32string NemotronVocabularyBias::pieceForm(std::string_view text) {
    const auto normalized = unicode::normalizedNFC(unicode::lowercased(text));
    const auto scalars = unicode::codePoints(normalized);
    // Decided once from the first scalar of the whole text, so a later Latin word in a CJK term
    // gets no mark either.
    const bool marks = scalars.empty() || !isCjk(scalars.front());
    std::u32string form;
    bool wordStart = true;
    for (const auto& character : unicode::characters(normalized)) {
        if (isWhitespaceCharacter(character)) {
            wordStart = true;
            continue;
        }
        if (wordStart && marks) form.push_back(kWordMark);
        wordStart = false;
        form += unicode::codePoints(character);
    }
    return form;
}

bool NemotronVocabularyBias::longEnough(std::string_view form) {
    std::size_t visible = 0;
    for (const auto& character : unicode::characters(form))
        if (!isWhitespaceCharacter(character)) ++visible;
    // One CJK scalar anywhere lowers the minimum to two: "AI" has two characters and fails, a pair
    // of CJK characters passes.
    const auto scalars = unicode::codePoints(form);
    const bool cjk = std::any_of(scalars.begin(), scalars.end(), isCjk);
    return visible >= (cjk ? 2u : 3u);
}

bool NemotronVocabularyBias::biasLogEnabled() {
    // The static's initializer runs once, even when first calls race, so later changes to the
    // variable have no effect.
    static const bool enabled = [] {
        const char* value = std::getenv("VELOMIR_BIAS_LOG");
        if (!value || !*value) return false;
        const std::string_view text(value);
        return text != "0" && unicode::lowercased(text) != "false";
    }();
    return enabled;
}

std::optional<NemotronVocabularyBias> NemotronVocabularyBias::make(const std::vector<CustomVocabularyTerm>& terms,
                                                                  const std::map<std::int64_t, std::string>& vocabulary,
                                                                  float defaultBoost) {
    NemotronVocabularyBias bias;
    for (const auto& term : terms) {
        const float boost = termBoost(term, defaultBoost);
        // Written as a negation so that a NaN default bonus is dropped as well.
        if (!(boost > 0)) continue;
        std::vector<std::string_view> forms{term.text};
        if (term.aliases) forms.insert(forms.end(), term.aliases->begin(), term.aliases->end());
        for (const auto form : forms)
            if (longEnough(form)) bias.entries_.push_back({pieceForm(form), boost});
    }
    if (bias.entries_.empty()) return std::nullopt;
    // A tail longer than the longest form could match nothing more.
    for (const auto& entry : bias.entries_) bias.tailCap_ = std::max(bias.tailCap_, entry.pieceForm.size());

    for (const auto& [id, piece] : vocabulary) {
        if (isSpecialPiece(piece)) continue;
        auto key = normalizedPiece(piece);
        // Ids that fold to one key share it: "▁to" and "▁To" are both found by a term with "▁to".
        // The key is moved from only after this lookup.
        bias.idsByPiece_[key].push_back(id);
        bias.pieceById_[id] = std::move(key);
    }

    bias.trieRoot_ = std::make_shared<TrieNode>();
    for (std::size_t i = 0; i < bias.entries_.size(); ++i) {
        TrieNode* node = bias.trieRoot_.get();
        for (const char32_t scalar : bias.entries_[i].pieceForm) {
            auto& child = node->children[scalar];
            if (!child) child = std::make_unique<TrieNode>();
            node = child.get();
            // Each node lists every entry whose form runs through it, so a partial match yields
            // its terms without searching the subtree. The root's list stays empty.
            node->entryIndices.push_back(i);
        }
    }
    for (const auto& entry : bias.entries_) bias.collect(entry, 0, bias.freshStartCandidates_);
    return bias;
}

// Tries every prefix of the form's remainder as a piece. For "▁torvik" from 3 that is "r", "rv",
// "rvi" and "rvik". When from equals the form's length the loop does not run, so a finished term
// adds nothing.
void NemotronVocabularyBias::collect(const Entry& entry, std::size_t from, std::map<std::int64_t, float>& into) const {
    const auto& form = entry.pieceForm;
    const bool markedStart = from == 0 && !form.empty() && form.front() == kWordMark;
    for (std::size_t end = from + 1; end <= form.size(); ++end) {
        const auto piece = form.substr(from, end - from);
        // A bare mark fits the start of any word, so a bonus on it would not favour the term.
        if (piece == std::u32string(1, kWordMark)) continue;
        const auto found = idsByPiece_.find(piece);
        if (found == idsByPiece_.end()) continue;
        // "▁" and one letter never count as the start of a term.
        if (markedStart && std::count_if(piece.begin(), piece.end(), [](char32_t c) { return c != kWordMark; }) < 2)
            continue;
        for (const auto id : found->second) {
            const auto known = into.find(id);
            // Keeps the larger bonus, so the order in which entries are collected does not matter.
            if (known == into.end() || known->second < entry.boost) into[id] = entry.boost;
        }
    }
}

void NemotronVocabularyBias::observe(std::int64_t tokenId) {
    const auto found = pieceById_.find(tokenId);
    // Returns before the cache is dropped, so an ignored token leaves the earlier list valid.
    if (found == pieceById_.end()) return;
    tail_ += found->second;
    // Drops the oldest scalars: with a cap of 7, "▁torvik" plus "rv" becomes "orvikrv".
    if (tail_.size() > tailCap_) tail_.erase(0, tail_.size() - tailCap_);
    cached_.reset();
}

void NemotronVocabularyBias::reset() {
    tail_.clear();
    cached_.reset();
}

// The returned reference points into the cache and must not be used after an observe() that
// changes the tail, or after reset().
const std::vector<NemotronVocabularyBias::Candidate>& NemotronVocabularyBias::currentCandidates() {
    if (cached_) return *cached_;
    auto candidates = freshStartCandidates_;
    const std::size_t n = tail_.size(), window = std::min(tailCap_, n);
    // Each suffix of the tail may be the beginning of a form, and it must match up to the tail's
    // end. With tail "▁to", start 0 reaches a node and start 1 fails at "t" if no form begins with
    // it.
    for (std::size_t start = n - window; start < n; ++start) {
        const TrieNode* node = trieRoot_.get();
        for (std::size_t i = start; i < n && node; ++i) {
            const auto child = node->children.find(tail_[i]);
            node = child == node->children.end() ? nullptr : child->second.get();
        }
        if (!node) continue;
        // n - start is the number of scalars matched, hence the position where the next piece must
        // begin.
        for (const auto index : node->entryIndices) collect(entries_[index], n - start, candidates);
    }
    std::vector<Candidate> list;
    list.reserve(candidates.size());
    for (const auto& [id, boost] : candidates) list.push_back({id, boost});
    cached_ = std::move(list);
    return *cached_;
}

}  // namespace velomir
