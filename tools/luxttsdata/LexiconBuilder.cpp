/*
 * Selects headwords from a word list, gives each its readings by position and writes the rows as
 * text. lexiconRows works in two passes: the first finds every word's mid and notes the rows
 * without a primary stress, the second asks for further forms of those rows alone. Readings are
 * cut apart as the sources gave them and mapped afterwards, because the follower's reading must
 * match the end of the phrase byte for byte.
 */
#include "tools/luxttsdata/LexiconBuilder.hpp"

#include <array>
#include <unordered_set>

namespace luxttsdata {
namespace {

// Bytes outside ASCII, hyphens and digits refuse a word, as does having no letter at all, such as
// a lone apostrophe.
bool isHeadword(std::string_view word) {
    if (word.empty() || word.ends_with("'s")) return false;
    bool letter = false;
    for (const char c : word) {
        const bool isLetter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!isLetter && c != '\'') return false;
        letter = letter || isLetter;
    }
    return letter;
}

// "NASA", "MC": espeak-ng reads capitals before another word in ways of its own (it took
// "MC cat" for the prefix of "McCat"), so they are read alone.
bool isCapitals(std::string_view word) {
    std::size_t letters = 0;
    for (const char c : word) {
        if (c >= 'a' && c <= 'z') return false;
        letters += c >= 'A' && c <= 'Z' ? 1 : 0;
    }
    // One capital is not enough, so "I" and "A" are still read before another word.
    return letters >= 2;
}

// Searches for the UTF-8 bytes of the primary mark; the secondary mark "ˌ" does not count.
bool hasPrimaryStress(std::string_view reading) { return reading.find("ˈ") != std::string_view::npos; }

// What `word` sounds like before `follower`: the running reading of the two, less the
// follower's own reading at its end; empty when espeak-ng joined the two into one.
std::string readingBefore(const ReadingSources& sources, const std::string& word, std::string_view follower,
                          const std::string& followerReading) {
    const auto both = sources.running(word + " " + std::string(follower));
    const auto suffix = " " + followerReading;
    // "ðə kˈæt" ends in " kˈæt" and leaves "ðə". "məkˈæt" has no blank before the follower, and a
    // bare "kˈæt" is shorter than the suffix; both give an empty result.
    if (both.size() <= suffix.size() || !both.ends_with(suffix)) return {};
    return both.substr(0, both.size() - suffix.size());
}

}  // namespace

std::vector<std::string> headwords(std::string_view wordList, const std::vector<std::string>& extra) {
    std::vector<std::string> words;
    std::unordered_set<std::string> seen;
    const auto add = [&](std::string_view word) {
        // emplace reports whether the word is new, so the first occurrence fixes its place in the
        // order.
        if (isHeadword(word) && seen.emplace(word).second) words.emplace_back(word);
    };
    std::size_t start = 0;
    while (start < wordList.size()) {
        auto end = wordList.find('\n', start);
        if (end == std::string_view::npos) end = wordList.size();
        auto line = wordList.substr(start, end - start);
        // Lists with CRLF line ends would otherwise lose all their words, as a carriage return is
        // no headword character.
        if (line.ends_with('\r')) line.remove_suffix(1);
        add(line);
        start = end + 1;
    }
    for (const auto& word : extra) add(word);
    return words;
}

std::vector<LexiconRow> lexiconRows(const std::vector<std::string>& words, const ReadingSources& sources,
                                    SymbolMapper& symbols) {
    std::vector<LexiconRow> rows;
    rows.reserve(words.size());
    // Holds indexes into rows, not into words: the two drift apart once a word without phonemes is
    // skipped.
    std::vector<std::size_t> weak;
    const auto cat = sources.running("cat");
    for (const auto& word : words) {
        // Inside running speech, before a word that begins with a consonant; alone when
        // espeak-ng joins the two, and for capitals.
        auto inRunningSpeech = isCapitals(word) ? std::string() : readingBefore(sources, word, "cat", cat);
        auto mid = symbols.map(inRunningSpeech.empty() ? sources.running(word) : inRunningSpeech);
        if (mid.empty()) continue;
        if (!hasPrimaryStress(mid)) weak.push_back(rows.size());
        LexiconRow row;
        row.headword = word;
        row.mid = std::move(mid);
        rows.push_back(std::move(row));
    }
    // With no weak word the clause-final source is not asked at all.
    if (weak.empty()) return rows;
    std::vector<std::string> weakWords;
    for (const auto index : weak) weakWords.push_back(rows[index].headword);
    // One call for all weak words; stressed[i] belongs to weak[i].
    const auto stressed = sources.clauseFinal(weakWords);
    const auto apple = sources.running("apple");
    const auto red = sources.running("red");
    for (std::size_t i = 0; i < weak.size(); ++i) {
        auto& row = rows[weak[i]];
        // An empty or identical stressed form adds nothing, so final, pause and unstr are then
        // left blank together.
        if (const auto alone = symbols.map(stressed.at(i)); !alone.empty() && alone != row.mid) {
            row.final = alone;
            row.pause = alone;
            row.unstr = row.mid;
        }
        // Capitals are not read before another word here either, for the reason given at
        // isCapitals.
        if (isCapitals(row.headword)) continue;
        if (const auto beforeVowel = symbols.map(readingBefore(sources, row.headword, "apple", apple));
            !beforeVowel.empty() && beforeVowel != row.mid)
            row.vowel = beforeVowel;
        // For "the", "ðə ɹˈɛd" gives "ðə" again, so rvar stays empty, while "ðɪ ˈæpəl" gives the
        // vowel form "ðɪ".
        if (const auto beforeR = symbols.map(readingBefore(sources, row.headword, "red", red));
            !beforeR.empty() && beforeR != row.mid)
            row.rvar = beforeR;
    }
    return rows;
}

std::string lexiconText(const std::vector<LexiconRow>& rows) {
    std::string text;
    for (const auto& row : rows) {
        const std::array<const std::string*, 7> variants{&row.mid,   &row.final, &row.unstr, &row.vowel,
                                                         &row.pause, &row.start, &row.rvar};
        // This order is the file's column order and differs from the order of LexiconRow's
        // members. Only empty fields at the end are cut; an empty one in between keeps its tab, so
        // later columns stay in place. At least mid is written.
        std::size_t used = variants.size();
        while (used > 1 && variants[used - 1]->empty()) --used;
        text += row.headword;
        for (std::size_t i = 0; i < used; ++i) text.append("\t").append(*variants[i]);
        text += '\n';
    }
    return text;
}

}  // namespace luxttsdata
