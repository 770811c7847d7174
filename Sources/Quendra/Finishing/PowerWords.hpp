#pragma once
// The vocabulary of spoken formatting commands ("comma", "new line", "open quote", ...) and the
// test whether a text begins with one.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quendra::PowerWords {

enum class Side { open, close, toggle };
enum class Pair { round, square, curly, angle, quotes, straightQuotes, curlyQuotes, singleQuotes, straightSingleQuotes };

struct Action {
    enum class Kind { left, end, right, join, lineBreak, pair, enDash, allCaps, capsOn, capsOff };
    Kind kind;
    std::string mark;  // left, end, right, join, lineBreak
    Pair pair = Pair::round;
    Side side = Side::toggle;
    bool operator==(const Action&) const = default;
};

struct Row {
    std::vector<std::string> words;
    Action action;
};

// Every phrase with its action, longest phrases first.
const std::vector<Row>& vocabulary();
// The most words any phrase has.
size_t maxPhraseWords();
// The phrase the word list begins with: its number of words and its action.
std::optional<std::pair<size_t, Action>> action(const std::vector<std::string>& words);
// True when the text's words begin with a formatting phrase ("open bracket", "comma and").
bool isActionPhrase(std::string_view text);

}  // namespace quendra::PowerWords
