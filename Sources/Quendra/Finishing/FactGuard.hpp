#pragma once
// The fact guard: reads the facts of a rules text and of a model's rewrite of it (days and
// months, money and percent units, numbers in digits or words, capitalised names, addresses)
// and says which the rewrite lost or added. It lets through what a good rewrite does ("twenty
// five" as 25, a spoken list as a numbered one, a brand's capital) and stops a moved day, a changed
// time, amount, currency or name, or an invented name. A spoken correction in the input lets go
// only what it withdraws: the value said after the cue must stay and the one it replaces must
// not come back; additions never pass. Pure functions; the word tables are built once and shared.
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quendra {

class FactGuard {
public:
    struct Facts {
        std::map<std::string, int> dates;  // day or month word -> occurrences
        std::set<std::string> units;       // "percent", "dollar", "euro", "pound", "yen", "cent"
        std::vector<std::string> numbers;  // required numbers, in reading order
        std::vector<std::string> optional; // numbers a rewrite may drop (a spoken "one", "second")
        std::vector<std::string> all;      // every number, in reading order
        std::set<std::string> words;       // lower-case words, and their pieces at apostrophes
        std::set<std::string> joined;      // two and three neighbouring words written together
        std::set<std::string> capitalised; // words written with a capital, lower-cased
        std::set<std::string> names;       // capitalised words not at a sentence start
        std::set<std::string> contacts;    // addresses, links and domains as letters and digits
        std::string stream;                // the text's letters and digits, without "at" and "dot"
    };

    // What changed: kinds in the order "day", "unit", "number", "name", "address", and the
    // detail parts ("unit lost dollar; unit added euro").
    struct Change {
        std::vector<std::string> kinds;
        std::string detail;
        bool operator==(const Change&) const = default;
    };

    // The error of a rewrite that changed the facts; what() is "facts changed (<kinds>)".
    class Changed : public std::runtime_error {
    public:
        explicit Changed(Change change);
        const std::vector<std::string>& kinds() const { return change_.kinds; }
        const std::string& detail() const { return change_.detail; }

    private:
        Change change_;
    };

    // What the input's spoken corrections withdraw. Where a cue ("no wait", "sorry,") has facts
    // after it, facts of the clause just before it are `replaced`: a rewrite must drop them.
    // When the clause after the cue says some of them again ("Carlos and Mei, actually no, just
    // Mei"), those not said again are replaced; otherwise as many as the new ones of their kind,
    // the nearest to the cue ("Tuesday, no wait, Thursday"). A day or number said again is
    // `droppable` before the cue, as it is counted after it. Where the cue has no facts after it
    // ("I mean the bags"), the facts of the clause before it are droppable: they may go or
    // stay. `outside` holds the facts of the input without the clauses before the cues.
    // `inputFacts` are the facts of `input`.
    struct Withdrawn {
        Facts replaced;   // in dates, units, all (the numbers), names, contacts
        Facts droppable;  // the same
        Facts outside;
    };
    static Withdrawn withdrawn(std::string_view input, const Facts& inputFacts);
    // What the input's spoken corrections take back as text: for each cue, the clause just before
    // it and the cue ("Tuesday, no wait" of "We meet Tuesday, no wait, Thursday."), in order.
    static std::vector<std::string> correctedClauses(std::string_view input);

    // Nothing when the output keeps the input's facts. A change's detail names what was lost,
    // added, or withdrawn and kept ("day kept withdrawn tuesday"). A `rephrasing` (an edit of
    // selected text in other words) may open a sentence with a new word: only a new capitalised
    // word inside a sentence counts as an added name there.
    static std::optional<Change> check(std::string_view input, std::string_view output, bool rephrasing = false);

    // One kind's changes: what the output lost, added, and kept of what a correction withdrew.
    struct KindChange {
        std::string kind;
        std::vector<std::string> lost, added, kept;
    };
    // The kinds that changed, in the order of `Change::kinds`; `check` is their change.
    static std::vector<KindChange> compare(std::string_view input, std::string_view output, bool rephrasing);
    static std::optional<Change> changeOf(const std::vector<KindChange>& kinds);

    // Which changes count in an edit of selected text (a rephrasing). The default, for an edit
    // that keeps the content, counts every change.
    struct Scope {
        bool lost = true;          // a fact of the selection missing from the answer
        bool added = true;         // a fact of the answer that neither the selection nor `allowed` holds
        bool translated = false;   // another language: days, units and numbers in words are not read;
                                   // the numbers written in digits and the addresses count both ways, a
                                   // name lost counts, a new capitalised word does not
        std::string_view allowed;  // text whose facts the answer may add (the edit's instruction)
    };
    static std::optional<Change> checkEdit(std::string_view selection, std::string_view answer, const Scope& scope);
    // The numbers written in digits, in reading order, their separators dropped ("5,400" and
    // "5.400" are "5400"; "10:30" is "10" and "30"); runs of zeros after a colon are no numbers.
    static std::vector<std::string> digitRuns(std::string_view text);
    static Facts facts(std::string_view text, bool isOutput);
    // The spoken corrections that let a rewrite lose facts ("no wait", "delete that", ...).
    static std::vector<std::string_view> correctionCues();

    // Reads the numbers of `tokens` (lower-case words and digit runs) into `facts`.
    static void spokenNumbers(const std::vector<std::string>& tokens, bool isOutput, Facts& facts);
    static void addNumber(double value, bool optional, Facts& facts);
    // The numbers the output lost and added.
    static std::pair<std::vector<std::string>, std::vector<std::string>> compareNumbers(
        const Facts& input, const Facts& output);
    // Lower case, letters and digits only.
    static std::string contactKey(std::string_view text);
};

}  // namespace quendra
