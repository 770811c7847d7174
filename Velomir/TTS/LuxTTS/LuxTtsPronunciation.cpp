// Pronouncing one segment in context: phrases, homograph readings and pause points, the forms
// that depend on what follows, and the fallbacks for words the lexicon lacks.
#include "Velomir/TTS/LuxTTS/LuxTtsG2p.hpp"

#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <array>

namespace velomir {
namespace {

using Row = LuxTtsG2p::Row;
using Characters = std::vector<std::string>;

// Characters are grapheme clusters, in NFC, so canonically equivalent ones compare equal.
Characters charactersOf(std::string_view text) { return unicode::characters(text); }

// The set is compared one grapheme cluster at a time. A byte search could match part of a
// multi-byte character.
bool oneOf(std::string_view character, std::string_view set) {
    if (character.empty()) return false;
    for (const auto& member : charactersOf(set))
        if (member == character) return true;
    return false;
}

bool isVowel(std::string_view c) {
    static const Characters vowels = charactersOf("aeiouæɑɐɔəɛɜɪʊʌʉɒɚᵻ");
    return std::find(vowels.begin(), vowels.end(), c) != vowels.end();
}
bool isStressMark(std::string_view c) { return c == "ˈ" || c == "ˌ"; }
bool isVoiceless(std::string_view c) { return oneOf(c, "ptkfθsʃ"); }
bool isSibilant(std::string_view c) { return oneOf(c, "szʃʒ"); }

// The first code point decides, so a letter followed by combining marks still counts as a letter.
bool isLetterCharacter(std::string_view c) {
    const auto scalars = unicode::codePoints(c);
    return !scalars.empty() && unicode::isLetter(scalars.front());
}
// Upper case: changed by lower-casing, unchanged by upper-casing; lower case the other way.
bool isUpperCharacter(std::string_view c) { return unicode::lowercased(c) != c && unicode::uppercased(c) == c; }
// Characters without case, such as digits and the apostrophe, are neither upper nor lower.
bool isLowerCharacter(std::string_view c) { return unicode::uppercased(c) != c && unicode::lowercased(c) == c; }

// Typographic apostrophes are replaced so that both spellings of a contraction reach the same
// lexicon key and suffix test.
std::string withStraightApostrophes(std::string_view text) { return unicode::replacingOccurrences(text, "’", "'"); }

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string lastCharacter(std::string_view text) {
    const auto characters = charactersOf(text);
    return characters.empty() ? std::string() : characters.back();
}

// Cuts the bytes of the whole last cluster, so a multi-byte character is never split.
std::string droppingLastCharacter(std::string_view text) {
    const auto clusters = unicode::graphemeClusters(text);
    if (clusters.empty()) return {};
    return std::string(text.substr(0, text.size() - clusters.back().size()));
}

bool contains(const std::set<std::string>& set, const std::string& word) { return set.count(word) > 0; }

// Rule R: the unstressed form, linked to a following vowel the way the middle form links.
std::string unstressedForm(const Row& row, const std::optional<std::string>& next) {
    // The caller must have checked that the row has an unstressed form.
    const std::string& unstr = *row.unstr;
    if (next && isVowel(*next) && row.vowel && !row.mid.empty()) {
        const auto m = lastCharacter(row.mid);
        const bool unstrEndsWithM = lastCharacter(unstr) == m;
        // The link is inferred from how the vowel form differs from the middle form, and applied
        // only if the unstressed form ends in the same character. An added ɹ is copied: middle
        // "fə", vowel "fəɹ" and unstressed "fə" give "fəɹ". A last character turned into ɾ is
        // turned here too: "ɪt", "ɪɾ" and "ət" give "əɾ".
        if (*row.vowel == row.mid + "ɹ" && unstrEndsWithM) return unstr + "ɹ";
        if (*row.vowel == droppingLastCharacter(row.mid) + "ɾ" && unstrEndsWithM)
            return droppingLastCharacter(unstr) + "ɾ";
    }
    return unstr;
}

// The base form a word sets the homograph context with: contractions read as their verb.
std::string baseForm(const std::string& w) {
    // These come before the general "n't" rule, which would leave "wo", "ca" and "sha".
    static const std::array<std::pair<std::string_view, std::string_view>, 3> contractions{
        {{"won't", "will"}, {"can't", "can"}, {"shan't", "shall"}}};
    for (const auto& [contraction, base] : contractions)
        if (w == contraction) return std::string(base);
    // Three characters go: "don't" becomes "do" and "isn't" becomes "is".
    if (endsWith(w, "n't")) return droppingLastCharacter(droppingLastCharacter(droppingLastCharacter(w)));
    if (endsWith(w, "'ll")) return "will";
    if (endsWith(w, "'ve")) return "have";
    if (endsWith(w, "'s")) return "is";
    return w;
}

}  // namespace

// A run of items that is pronounced as one piece. `first` and `count` index the segment's items,
// with more than one item only for a phrase. `phrase` is set for that kind alone and points into
// the phrase table, so the table must not change while units are in use.
struct LuxTtsG2p::Unit {
    enum class Kind { phrase, word, hyph, literal };
    Kind kind;
    const PhraseEntry* phrase = nullptr;
    std::size_t first = 0;
    std::size_t count = 1;
};

const LuxTtsG2p::Row* LuxTtsG2p::lookupRow(std::string_view word) const {
    const auto key = unicode::normalizedNFC(withStraightApostrophes(word));
    // The spelling as written goes first, so an entry with capitals can differ from its lower-case
    // twin. The result points into the table and is null when neither form is there.
    if (const auto found = entries_.find(key); found != entries_.end()) return &found->second;
    if (const auto found = entries_.find(unicode::normalizedNFC(unicode::lowercased(key))); found != entries_.end())
        return &found->second;
    return nullptr;
}

std::optional<std::string> LuxTtsG2p::homographTag(std::string_view word, int verb, int verbs, int noun, int past) {
    // The order ranks the readings when several counters are still running: verb, then past, then
    // noun. The `verbs` counter matters only for a word ending in "s".
    if (verb > 0 || (verbs > 0 && endsWith(unicode::lowercased(word), "s"))) return "verb";
    if (past > 0) return "past";
    if (noun > 0) return "noun";
    return std::nullopt;
}

std::string LuxTtsG2p::addSuffixS(std::string_view pronunciation) {
    if (pronunciation.empty()) return {};
    const auto last = lastCharacter(pronunciation);
    // The sibilants must be tested first, since s and ʃ are in the voiceless set too. "bʌs"
    // becomes "bʌsɪz", "kæt" becomes "kæts" and "dɔɡ" becomes "dɔɡz".
    if (isSibilant(last)) return std::string(pronunciation) + "ɪz";
    if (isVoiceless(last)) return std::string(pronunciation) + "s";
    return std::string(pronunciation) + "z";
}

// Removes the existing stress marks and puts the given one before the first vowel: "dˈʌbəljˌu"
// with "ˌ" becomes "dˌʌbəlju". Without a vowel the mark goes to the front, so an empty
// pronunciation yields the mark alone.
std::string LuxTtsG2p::restress(std::string_view pronunciation, std::string_view mark) {
    std::string result;
    bool marked = false;
    for (const auto& character : charactersOf(pronunciation)) {
        if (isStressMark(character)) continue;
        if (!marked && isVowel(character)) {
            result += mark;
            marked = true;
        }
        result += character;
    }
    return marked ? result : std::string(mark) + result;
}

// Cuts a word where its capitals suggest a new one: "iPhone" gives "i" and "Phone", "HTMLParser"
// gives "HTML" and "Parser". A character without case starts a part and takes the lower-case
// letters after it, so "mp3s" gives "mp" and "3s".
std::vector<std::string> LuxTtsG2p::splitByCase(std::string_view word) {
    const auto characters = charactersOf(word);
    const std::size_t n = characters.size();
    const auto continues = [&](std::size_t j) { return j < n && (isLowerCharacter(characters[j]) || characters[j] == "'"); };
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < n;) {
        std::size_t start = i;
        if (isUpperCharacter(characters[i])) {
            std::size_t runEnd = i;
            while (runEnd < n && isUpperCharacter(characters[runEnd])) ++runEnd;
            // Nothing in lower case follows, so the run is a part of its own, as in "USB".
            if (!continues(runEnd)) {
                std::string run;
                for (std::size_t j = i; j < runEnd; ++j) run += characters[j];
                parts.push_back(run);
                i = runEnd;
                continue;
            }
            // The run's last capital starts the word that follows it in lower case.
            if (runEnd - i > 1) {
                std::string run;
                for (std::size_t j = i; j + 1 < runEnd; ++j) run += characters[j];
                parts.push_back(run);
            }
            // In "HTMLParser" the run is "HTMLP" and ends at 5. "HTML" has been stored, and the
            // next part starts at index 4 with "P".
            start = runEnd - 1;
        }
        // At least one character is taken on each pass, which keeps the loop moving.
        std::string part = characters[start];
        std::size_t j = start + 1;
        while (continues(j)) part += characters[j++];
        parts.push_back(part);
        i = j;
    }
    std::erase_if(parts, [](const std::string& part) { return part.empty(); });
    return parts;
}

// Returns nothing for an empty pronunciation or one made of stress marks alone.
std::optional<std::string> LuxTtsG2p::firstNonStressCharacter(std::string_view pronunciation) {
    for (const auto& character : charactersOf(pronunciation))
        if (!isStressMark(character)) return character;
    return std::nullopt;
}

bool LuxTtsG2p::isAllLetters(std::string_view word) {
    const auto characters = charactersOf(word);
    // An empty word passes this test, so callers need their own length check.
    return std::all_of(characters.begin(), characters.end(), isLetterCharacter);
}

// Characters that are not letters are dropped first, so the last letter kept carries the primary
// stress and the ones before it the secondary. A letter without a name in the table contributes
// just its mark.
std::string LuxTtsG2p::spellLetters(std::string_view word) const {
    std::vector<std::string> kept;
    for (const auto& character : charactersOf(unicode::lowercased(word)))
        if (isLetterCharacter(character)) kept.push_back(character);
    std::string spelled;
    for (std::size_t index = 0; index < kept.size(); ++index) {
        const auto name = letters_.find(kept[index]);
        spelled += restress(name == letters_.end() ? std::string_view() : std::string_view(name->second),
                            index + 1 == kept.size() ? "ˈ" : "ˌ");
    }
    return spelled;
}

// Two or more letters, all capitals, and not one of the capital words read as a word.
bool LuxTtsG2p::spelledAsCapitals(std::string_view word) const {
    // The letter test is needed besides the upper-case test, because digits are unchanged by
    // upper-casing and "A1" would pass otherwise.
    return unicode::characterCount(word) >= 2 && unicode::uppercased(word) == word && isAllLetters(word) &&
           !contains(allcapsWords_, unicode::normalizedNFC(unicode::lowercased(word)));
}

// Tries the cheapest explanation first: a possessive or plural of a known word, then capitals,
// then a word made of several parts, and finally spelling.
std::string LuxTtsG2p::pronounceUnknown(std::string_view word) const {
    const auto w = withStraightApostrophes(unicode::lowercased(word));
    // Both endings are removed whole, so "dog's" and "dogs'" are looked up as "dog" and get the
    // suffix by sound.
    for (const std::string_view ending : {"'s", "s'"})
        if (endsWith(w, ending))
            if (const auto* row = lookupRow(std::string_view(w).substr(0, w.size() - ending.size())))
                return addSuffixS(row->mid);
    if (endsWith(w, "s"))
        if (const auto* row = lookupRow(std::string_view(w).substr(0, w.size() - 1))) return addSuffixS(row->mid);
    if (unicode::characterCount(word) > 1 && unicode::uppercased(word) == word &&
        word.find('\'') == std::string_view::npos)
        return spellLetters(word);
    const auto parts = splitByCase(word);
    // A word that cannot be split ends here. This also bounds the recursion below, where each part
    // is shorter than the word it came from.
    if (parts.size() < 2) return spellLetters(word);
    std::vector<std::string> spoken;
    for (const auto& part : parts) {
        // A lone letter takes its letter name even if the lexicon has it as a word, so the "i" of
        // "iPhone" is read as a letter.
        if (unicode::characterCount(part) == 1 && isLetterCharacter(part)) {
            const auto name = letters_.find(unicode::normalizedNFC(unicode::lowercased(part)));
            spoken.push_back(restress(name == letters_.end() ? std::string_view() : std::string_view(name->second), "ˈ"));
        } else if (const auto* row = lookupRow(part)) {
            spoken.push_back(row->mid);
        } else {
            spoken.push_back(pronounceUnknown(part));
        }
    }
    return unicode::joined(spoken, " ");
}

// Picks one form of a row, the first that applies: the end of the segment, then the unstressed
// form, a pause, a link to ɹ or a vowel, the sentence start. The middle form is the fallback
// throughout, so a row may lack any of the others.
std::string LuxTtsG2p::rowForm(const Row& row, bool atEnd, bool atStart, const std::optional<std::string>& next,
                               bool pauseAfter, bool stressAhead) const {
    if (atEnd) return row.final.value_or(row.mid);
    // The unstressed form is used when no later unit carries primary stress and no pause follows.
    if (row.unstr && !stressAhead && !pauseAfter) return unstressedForm(row, next);
    if (pauseAfter) return row.pause.value_or(row.mid);
    if (next == "ɹ" && row.rvar) return *row.rvar;
    if (next && isVowel(*next) && row.vowel) return *row.vowel;
    if (atStart && row.start) return *row.start;
    return row.mid;
}

std::string LuxTtsG2p::wordForm(const std::string& word, const std::optional<std::string>& tag, bool atEnd,
                                bool atStart, const std::optional<std::string>& next, bool pauseAfter,
                                bool stressAhead) const {
    // Spelling comes before the lexicon, so a capitalized abbreviation is not read as the
    // lower-case word with the same letters.
    if (spelledAsCapitals(word)) return spellLetters(word);
    if (tag) {
        // A reading chosen by context replaces the row's forms completely. A word without
        // readings, or without one for this tag, goes on to the normal lookup.
        const auto readings = homographs_.find(unicode::normalizedNFC(unicode::lowercased(word)));
        if (readings != homographs_.end())
            if (const auto reading = readings->second.find(*tag); reading != readings->second.end())
                return reading->second;
    }
    const auto* row = lookupRow(word);
    if (!row) return pronounceUnknown(word);
    return rowForm(*row, atEnd, atStart, next, pauseAfter, stressAhead);
}

std::string LuxTtsG2p::pronounceHyphenated(const std::vector<std::string>& parts, bool atEnd, bool atStart,
                                           const std::optional<std::string>& next, bool pauseAfter,
                                           bool stressAhead) const {
    // An entry for the whole compound wins over its parts and is the one case where a
    // sentence-start form can apply.
    const auto key = unicode::joined(parts, "-");
    if (const auto* row = lookupRow(key)) {
        if (spelledAsCapitals(key)) return spellLetters(key);
        return rowForm(*row, atEnd, atStart, next, pauseAfter, stressAhead);
    }
    std::string spoken;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        const auto& part = parts[index];
        const auto* row = lookupRow(part);
        if (index + 1 < parts.size()) {
            // Inner parts always take the middle form, since what follows them is the next part,
            // and the parts are joined without a space.
            spoken += row ? row->mid : pronounceUnknown(part);
        } else if (spelledAsCapitals(part)) {
            spoken += spellLetters(part);
        } else if (!row) {
            spoken += pronounceUnknown(part);
        } else {
            // The last part's form by what follows, without a start form.
            spoken += rowForm(*row, atEnd, false, next, pauseAfter, stressAhead);
        }
    }
    return spoken;
}

// Returns one string per unit, so a matched phrase yields a single entry for several items. The
// passes have a fixed order: units are chosen first, readings and pauses depend on the words
// before, and the forms on the pronunciation after, so the last pass runs from the end.
std::vector<std::string> LuxTtsG2p::pronounceSegment(const std::vector<Item>& items, bool atSentenceStart,
                                                     const std::vector<bool>& quoteFlags) const {
    const std::size_t c = items.size();
    // The flags may be shorter than the items; a missing one counts as unset.
    const auto quoted = [&](std::size_t index) { return index < quoteFlags.size() && quoteFlags[index]; };

    // A. Units: the longest phrase that may stand here, else the item alone.
    std::vector<Unit> units;
    for (std::size_t i = 0; i < c;) {
        const auto& item = items[i];
        if (item.kind != Item::Kind::word) {
            units.push_back({item.kind == Item::Kind::hyph ? Unit::Kind::hyph : Unit::Kind::literal, nullptr, i, 1});
            ++i;
            continue;
        }
        // The lower bound of 1 keeps a zero or negative limit from turning into a huge unsigned
        // number. With n = 1 the phrase search is skipped.
        const std::size_t n = std::min(c - i, static_cast<std::size_t>(std::max(maxPhraseLength_, 1)));
        const PhraseEntry* accepted = nullptr;
        std::size_t length = 0;
        for (std::size_t k = n; k >= 2 && !accepted; --k) {
            bool usable = true;
            std::vector<std::string> words;
            for (std::size_t j = i; j < i + k && usable; ++j) {
                // A flag on the first item is allowed, but one further in breaks the phrase, so a
                // phrase never runs across the start of a quotation.
                usable = items[j].kind == Item::Kind::word && (j == i || !quoted(j));
                if (usable) words.push_back(unicode::lowercased(items[j].text));
            }
            if (!usable) continue;
            const auto found = phrases_.find(unicode::normalizedNFC(unicode::joined(words, " ")));
            if (found == phrases_.end()) continue;
            const auto& e = found->second;
            const bool closes = i + k == c;
            // A phrase is accepted only if it has a form that can serve here. One with just a
            // final form must close the segment, and one with just a start form must open the
            // sentence and, if marked atEndOnly, close the segment too.
            if (e.mid || e.midcap || e.vowel || e.rvar || (e.final && closes) ||
                (i == 0 && atSentenceStart && (e.start || e.startcap) && (!e.atEndOnly || closes))) {
                accepted = &e;
                length = k;
            }
        }
        if (accepted) {
            units.push_back({Unit::Kind::phrase, accepted, i, length});
            i += length;
        } else {
            units.push_back({Unit::Kind::word, nullptr, i, 1});
            ++i;
        }
    }

    // B. Forwards: homograph readings from the words before, and pause points.
    std::vector<std::optional<std::string>> tags(units.size());
    std::vector<bool> pauseMarks(units.size(), false);
    // The first four count how long a reading stays in force, and `count` holds the items since
    // the last pause or quotation mark. A setting word uses up one step itself: verb = 2 drops to
    // 1 at once, tags the next word and then reaches 0. past = 3 therefore covers two words.
    int verb = 0, verbs = 0, noun = 0, past = 0, count = 0;
    for (std::size_t u = 0; u < units.size(); ++u) {
        const auto& unit = units[u];
        if (quoted(unit.first)) count = 0;
        if (unit.kind == Unit::Kind::word) {
            const auto& t = items[unit.first].text;
            // The tag is read before the unit's own words change the counters, so a word does not
            // influence its own reading.
            tags[u] = homographTag(t, verb, verbs, noun, past);
            // The pause falls before this word. It needs two items since the last break, so a
            // pause word at index 1 gets none and one at index 2 does, unless it is the last item.
            if (contains(pauseWords_, unicode::normalizedNFC(unicode::lowercased(t))) && count >= 2 &&
                unit.first + 1 != c) {
                pauseMarks[u] = true;
                count = 0;
            }
        }
        for (std::size_t j = unit.first; j < unit.first + unit.count; ++j) {
            if (items[j].kind == Item::Kind::word) {
                const auto& t = items[j].text;
                const auto w = withStraightApostrophes(unicode::lowercased(t));
                std::string base;
                // A lower-case "i" sets no context, but it still uses up a step of the counters
                // below.
                if (!(w == "i" && t != "I")) base = unicode::normalizedNFC(baseForm(w));
                if (base.empty()) {
                } else if (contains(pastf_, base)) {
                    past = 3, verb = 0, noun = 0;
                } else if (contains(verbf_, base)) {
                    verb = 2, verbs = 0, noun = 0;
                } else if (contains(verbsf_, base)) {
                    verbs = 2, past = 0, verb = 0, noun = 0;
                } else if (contains(nounf_, base)) {
                    noun = 2, past = 0, verbs = 0, verb = 0;
                }
                // Words in this set leave the counters alone, so a reading set before them still
                // reaches the word after them.
                if (base.empty() || !contains(verbextend_, base))
                    for (int* counter : {&verb, &verbs, &noun, &past})
                        if (*counter > 0) --*counter;
            }
            // The marked word itself is not counted, so two more items must pass before another
            // pause.
            if (!pauseMarks[u]) ++count;
        }
    }

    // C. Backwards: each form may look at what follows it.
    std::vector<std::string> outputs(units.size());
    std::optional<std::string> next;
    bool pauseAfter = false, stressAhead = false;
    // The index is compared before it is lowered, which lets the unsigned loop reach unit 0 and
    // stop.
    for (std::size_t u = units.size(); u-- > 0;) {
        const auto& unit = units[u];
        const bool atEnd = unit.first + unit.count == c;
        const bool atStart = atSentenceStart && unit.first == 0;
        std::string& out = outputs[u];
        switch (unit.kind) {
        case Unit::Kind::literal:
            // The text passes through unchanged, and its first character becomes `next` for the
            // unit before. A comma there prevents linking to the word behind it.
            out = items[unit.first].text;
            break;
        case Unit::Kind::word:
            out = wordForm(items[unit.first].text, tags[u], atEnd, atStart, next, pauseAfter, stressAhead);
            break;
        case Unit::Kind::hyph:
            out = pronounceHyphenated(items[unit.first].parts, atEnd, atStart, next, pauseAfter, stressAhead);
            break;
        case Unit::Kind::phrase: {
            const auto& e = *unit.phrase;
            const auto& firstWord = items[unit.first].text;
            const auto firstCharacter = charactersOf(firstWord);
            const bool capitalized = !firstCharacter.empty() && isUpperCharacter(firstCharacter.front());
            std::optional<std::string> chosen;
            // A missing start form leaves the choice empty, and the tests below go on to the
            // final, linked and middle forms.
            if (atStart) chosen = capitalized && e.startcap ? e.startcap : e.start;
            if (!chosen && atEnd && e.final) chosen = e.final;
            if (!chosen && next && !atEnd && !pauseAfter) {
                if (*next == "ɹ" && e.rvar)
                    chosen = e.rvar;
                else if (isVowel(*next) && e.vowel)
                    chosen = e.vowel;
            }
            // The middle form is not used at the end of the segment; a phrase without a final form
            // is built from its words there.
            if (!chosen && !atEnd) chosen = capitalized && e.midcap ? e.midcap : e.mid;
            if (chosen) {
                out = *chosen;
                break;
            }
            // No stored form fits, for example when a phrase has just a vowel form and a consonant
            // follows. The words are then spoken one by one in the middle form, with the final
            // form for the last word of the segment.
            std::vector<std::string> spoken;
            for (std::size_t j = unit.first; j < unit.first + unit.count; ++j) {
                const auto* row = lookupRow(items[j].text);
                if (!row)
                    spoken.push_back(pronounceUnknown(items[j].text));
                else
                    spoken.push_back(atEnd && j + 1 == unit.first + unit.count ? row->final.value_or(row->mid)
                                                                               : row->mid);
            }
            out = unicode::joined(spoken, " ");
            break;
        }
        }
        // Once set it stays set, so it tells the units further left that a primary stress comes
        // somewhere after them.
        if (out.find("ˈ") != std::string::npos) stressAhead = true;
        // Stress marks are skipped so that "ˈæpəl" offers "æ" for linking. An empty output offers
        // nothing.
        next = firstNonStressCharacter(out);
        // A break before this unit is a pause after the one to its left, which the loop handles
        // next.
        pauseAfter = pauseMarks[u] || quoted(unit.first);
    }
    return outputs;
}

}  // namespace velomir
