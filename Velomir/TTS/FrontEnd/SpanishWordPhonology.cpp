/*
 * Turns one written word into phonemes in stages. phonemizeWord normalizes the word, reduces it to
 * Spanish letters and maps these to segments; syllabify then settles the glides in place and
 * groups the segments, after which the stressed syllable is chosen and each nucleus is split where
 * a mark may go. Syllables hold positions in the segment list, so that list must keep its order
 * and length once they are built.
 */
#include "Velomir/TTS/FrontEnd/SpanishWordPhonology.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <array>
#include <utility>

namespace velomir::SpanishG2P {
namespace {

// Compared with the joined phones that segments() writes, not with letters, so the symbols must
// match exactly: ɡ and ɾ here, not g and r.
constexpr std::array<std::string_view, 13> onsetClusters{"pɾ", "bɾ", "tɾ", "dɾ", "kɾ", "ɡɾ", "fɾ",
                                                         "pl", "bl", "kl", "ɡl", "fl", "tl"};
// Keys are a vowel's phone followed by a glide's phone, as stored in the segments, before a glide
// is written as j or w.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> diphthongs{{
    {"ai", "I"}, {"au", "W"}, {"ei", "A"}, {"oi", "oɪ"}, {"eu", "eʊ"}, {"ui", "uj"}, {"ou", "oʊ"}}};

// The views end before the literal's terminator, so the U'\0' that segments() uses for "no next
// letter" belongs to no set.
bool isOneOf(char32_t c, std::u32string_view set) { return set.find(c) != std::u32string_view::npos; }
bool isFrontVowelLetter(char32_t c) { return isOneOf(c, U"eiéí"); }

Segment consonant(std::string phone) { return {std::move(phone), SegmentKind::consonant, false}; }

std::string phonesOf(const std::vector<std::size_t>& positions, const std::vector<Segment>& segments) {
    std::string text;
    for (const auto position : positions) text += segments[position].phone;
    return text;
}

bool isConsonantAt(const std::vector<Segment>& segments, std::size_t position) {
    return segments[position].kind == SegmentKind::consonant;
}

// Decides which i and u are full vowels. The list must not be empty, since the first element is
// read at once. The passes run in order and each sees the changes of the one before; a medial h
// counts as a consonant here although its phone is empty.
void resolveGlides(std::vector<Segment>& segments) {
    const std::size_t n = segments.size();
    auto isGlide = [&](std::size_t k) { return segments[k].kind == SegmentKind::glide; };
    if (isGlide(0) && (n == 1 || isConsonantAt(segments, 1))) segments[0].kind = SegmentKind::vowel;
    for (std::size_t k = 1; k < n; ++k) {
        if (!isGlide(k) || !isConsonantAt(segments, k - 1)) continue;
        // With no vowel beside it the glide has to carry the syllable itself, as both i and the
        // final vowel's neighbour would otherwise leave "chico" without a first nucleus.
        if (k == n - 1 || isConsonantAt(segments, k + 1)) segments[k].kind = SegmentKind::vowel;
    }
    // Hiatus after a consonant cluster: cli-en-te, cri-ar.
    for (std::size_t k = 1; k + 1 < n; ++k) {
        const auto& previous = segments[k - 1].phone;
        if (!isGlide(k) || segments[k + 1].kind != SegmentKind::vowel) continue;
        if (previous != "l" && previous != "r" && previous != "ɾ") continue;
        // In "cliente" the l follows k, so i becomes a vowel and the word has three syllables; in
        // "seria" the ɾ follows a vowel and i stays a glide. Testing k == 1 first also keeps k - 2
        // from wrapping below zero.
        if (k == 1 || isConsonantAt(segments, k - 2) || previous == "r") segments[k].kind = SegmentKind::vowel;
    }
    // Of two glides in a row the second becomes the vowel: "ciudad" gives θju and "Ruiz" gives
    // rwi. Going left to right, a glide just turned into a vowel no longer pairs with the one
    // after it.
    for (std::size_t k = 1; k < n; ++k)
        if (isGlide(k - 1) && isGlide(k)) segments[k].kind = SegmentKind::vowel;
}

std::vector<std::vector<std::size_t>> nuclei(const std::vector<Segment>& segments) {
    std::vector<std::vector<std::size_t>> found;
    bool inRun = false, currentHasVowel = false;
    for (std::size_t k = 0; k < segments.size(); ++k) {
        const auto kind = segments[k].kind;
        if (kind == SegmentKind::consonant) {
            inRun = false;
            continue;
        }
        const bool isVowel = kind == SegmentKind::vowel;
        // A second full vowel opens a new nucleus, so "leer" has two. A glide between two vowels
        // stays with the earlier one: "paranoia" ends in the nuclei "oi" and "a".
        if (!inRun || (isVowel && currentHasVowel)) {
            found.emplace_back();
            currentHasVowel = false;
            inRun = true;
        }
        found.back().push_back(k);
        currentHasVowel = currentHasVowel || isVowel;
    }
    return found;
}

bool isOnsetCluster(const std::string& phones) {
    for (const auto cluster : onsetClusters)
        if (phones == cluster) return true;
    return false;
}

}  // namespace

// Only separate combining marks are removed, so a precomposed à passes unchanged; keepLetters
// therefore decomposes first.
std::string removeDiacritics(std::string_view text) {
    std::string kept;
    for (const char32_t c : unicode::codePoints(text))
        if (!unicode::isDiacritic(c)) unicode::appendUTF8(kept, c);
    return kept;
}

char32_t baseVowel(char32_t character) {
    switch (character) {
        case U'á': return U'a';
        case U'é': return U'e';
        case U'í': return U'i';
        case U'ó': return U'o';
        case U'ú':
        case U'ü': return U'u';
        default: return character;
    }
}

// Expects lower case, because `letters` has no capitals and they would be dropped.
std::string keepLetters(std::string_view text) {
    std::string kept;
    for (const auto& character : unicode::characters(text)) {
        const auto scalars = unicode::codePoints(character);
        // Letters of the Spanish set are taken whole before any decomposition, otherwise ñ would
        // turn into n and á would lose the accent that decides the stress.
        if (scalars.size() == 1 && isOneOf(scalars[0], letters)) {
            kept += character;
            continue;
        }
        const auto bare = removeDiacritics(unicode::normalizedNFD(character));
        const auto bareScalars = unicode::codePoints(bare);
        // A character made only of diacritics leaves nothing behind and must not count as all
        // letters.
        bool allLetters = !bareScalars.empty();
        for (const char32_t c : bareScalars) allLetters = allLetters && isOneOf(c, letters);
        if (allLetters) kept += bare;
    }
    return kept;
}

// Walks the letters once, looking ahead at most two. Branches that use up a digraph set `consumed`
// to 2, so its second letter is never read as a sound of its own.
std::vector<Segment> segments(std::u32string_view word) {
    std::vector<Segment> out;
    const std::size_t count = word.size();
    for (std::size_t i = 0; i < count;) {
        const char32_t letter = word[i];
        const bool isLast = i + 1 == count;
        const char32_t next = isLast ? U'\0' : word[i + 1];
        std::size_t consumed = 1;
        if (isOneOf(letter, U"aeoáéó")) {
            // The plain letters in this set are ASCII, so anything above 0x7F is á, é or ó.
            out.push_back({unicode::utf8(std::u32string(1, baseVowel(letter))), SegmentKind::vowel, letter > 0x7F});
        } else if (letter == U'í' || letter == U'ú') {
            // A written accent makes i or u a vowel from the start, which gives "país" two
            // syllables.
            out.push_back({unicode::utf8(std::u32string(1, baseVowel(letter))), SegmentKind::vowel, true});
        } else if (isOneOf(letter, U"iuü")) {
            // Only provisional: resolveGlides later turns some of these into vowels.
            out.push_back({unicode::utf8(std::u32string(1, baseVowel(letter))), SegmentKind::glide, false});
        } else if (letter == U'y') {
            if (!isLast && isOneOf(next, vowelLetters)) {
                out.push_back(consonant("ʝ"));
            } else if (isLast && !out.empty() && out.back().phone == "u") {
                // In "muy" the u carries the syllable and y closes it, giving "uj" instead of a
                // glide followed by a vowel.
                out.back().kind = SegmentKind::vowel;
                out.push_back(consonant("j"));
            } else {
                out.push_back({"i", SegmentKind::glide, false});
            }
        } else if (letter == U'c') {
            if (next == U'h') {
                out.push_back(consonant("ʧ"));
                consumed = 2;
            } else {
                out.push_back(consonant(isFrontVowelLetter(next) ? "θ" : "k"));
            }
        } else if (letter == U'q') {
            out.push_back(consonant("k"));
            if (next == U'u') consumed = 2;
        } else if (letter == U'g') {
            if (isLast && !out.empty() && out.back().phone == "n") {
                // Final ng is a single sound: "camping" ends in ŋ, and the g adds no segment.
                out.back().phone = "ŋ";
            } else if (isFrontVowelLetter(next)) {
                out.push_back(consonant("x"));
            } else {
                out.push_back(consonant("ɡ"));
                // The u in "guerra" is silent and skipped. In "pingüino" the next letter is ü, not
                // u, so it survives and is written w.
                if (next == U'u' && i + 2 < count && isFrontVowelLetter(word[i + 2])) consumed = 2;
            }
        } else if (letter == U'j') {
            out.push_back(consonant("x"));
        } else if (letter == U'h') {
            // The empty consonant separates vowels that would otherwise share a nucleus. At either
            // end of the word h has nothing to separate and leaves no segment.
            if (i != 0 && !isLast) out.push_back(consonant(""));
        } else if (letter == U'l') {
            out.push_back(consonant(next == U'l' ? "ʎ" : "l"));
            if (next == U'l') consumed = 2;
        } else if (letter == U'r') {
            if (next == U'r') {
                out.push_back(consonant("r"));
                consumed = 2;
            } else if (i == 0) {
                // Written single, r is still trilled at the start of a word.
                out.push_back(consonant("r"));
            } else if (out.empty()) {
                // Reached when an initial h left no segment; the check also protects the
                // out.back() below.
                out.push_back(consonant("ɾ"));
            } else {
                const auto& previous = out.back().phone;
                // Trilled after n, l and s, as in "honra". `previous` refers into `out`, so it
                // must not be used once push_back may have moved the elements.
                out.push_back(consonant(previous == "n" || previous == "l" || previous == "s" ? "r" : "ɾ"));
            }
        } else if (letter == U'ñ') {
            out.push_back(consonant("ɲ"));
        } else if (letter == U'v') {
            out.push_back(consonant("b"));
        } else if (letter == U'z') {
            out.push_back(consonant("θ"));
        } else if (letter == U'x') {
            // Two segments, so that a syllable boundary can fall between them: "examen" divides as
            // ek-sa-men.
            out.push_back(consonant("k"));
            out.push_back(consonant("s"));
        } else {
            out.push_back(consonant(unicode::utf8(std::u32string(1, letter))));
        }
        i += consumed;
    }
    return out;
}

std::optional<std::vector<Syllable>> syllabify(std::vector<Segment>& segments) {
    if (segments.empty()) return std::nullopt;
    // Has to come before nuclei(), which relies on the final kinds. The caller's segments are
    // changed and must be the ones used with the returned positions.
    resolveGlides(segments);
    const auto found = nuclei(segments);
    if (found.empty()) return std::nullopt;
    std::vector<Syllable> syllables(found.size());
    // Whatever precedes the first nucleus opens the first syllable, however many consonants there
    // are.
    for (std::size_t k = 0; k < found.front().front(); ++k) syllables.front().onset.push_back(k);
    for (std::size_t s = 0; s < found.size(); ++s) {
        syllables[s].nucleus = found[s];
        const std::size_t after = found[s].back() + 1;
        if (s + 1 == found.size()) {
            for (std::size_t k = after; k < segments.size(); ++k) syllables[s].coda.push_back(k);
            break;
        }
        const std::size_t nextNucleus = found[s + 1].front();
        const std::size_t between = nextNucleus - after;
        std::size_t opening = between;
        // A lone consonant opens the next syllable. Of several, the last two do if they form a
        // cluster, otherwise just the last: "entre" divides as en-tre.
        if (between >= 2)
            opening = isOnsetCluster(segments[nextNucleus - 2].phone + segments[nextNucleus - 1].phone) ? 2 : 1;
        for (std::size_t k = after; k < nextNucleus - opening; ++k) syllables[s].coda.push_back(k);
        for (std::size_t k = nextNucleus - opening; k < nextNucleus; ++k) syllables[s + 1].onset.push_back(k);
    }
    return syllables;
}

std::size_t stressedSyllable(std::u32string_view word, const std::vector<Segment>& segments,
                             const std::vector<Syllable>& syllables) {
    // A written accent overrides the ending rule, and the first one found wins.
    for (std::size_t s = 0; s < syllables.size(); ++s)
        for (const auto position : syllables[s].nucleus)
            if (segments[position].accented) return s;
    if (syllables.size() == 1 || word.empty()) return syllables.size() - 1;
    // Judged by the last letter, not the last phone: "queso" is stressed on the last but one
    // syllable, "ciudad" on the last. A final y is not in the set, so it counts as a consonant.
    return isOneOf(word.back(), U"aeiouns") ? syllables.size() - 2 : syllables.size() - 1;
}

std::pair<std::string, std::string> splitNucleus(const std::vector<std::size_t>& nucleus,
                                                 const std::vector<Segment>& segments) {
    auto written = [&](std::size_t position) -> std::string {
        const auto& segment = segments[position];
        if (segment.kind != SegmentKind::glide) return segment.phone;
        return segment.phone == "i" ? "j" : "w";
    };
    auto joinedFrom = [&](std::size_t from, std::size_t to) {
        std::string text;
        for (std::size_t k = from; k < to; ++k) text += written(nucleus[k]);
        return text;
    };
    const std::size_t size = nucleus.size();
    // A closing vowel and glide merge into one entry, and anything earlier goes before the mark:
    // "buey" gives "w" and "A".
    if (size >= 2 && segments[nucleus[size - 1]].kind == SegmentKind::glide &&
        segments[nucleus[size - 2]].kind == SegmentKind::vowel) {
        const auto pair = segments[nucleus[size - 2]].phone + segments[nucleus[size - 1]].phone;
        for (const auto& [key, entry] : diphthongs)
            if (pair == key) return {joinedFrom(0, size - 2), std::string(entry)};
    }
    // The mark goes before the first full vowel, so "ue" in "cuento" splits into "w" and "e".
    std::size_t stressAt = size - 1;
    for (std::size_t k = 0; k < size; ++k)
        if (segments[nucleus[k]].kind == SegmentKind::vowel) {
            stressAt = k;
            break;
        }
    return {joinedFrom(0, stressAt), joinedFrom(stressAt, size)};
}

std::string phonemizeWord(std::string_view word, Stress stress) {
    // Composing first matters: n with a separate tilde would otherwise reach keepLetters as two
    // scalars and come out as n.
    const auto w = unicode::codePoints(unicode::lowercased(unicode::normalizedNFC(word)));
    constexpr std::u32string_view adverbEnding = U"mente";
    // The stem is converted as a word of its own, so "rápidamente" keeps the stress of "rápida".
    // The ending is a fixed text and thus bypasses the change from e to ɛ below.
    if (stress == Stress::primary && w.size() >= 7 && std::u32string_view(w).ends_with(adverbEnding))
        return phonemizeWord(unicode::utf8(std::u32string_view(w).substr(0, w.size() - adverbEnding.size())),
                             Stress::primary) +
               "mˈente";
    auto wordSegments = segments(unicode::codePoints(keepLetters(unicode::utf8(w))));
    const auto syllables = syllabify(wordSegments);
    // Without a syllable there is no place for a mark: "pst" comes out as its bare phones, "123"
    // as an empty string.
    if (!syllables) {
        std::string phones;
        for (const auto& segment : wordSegments) phones += segment.phone;
        return phones;
    }
    const std::size_t stressed = stressedSyllable(w, wordSegments, *syllables);
    std::string out;
    for (std::size_t i = 0; i < syllables->size(); ++i) {
        const auto& syllable = (*syllables)[i];
        auto [before, after] = splitNucleus(syllable.nucleus, wordSegments);
        std::optional<char32_t> mark;
        if (i == stressed) {
            if (stress == Stress::secondary) mark = secondaryStressMark;
            if (stress == Stress::primary) {
                mark = primaryStressMark;
                const bool closedByN = !syllable.coda.empty() && wordSegments[syllable.coda.front()].phone == "n";
                const bool followedByConsonant =
                    syllable.coda.size() > 1 || (i + 1 < syllables->size() && !(*syllables)[i + 1].onset.empty());
                // Stressed e opens before n plus another consonant, as in "cuento"; in "también"
                // nothing follows the n and e stays.
                if (after == "e" && closedByN && followedByConsonant) after = "ɛ";
            }
        } else if (stress == Stress::primary && i % 2 == 0 && i + 1 < stressed) {
            mark = secondaryStressMark;
        }
        out += phonesOf(syllable.onset, wordSegments) + before;
        if (mark) unicode::appendUTF8(out, *mark);
        out += after + phonesOf(syllable.coda, wordSegments);
    }
    return out;
}

}  // namespace velomir::SpanishG2P
