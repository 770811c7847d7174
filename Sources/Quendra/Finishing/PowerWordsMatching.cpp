// Finding the spoken commands of a text and pairing generic brackets and quotes.
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Finishing/PowerWordsText.hpp"
#include "Sources/Quendra/Vocabulary/CommandWordMatching.hpp"
#include "Sources/Quendra/Vocabulary/EndPhraseText.hpp"

#include <algorithm>

namespace quendra::PowerWords {
namespace {

bool contains(const std::vector<std::string>& list, const std::string& word) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

std::u32string between(std::string_view text, const Word& a, const Word& b) {
    return unicode::codePoints(text.substr(a.range.end, b.range.begin - a.range.end));
}

bool onlySpaces(const std::u32string& gap) {
    return std::all_of(gap.begin(), gap.end(), [](char32_t c) { return c == U' '; });
}

bool holdsLineBreak(const std::u32string& gap) { return std::any_of(gap.begin(), gap.end(), isLineBreak); }

// Looks at the words of one text by index. It holds a view and references, so the text, the words,
// the command word and the sound-alikes must outlive it.
struct Scan {
    std::string_view text;
    const std::vector<Word>& words;
    const std::string& commandWord;
    const std::vector<std::string>& soundAlikes;

    // A prefix is enough, which lets "powercomma", heard as one word, be a candidate.
    bool beginsWithCommandWord(size_t i) const { return words[i].word.starts_with(commandWord); }
    bool spacesOnlyBefore(size_t i) const { return i >= 1 && onlySpaces(between(text, words[i - 1], words[i])); }

    // The command whose phrase follows the command-word candidate at i; the index of its last word.
    std::optional<std::pair<size_t, Action>> afterCommandWord(size_t i) const {
        bool determinerBefore = i >= 1 && contains(determiners(), words[i - 1].word) && spacesOnlyBefore(i);
        bool glued = beginsWithCommandWord(i) && words[i].word.size() > commandWord.size();
        std::vector<std::string> phrase;
        if (glued) phrase.push_back(words[i].word.substr(commandWord.size()));
        for (size_t j = i + 1; j < words.size() && phrase.size() < maxPhraseWords(); ++j) {
            // A phrase does not run over a line break, so "power" at the end of one line and "new
            // line" on the next give no command.
            if (holdsLineBreak(between(text, words[j - 1], words[j]))) break;
            phrase.push_back(words[j].word);
        }
        auto found = action(phrase);
        if (!found) return std::nullopt;
        // After a determiner the words are more likely plain speech: "the power period" is
        // refused, while "the power new line" passes, because its phrase has two words and the
        // command word is exact and stands alone.
        if (determinerBefore && (found->first < 2 || glued || !beginsWithCommandWord(i))) return std::nullopt;
        // found->first counts phrase words. A glued word is itself the first of them, so
        // "powercomma" at 1 ends at 1, while "power new line" at 0 ends at 2.
        size_t last = glued ? i + found->first - 1 : i + found->first;
        return std::pair{last, found->second};
    }

    std::optional<std::pair<size_t, Action>> bare(size_t i) const {
        // Without the test for the command word, the "comma" of a refused "the power comma" would
        // come back as a bare phrase.
        if (i >= 1 && (contains(determiners(), words[i - 1].word) || beginsWithCommandWord(i - 1)) &&
            spacesOnlyBefore(i))
            return std::nullopt;
        // The rows run from the longest phrase to the shortest, so the first hit is the longest
        // one.
        for (const auto& row : vocabulary()) {
            const auto& bares = barePhrases();
            if (std::find(bares.begin(), bares.end(), row.words) == bares.end()) continue;
            if (i + row.words.size() > words.size()) continue;
            bool equal = true;
            for (size_t k = 0; k < row.words.size() && equal; ++k) {
                equal = words[i + k].word == row.words[k] &&
                        (k == 0 || !holdsLineBreak(between(text, words[i + k - 1], words[i + k])));
            }
            if (equal) return std::pair{i + row.words.size() - 1, row.action};
        }
        return std::nullopt;
    }

    bool greetingBefore(size_t i, size_t previousEnd) const {
        // A greeting that already belongs to the previous match is not taken again, and "power"
        // swallows none.
        if (commandWord == "power" || i < 1 || words[i - 1].range.begin < previousEnd) return false;
        if (!contains(CommandWord::greetings(), words[i - 1].word)) return false;
        auto gap = between(text, words[i - 1], words[i]);
        return std::all_of(gap.begin(), gap.end(),
                           [](char32_t c) { return unicode::isWhitespace(c) || isSoftPunctuation(c); });
    }
};

}  // namespace

std::vector<Match> matches(std::string_view text, bool barePhrases) {
    auto found = words(text);
    std::string commandWord = unicode::joined(unicode::splitOmittingEmpty(currentCommandWord(), ' '), " ");
    auto soundAlikes = CommandWord::Variants::of(commandWord).beforePunctuation;
    Scan scan{text, found, commandWord, soundAlikes};
    std::vector<Match> result;
    size_t previousEnd = 0;
    // The body moves i itself: by one word, or past the whole command, which keeps the matches in
    // order and apart.
    for (size_t i = 0; i < found.size();) {
        std::optional<std::pair<size_t, Action>> command;
        bool candidate = scan.beginsWithCommandWord(i) || contains(soundAlikes, found[i].word);
        if (candidate) command = scan.afterCommandWord(i);
        size_t first = i;
        if (command && scan.greetingBefore(i, previousEnd)) first = i - 1;
        if (!command && barePhrases) command = scan.bare(i);
        if (!command) {
            ++i;
            continue;
        }
        result.push_back({{found[first].range.begin, found[command->first].range.end}, command->second});
        previousEnd = found[command->first].range.end;
        i = command->first + 1;
    }
    return result;
}

// Generic commands such as "brackets" open and close by turns. One left over at the end is
// dropped, so its words stay in the text as spoken: "brackets x brackets y brackets" pairs the
// first two and drops the third.
std::vector<Match> resolvePairs(std::vector<Match> matches, std::string_view text) {
    auto onlySoft = [](std::string_view part) { return droppingLeadingSoft(part).empty(); };
    // A command that is the whole text is kept even without a partner.
    if (matches.size() == 1 && onlySoft(text.substr(0, matches[0].range.begin)) &&
        onlySoft(text.substr(matches[0].range.end)))
        return matches;
    std::map<Pair, std::vector<size_t>> stacks;
    for (size_t i = 0; i < matches.size(); ++i) {
        const Action& act = matches[i].action;
        if (act.kind != Action::Kind::pair) continue;
        auto& stack = stacks[act.pair];
        // A close on an empty stack pushes nothing and is kept as a match.
        if (act.side == Side::open) stack.push_back(i);
        else if (!stack.empty()) stack.pop_back();
        else if (act.side == Side::toggle) stack.push_back(i);
    }
    std::vector<bool> dropped(matches.size(), false);
    // What is left on a stack has no partner. An explicit open stays all the same, as in "(page
    // two".
    for (const auto& [pair, stack] : stacks)
        for (size_t i : stack) dropped[i] = matches[i].action.side == Side::toggle;
    std::vector<Match> kept;
    for (size_t i = 0; i < matches.size(); ++i)
        if (!dropped[i]) kept.push_back(std::move(matches[i]));
    return kept;
}

std::pair<std::string, std::string> pairMarks(Pair pair, bool smartQuotes) {
    switch (pair) {
        case Pair::round: return {"(", ")"};
        case Pair::square: return {"[", "]"};
        case Pair::curly: return {"{", "}"};
        case Pair::angle: return {"<", ">"};
        case Pair::quotes: return smartQuotes ? std::pair<std::string, std::string>{"\u201C", "\u201D"}
                                              : std::pair<std::string, std::string>{"\"", "\""};
        case Pair::straightQuotes: return {"\"", "\""};
        case Pair::curlyQuotes: return {"\u201C", "\u201D"};
        case Pair::singleQuotes: return {"\u2018", "\u2019"};
        case Pair::straightSingleQuotes: return {"'", "'"};
    }
    return {};
}

// Turns a pair command into one mark: a closing one clings to the text before it, an opening one
// to the text after. Two toggles in a row take the count from 0 to 1 and back to 0.
Action resolveMark(const Action& act, OpenCounts& openCounts, bool smartQuotes) {
    if (act.kind != Action::Kind::pair) return act;
    int& count = openCounts[act.pair];
    auto [opening, closing] = pairMarks(act.pair, smartQuotes);
    if (act.side == Side::close || (act.side == Side::toggle && count > 0)) {
        // A close without an open still gives its mark; the count stays at 0.
        count = std::max(count - 1, 0);
        return Action{Action::Kind::left, closing};
    }
    ++count;
    return Action{Action::Kind::right, opening};
}

}  // namespace quendra::PowerWords
