#pragma once
// Spoken formatting commands: the command word followed by a formatting phrase ("power comma",
// "power new line", "power open quote", "power all caps") becomes a mark, a line break, a bracket
// or a change of case; "power delete that" at the end is an end action. Pure functions over
// strings; the vocabulary is built once. The command word in force is read on every call.
#include "Sources/Quendra/Vocabulary/PhraseMatcher.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace foundation { class NameTagger; }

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

using Word = PhraseMatcher::Word;

// One command found in a text: from the command word (or a greeting swallowed with it) to the
// phrase's last word.
struct Match {
    unicode::TextRange range;
    Action action;
    bool operator==(const Match&) const = default;
};

// One formatted line: its text with every inserted "," as U+E000 and "..." as U+E001, so the
// cleaner's punctuation repairs leave them alone, and the marks inserted into it.
struct Line {
    std::string protectedText;
    std::vector<std::string> marks;
    bool operator==(const Line&) const = default;
};

// Lines and the break after each line but the last.
struct Formatted {
    std::vector<Line> lines;
    std::vector<std::string> breaks;
    bool operator==(const Formatted&) const = default;
};

struct Options {
    bool smartQuotes = true;   // generic quote commands give curly quotes
    bool barePhrases = false;  // "comma", "new line", ... count without the command word
    bool operator==(const Options&) const = default;
};

enum class EndAction { deleteThat, undoThat };

struct EndActionMatch {
    unicode::TextRange range;  // from the command word (or its greeting) to the end of the text
    std::string before;        // the text before it, trimmed
    EndAction action;
    bool operator==(const EndActionMatch&) const = default;
};

// One piece of the live preview.
struct PreviewRun {
    enum class Kind { text, mark, pill };
    Kind kind;
    std::string text;
    bool operator==(const PreviewRun&) const = default;
};

using OpenCounts = std::map<Pair, int>;

// Every phrase with its action, longest phrases first.
const std::vector<Row>& vocabulary();
// The most words any phrase has.
size_t maxPhraseWords();
// Words that keep a command word after them as a word ("the power period").
const std::vector<std::string>& determiners();
// The phrases that count without the command word when bare phrases are on.
const std::vector<std::vector<std::string>>& barePhrases();
// Apps whose quotes stay straight.
const std::vector<std::string>& codeEditors();

// The text's lower-cased runs of letters and digits with their ranges.
std::vector<Word> words(std::string_view text);
// The phrase the word list begins with: its number of words and its action.
std::optional<std::pair<size_t, Action>> action(const std::vector<std::string>& words);
// True when the text's words begin with a formatting phrase ("open bracket", "comma and").
bool isActionPhrase(std::string_view text);

// The commands of the text, in order.
std::vector<Match> matches(std::string_view text, bool barePhrases);
// The matches without generic brackets and quotes that found no partner.
std::vector<Match> resolvePairs(std::vector<Match> matches, std::string_view text);
// The opening and closing mark of a pair.
std::pair<std::string, std::string> pairMarks(Pair pair, bool smartQuotes);
// A bracket or quote command as the mark it puts (`left` closing, `right` opening), counting
// what is open; every other action unchanged.
Action resolveMark(const Action& action, OpenCounts& openCounts, bool smartQuotes);

// The text formatted by its commands; nothing when it holds none. Names known to `names` keep
// their capital where a recognizer full stop is undone.
std::optional<Formatted> apply(std::string_view text, const Options& options,
                               const foundation::NameTagger& names);
std::optional<Formatted> apply(std::string_view text, const Options& options);
// The lines joined by their breaks, the placeholders turned back into "," and "...".
std::string joinLines(const Formatted& formatted);
// True when the text holds every mark at least as often as the list does.
bool marksKept(const std::vector<std::string>& marks, std::string_view text);

// The end action ("power delete that", "power undo that", "power revert") ending the text.
std::optional<EndActionMatch> endAction(std::string_view text);
// "<command word> undo that" or "<command word> delete that", for logs and checks.
std::string endPhrase(bool undo);

// The options for the app the text goes to, with the system smart-quotes setting of the user
// defaults (missing counts as on); bare phrases stay off.
Options options(std::string_view appName);
// The system smart-quotes setting from its stored value: a Bool is itself, nothing means on.
bool smartQuotesSetting(std::optional<bool> stored);
Options options(std::string_view appName, bool smartQuotesSetting, bool barePhrases);

// The live preview: dictated text, marks and pills, without case changes or real line breaks.
std::vector<PreviewRun> previewRuns(std::string_view text, const Options& options);

std::string capitalizeFirst(std::string_view text);
// The first letter lower-cased unless the first word is "I", an acronym, one letter, or a name.
std::string lowercaseFirst(std::string_view text, const foundation::NameTagger& names);

}  // namespace quendra::PowerWords
