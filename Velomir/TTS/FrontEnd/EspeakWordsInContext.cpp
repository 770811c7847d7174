#include "Velomir/TTS/FrontEnd/EspeakWordsInContext.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"
#include "Velomir/TTS/FrontEnd/KokoroEspeakFrontEnd.hpp"

#include <algorithm>
#include <limits>
#include <utility>

namespace velomir::KokoroEspeakFrontEnd {
namespace {

// A clause longer than this goes as several lines: espeak-ng cuts long clauses itself.
constexpr std::size_t kMaximumWordsPerLine = 24;

// The sounds of a reading: no stress marks, no blanks.
std::u32string sounds(std::string_view reading) {
    std::u32string out;
    for (const auto scalar : unicode::codePoints(reading))
        if (scalar != U'ˈ' && scalar != U'ˌ' && scalar != U' ') out += scalar;
    return out;
}

std::size_t editDistance(std::u32string_view a, std::u32string_view b) {
    std::vector<std::size_t> previous(b.size() + 1), current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j)
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (a[i - 1] != b[j - 1])});
        std::swap(previous, current);
    }
    return previous[b.size()];
}

std::u32string joinedSounds(const std::vector<std::string>& readings, std::size_t first, std::size_t count) {
    std::u32string joined;
    for (std::size_t k = first; k < first + count; ++k) joined += sounds(readings[k]);
    return joined;
}

// `chunk` cut into `alone.size()` pieces (code points, stress marks kept with the sounds after
// them) that are nearest the readings alone.
std::vector<std::string> splitChunk(const std::string& chunk, const std::vector<std::string>& alone) {
    const auto scalars = unicode::codePoints(chunk);
    const auto parts = alone.size();
    std::vector<std::size_t> best;
    std::size_t bestCost = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> cuts(parts + 1, 0);
    cuts[parts] = scalars.size();
    // Every way of placing the cuts in order (two or three parts: at most a few hundred).
    const auto place = [&](auto& self, std::size_t part, std::size_t from) -> void {
        if (part == parts) {
            std::size_t cost = 0;
            for (std::size_t k = 0; k < parts; ++k)
                cost += editDistance(sounds(unicode::utf8(std::u32string_view(scalars).substr(cuts[k], cuts[k + 1] - cuts[k]))),
                                     sounds(alone[k]));
            if (cost < bestCost) bestCost = cost, best = cuts;
            return;
        }
        for (std::size_t at = from; at <= scalars.size(); ++at) {
            cuts[part] = at;
            self(self, part + 1, at);
        }
    };
    place(place, 1, 0);
    std::vector<std::string> pieces;
    for (std::size_t k = 0; k < parts; ++k)
        pieces.push_back(unicode::utf8(std::u32string_view(scalars).substr(best[k], best[k + 1] - best[k])));
    return pieces;
}

// Whether the readings differ in more than what running speech does at a word's edges: stress,
// a flapped t, a linking r before the next word.
bool readsTheSame(std::string_view inContext, std::string_view alone) {
    const auto plain = [](std::string_view reading) {
        auto out = sounds(reading);
        std::ranges::replace(out, U'T', U't');
        return out;
    };
    auto context = plain(inContext);
    const auto own = plain(alone);
    if (context.ends_with(U'ɹ') && !own.ends_with(U'ɹ')) context.pop_back();
    return context == own;
}

bool isCapitalized(std::string_view word) {
    const auto scalars = unicode::codePoints(word);
    return !scalars.empty() && unicode::isUppercase(scalars.front());
}

bool isAllCapitals(std::string_view word) {
    const auto scalars = unicode::codePoints(word);
    const auto letters = std::ranges::count_if(scalars, [](char32_t c) { return unicode::isLetter(c); });
    return letters >= 2 && std::ranges::none_of(scalars, [](char32_t c) { return unicode::isLetter(c) && !unicode::isUppercase(c); });
}

}  // namespace

std::vector<std::string> alignedReadings(const std::vector<std::string>& chunks, const std::vector<std::string>& alone) {
    // The cheapest way of giving the chunks to the words in order: a chunk to one word, one chunk
    // to two or three words, two or three chunks to one word.
    constexpr std::pair<std::size_t, std::size_t> steps[] = {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {1, 3}};
    constexpr auto none = std::numeric_limits<std::size_t>::max();
    const auto words = alone.size(), pieces = chunks.size();
    std::vector<std::vector<std::size_t>> cost(words + 1, std::vector<std::size_t>(pieces + 1, none));
    std::vector<std::vector<std::pair<std::size_t, std::size_t>>> step(words + 1, std::vector<std::pair<std::size_t, std::size_t>>(pieces + 1));
    cost[0][0] = 0;
    for (std::size_t i = 0; i <= words; ++i)
        for (std::size_t j = 0; j <= pieces; ++j) {
            if (cost[i][j] == none) continue;
            for (const auto& [a, b] : steps) {
                if (i + a > words || j + b > pieces) continue;
                const auto total = cost[i][j] + editDistance(joinedSounds(alone, i, a), joinedSounds(chunks, j, b));
                if (total < cost[i + a][j + b]) cost[i + a][j + b] = total, step[i + a][j + b] = {a, b};
            }
        }
    std::vector<std::string> readings(words);
    if (cost[words][pieces] == none) return readings;
    for (std::size_t i = words, j = pieces; i > 0;) {
        const auto [a, b] = step[i][j];
        i -= a, j -= b;
        if (a == 1) {
            std::vector<std::string> taken(chunks.begin() + std::ptrdiff_t(j), chunks.begin() + std::ptrdiff_t(j + b));
            readings[i] = unicode::joined(taken, " ");
        } else {
            const std::vector<std::string> parts(alone.begin() + std::ptrdiff_t(i), alone.begin() + std::ptrdiff_t(i + a));
            const auto pieces = splitChunk(chunks[j], parts);
            for (std::size_t k = 0; k < a; ++k) readings[i + k] = pieces[k];
        }
    }
    return readings;
}

std::vector<std::optional<std::string>> readingsInContext(const std::vector<KokoroAneEnglishPhonemizer::TextWord>& words,
                                                          const std::vector<std::string>& alone, const std::string& program) {
    std::vector<std::optional<std::string>> chosen(words.size());
    // The lines: each clause's words, with where each line's words begin.
    std::vector<std::string> lines;
    std::vector<std::size_t> firstWords;
    for (std::size_t k = 0; k < words.size(); ++k) {
        const bool starts = k == 0 || words[k - 1].markAfter || k - firstWords.back() == kMaximumWordsPerLine;
        if (starts) {
            lines.emplace_back();
            firstWords.push_back(k);
        } else {
            lines.back() += ' ';
        }
        lines.back() += words[k].word;
    }
    // A word after a name within a clause is read as espeak-ng reads it after a pronoun, the
    // subject a name stands for ("Kim lives", "Chen records"): one more line, "he" and the word.
    std::vector<std::pair<std::size_t, std::size_t>> afterNames;  // word, line
    for (std::size_t k = 1; k < words.size(); ++k) {
        const auto& name = words[k - 1].word;
        const bool named = !words[k - 1].markAfter && std::ranges::find(firstWords, k - 1) == firstWords.end() &&
                           isCapitalized(name) && !isAllCapitals(name) && !name.ends_with("'s") &&
                           !isCapitalized(words[k].word);
        if (!named) continue;
        afterNames.emplace_back(k, lines.size() + afterNames.size());
    }
    const auto clauseLines = lines.size();
    for (const auto& [k, line] : afterNames) lines.push_back("he " + words[k].word);
    std::vector<std::string> read;
    try {
        read = espeakReadings(lines, program);
    } catch (const KokoroAneError&) {
        return chosen;
    }
    for (std::size_t line = 0; line < clauseLines; ++line) {
        const auto first = firstWords[line];
        const auto end = line + 1 < clauseLines ? firstWords[line + 1] : words.size();
        const std::vector<std::string> lineAlone(alone.begin() + std::ptrdiff_t(first), alone.begin() + std::ptrdiff_t(end));
        const auto readings = alignedReadings(unicode::splitAtWhitespace(read[line]), lineAlone);
        for (std::size_t k = first; k < end; ++k) {
            const auto& reading = readings[k - first];
            if (reading.empty()) continue;
            if (isAllCapitals(words[k].word) || !readsTheSame(reading, alone[k])) chosen[k] = reading;
        }
    }
    for (const auto& [k, line] : afterNames) {
        const auto chunks = unicode::splitAtWhitespace(read[line]);
        if (chunks.size() == 2 && !readsTheSame(chunks[1], alone[k])) chosen[k] = chunks[1];
    }
    return chosen;
}

}  // namespace velomir::KokoroEspeakFrontEnd
