/*
 * Reads the facts of a text (days, units, numbers, names, addresses) into a Facts value and
 * compares those of a dictation with those of its rewrite. facts() first lifts out addresses, then
 * reads words, then units and numbers from what is left. compare() sets both sides against each
 * other, allowing for what the speaker withdrew, and yields one KindChange per kind that lost,
 * added or wrongly kept something. changeOf() turns that list into a Change with readable detail,
 * and check() chains the two, so an empty result means no difference was found.
 */
#include "Sources/Quendra/Finishing/FactGuard.hpp"

#include "Platform/NaturalLanguage/Regex.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace quendra {
namespace nl = naturallanguage;
namespace {

using WordSet = std::unordered_set<std::string>;
using Pattern = std::optional<nl::Regex>;

// Matched in lower case whatever the capitals in the text, so "monday" and "Monday" both count as
// a date.
const WordSet& dayAndMonthWords() {
    static const WordSet words = {
        "monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday",
        "today", "tomorrow", "yesterday", "tonight", "noon", "midnight", "january",
        "february", "april", "june", "july", "august", "september", "october", "november",
        "december"};
    return words;
}

// Counted only when written with a capital: "march" and "may" are ordinary words too.
const WordSet& capitalOnlyMonths() {
    static const WordSet words = {"march", "may"};
    return words;
}

// Fillers that can look like names when capitalised inside a sentence; compare() doesn't report
// their absence from the output.
const WordSet& wordsThatMayVanish() {
    static const WordSet words = {"well", "so",  "oh",   "yeah", "yes", "no",   "hey",
                                  "right", "alright", "anyway", "um", "uh", "like", "and",
                                  "but",  "also", "now", "then", "okay", "ok"};
    return words;
}

// Maps singular, plural and slang to one key, so "bucks" in the input and "$" in the output both
// give "dollar" and compare equal.
const std::unordered_map<std::string, std::string>& unitWords() {
    static const std::unordered_map<std::string, std::string> units = {
        {"percent", "percent"}, {"per cent", "percent"}, {"dollar", "dollar"},
        {"dollars", "dollar"},  {"bucks", "dollar"},     {"buck", "dollar"},
        {"euro", "euro"},       {"euros", "euro"},       {"pound", "pound"},
        {"pounds", "pound"},    {"yen", "yen"},          {"cent", "cent"},
        {"cents", "cent"}};
    return units;
}

// Lower-case phrases, with and without the inner comma since either may be written; "sorry" is
// listed only with its comma.
constexpr std::string_view correctionPhrases[] = {
    "no wait", "no, wait", "scratch that", "i mean", "actually no", "actually, no",
    "sorry,", "strike that", "delete that", "correction", "wait no", "wait, no"};

// Curly apostrophes become straight because wordsOf() joins a word only across "'"; a non-breaking
// space becomes a plain one.
std::string normalised(std::string_view text) {
    std::string out = unicode::replacingOccurrences(text, "\u2019", "'");
    out = unicode::replacingOccurrences(out, "\u2018", "'");
    return unicode::replacingOccurrences(out, "\u00A0", " ");
}

// Works on code points rather than bytes, so accented letters survive whole.
std::string lettersAndDigits(std::string_view text) {
    std::string out;
    for (char32_t c : unicode::codePoints(text))
        if (unicode::isLetter(c) || unicode::isDigit(c)) unicode::appendUTF8(out, c);
    return out;
}

const Pattern& contactPattern() {
    // An address starts where its run of address characters starts (the look-behind finds the
    // same matches, without trying every position of a long run again).
    static const Pattern pattern = nl::Regex::compile(
        "(?<![A-Za-z0-9._%+-])[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\\.[A-Za-z0-9-]+)+|(?:https?://|www\\.)[^\\s,;]+|"
        "\\b[A-Za-z0-9-]+(?:\\.[A-Za-z0-9-]+)*\\.(?:com|org|net|io|ai|co|dev|app|gov|edu|jp|uk|"
        "me|us|ca|au|de)\\b(?:/[^\\s,;]*)?");
    return pattern;
}

struct Word {
    std::u32string written;
    bool atSentenceStart;
};

// Runs of letters; an apostrophe joins a word only right after one of its letters. A word is at
// a sentence start at the beginning and after ".", "!", "?", ":" or a line break, unless a digit
// came between.
std::vector<Word> wordsOf(std::string_view text) {
    std::vector<Word> words;
    std::u32string points = unicode::codePoints(text);
    // The extra space ends the last word, which would otherwise never be pushed.
    points.push_back(U' ');
    bool atSentenceStart = true;
    Word current{{}, false};
    for (char32_t c : points) {
        if (unicode::isLetter(c)) {
            if (current.written.empty()) current.atSentenceStart = atSentenceStart;
            current.written.push_back(c);
            continue;
        }
        if (c == U'\'' && !current.written.empty() && unicode::isLetter(current.written.back())) {
            current.written.push_back(c);
            continue;
        }
        if (!current.written.empty()) {
            words.push_back(std::move(current));
            current = Word{{}, false};
            // Cleared before the current character is looked at, so the full stop right after a
            // word can set it again for the next one.
            atSentenceStart = false;
        }
        if (c == U'.' || c == U'!' || c == U'?' || c == U':' || c == U'\n' || c == U'\r')
            atSentenceStart = true;
        else if (unicode::isDigit(c))
            atSentenceStart = false;
    }
    return words;
}

// Fills the word, date and name sets. Words are stored in lower case, whole and split at
// apostrophes: "let's" adds "let's", "let" and "s".
void readWords(std::string_view text, FactGuard::Facts& facts) {
    std::vector<std::string> wordList;
    for (const Word& word : wordsOf(text)) {
        std::string written = unicode::trimmed(unicode::utf8(word.written), U"'");
        if (written.empty()) continue;
        std::string lower = unicode::lowercased(written);
        wordList.push_back(lower);
        facts.words.insert(lower);
        for (auto& piece : unicode::splitOmittingEmpty(lower, '\'')) facts.words.insert(piece);

        bool capital = unicode::isUppercase(unicode::codePoints(written).front());
        if (dayAndMonthWords().count(lower) || (capital && capitalOnlyMonths().count(lower)))
            facts.dates[lower] += 1;
        bool neverAName = lower == "i" || lower == "ok" || lower == "okay" || lower.rfind("i'", 0) == 0;
        if (capital && !neverAName) {
            // Drops a possessive ending, so "Quenny's" and "Quenny" give the same name.
            std::string name = lower.substr(0, lower.find('\''));
            facts.capitalised.insert(name);
            bool monthOrDay = dayAndMonthWords().count(name) || capitalOnlyMonths().count(name);
            // At a sentence start the capital proves nothing, so such a word goes into
            // `capitalised` alone. Days, months and single letters are no names either.
            if (!word.atSentenceStart && !monthOrDay && unicode::codePoints(written).size() > 1)
                facts.names.insert(name);
        }
    }
    // Neighbouring words run together in twos and threes, so that "power point" in the input
    // accounts for "PowerPoint" in the output. Writing the bound as i + 1 keeps an empty list from
    // wrapping below zero.
    for (size_t i = 0; i + 1 < wordList.size(); ++i) {
        facts.joined.insert(wordList[i] + wordList[i + 1]);
        if (i + 2 < wordList.size()) facts.joined.insert(wordList[i] + wordList[i + 1] + wordList[i + 2]);
    }
}

// Rewrites signs and separators until words and digits can be read as plain tokens: "$1,200"
// becomes "dollar" and "1200", "twenty-five" becomes "twenty" and "five". Units go into a set, so
// how often one occurs isn't compared.
void readUnitsAndNumbers(std::string_view text, bool isOutput, FactGuard::Facts& facts) {
    static const Pattern thousandsSeparator = nl::Regex::compile("(?<=\\d),(?=\\d{3})");
    static const Pattern colonBetweenDigits = nl::Regex::compile("(?<=\\d):(?=\\d)");
    static const Pattern token = nl::Regex::compile("\\d+(?:\\.\\d+)?[a-z]*|[a-z]+");
    if (!token) return;
    std::string t = unicode::lowercased(text);
    // The spaces around each word keep it from fusing with its neighbour: "50%" must give "50" and
    // "percent", not the single token "50percent".
    for (auto [sign, word] : {std::pair{"$", " dollar "}, {"%", " percent "}, {"\u20AC", " euro "},
                              {"\u00A3", " pound "}, {"\u00A5", " yen "}})
        t = unicode::replacingOccurrences(t, sign, word);
    t = nl::replaceAll(thousandsSeparator, t, "");
    t = nl::replaceAll(colonBetweenDigits, t, " ");  // 3:30 reads as two numbers
    // Must come before the split into tokens, which would separate "per" from "cent" and read the
    // unit as "cent".
    t = unicode::replacingOccurrences(t, "per cent", "percent");
    t = unicode::replacingOccurrences(t, "-", " ");
    std::vector<std::string> tokens;
    for (const auto& match : token->allMatches(t)) {
        std::string word(match.group(t, 0));
        if (auto unit = unitWords().find(word); unit != unitWords().end()) facts.units.insert(unit->second);
        tokens.push_back(std::move(word));
    }
    FactGuard::spokenNumbers(tokens, isOutput, facts);
}

template <class Keep>
std::vector<std::string> itemsWhere(const std::set<std::string>& items, Keep keep) {
    std::vector<std::string> out;
    for (const auto& item : items)
        if (keep(item)) out.push_back(item);
    return out;
}

}  // namespace

// The base class is initialised before the member, so the message is built from `change` before it
// is moved away. The message names just the kinds; the lost and added words stay in the stored
// change.
FactGuard::Changed::Changed(Change change)
    : std::runtime_error("facts changed (" + unicode::joined(change.kinds, ", ") + ")"),
      change_(std::move(change)) {}

std::string FactGuard::contactKey(std::string_view text) {
    return lettersAndDigits(unicode::lowercased(text));
}

// With `isOutput` set, list markers are removed first: "1. Milk" is read as "Milk". A marker needs
// white space after it, so a line starting with "3.5" keeps its number.
FactGuard::Facts FactGuard::facts(std::string_view text, bool isOutput) {
    static const Pattern listMarker = nl::Regex::compile("(?m)^\\s*(?:\\d+[.)]|[-\u2022*])\\s+");
    Facts facts;
    std::string t = normalised(text);
    // A numbered or bulleted list the model made must not count as numbers.
    if (isOutput) t = nl::replaceAll(listMarker, t, "");

    if (const Pattern& contacts = contactPattern()) {
        std::string withoutContacts;  // the later steps must not read an address
        size_t copied = 0;
        for (const auto& match : contacts->allMatches(t)) {
            std::string key = contactKey(unicode::trimmed(match.group(t, 0), U"."));
            if (!key.empty()) facts.contacts.insert(key);
            // The space put in place of an address keeps the words on either side apart.
            withoutContacts.append(t, copied, match.range.start - copied).append(" ");
            copied = match.range.end;
        }
        t = withoutContacts.append(t, copied, std::string::npos);
    }

    static const Pattern atOrDot = nl::Regex::compile("\\b(?:at|dot)\\b");
    // Taken from the whole text, addresses included, without the words "at" and "dot": "info at
    // example dot com" also gives "infoexamplecom", so a spoken address matches its written form.
    facts.stream = lettersAndDigits(nl::replaceAll(atOrDot, unicode::lowercased(normalised(text)), ""));

    readWords(t, facts);
    readUnitsAndNumbers(t, isOutput, facts);
    return facts;
}

// The views point into a constant array of literals and stay valid after the call.
std::vector<std::string_view> FactGuard::correctionCues() {
    return {std::begin(correctionPhrases), std::end(correctionPhrases)};
}

namespace {

int countOf(const std::map<std::string, int>& counts, const std::string& key) {
    auto found = counts.find(key);
    return found == counts.end() ? 0 : found->second;
}

int countOf(const std::vector<std::string>& items, const std::string& item) {
    return static_cast<int>(std::count(items.begin(), items.end(), item));
}

// Takes one of each excused item out of `lost`.
void excuse(std::vector<std::string>& lost, const std::vector<std::string>& excused) {
    // Excuses by occurrence, not by value: with "5" lost twice and excused once, one "5" is still
    // reported.
    for (const auto& item : excused)
        if (auto at = std::find(lost.begin(), lost.end(), item); at != lost.end()) lost.erase(at);
}

template <class Set>
bool contains(const Set& set, const std::string& item) {
    return set.count(item) > 0;
}

}  // namespace

std::optional<FactGuard::Change> FactGuard::check(std::string_view input, std::string_view output, bool rephrasing) {
    return changeOf(compare(input, output, rephrasing));
}

// Joins the kinds into one line such as "day lost tuesday; number added 5". Kinds with three empty
// lists are skipped, and with none left there is no change.
std::optional<FactGuard::Change> FactGuard::changeOf(const std::vector<KindChange>& kinds) {
    Change change;
    std::vector<std::string> parts;
    for (const auto& [kind, lost, added, kept] : kinds) {
        if (lost.empty() && added.empty() && kept.empty()) continue;
        change.kinds.push_back(kind);
        if (!lost.empty()) parts.push_back(kind + " lost " + unicode::joined(lost, " "));
        if (!added.empty()) parts.push_back(kind + " added " + unicode::joined(added, " "));
        if (!kept.empty()) parts.push_back(kind + " kept withdrawn " + unicode::joined(kept, " "));
    }
    if (change.kinds.empty()) return std::nullopt;
    change.detail = unicode::joined(parts, "; ");
    return change;
}

// With `rephrasing` set, a new capitalised word counts as an added name only inside a sentence,
// since a reworded text may open its sentences with new words.
std::vector<FactGuard::KindChange> FactGuard::compare(std::string_view input, std::string_view output,
                                                      bool rephrasing) {
    const std::string normalisedInput = normalised(input);
    const Facts in = facts(normalisedInput, false);
    const Facts out = facts(output, true);
    const Withdrawn withdrawn = FactGuard::withdrawn(normalisedInput, in);
    const Facts& replaced = withdrawn.replaced;
    const Facts& droppable = withdrawn.droppable;

    std::vector<KindChange> kinds;
    auto report = [&](const std::string& kind, std::vector<std::string> lost, std::vector<std::string> added,
                      std::vector<std::string> kept) {
        if (lost.empty() && added.empty() && kept.empty()) return;
        kinds.push_back({kind, std::move(lost), std::move(added), std::move(kept)});
    };

    // Days from both sides, so one found in just the input or just the output is still looked at.
    std::set<std::string> dayKeys;
    for (const auto& [day, count] : in.dates) dayKeys.insert(day);
    for (const auto& [day, count] : out.dates) dayKeys.insert(day);
    std::vector<std::string> daysLost, daysAdded, daysKept;
    for (const auto& day : dayKeys) {
        // Example: "tuesday" said twice and replaced once gives before 2, gone 1. One left in the
        // output is right, two are kept withdrawn, three are added, and none is lost unless
        // `droppable` allows for the other.
        int before = countOf(in.dates, day), after = countOf(out.dates, day);
        int gone = countOf(replaced.dates, day), mayGo = countOf(droppable.dates, day);
        if (after > before) daysAdded.push_back(day);
        if (before - after > gone + mayGo) daysLost.push_back(day);
        if (gone > 0 && after > before - gone && after <= before) daysKept.push_back(day);
    }
    report("day", daysLost, daysAdded, daysKept);

    auto unitExcused = [&](const std::string& u) { return contains(replaced.units, u) || contains(droppable.units, u); };
    report("unit", itemsWhere(in.units, [&](const std::string& u) { return !out.units.count(u) && !unitExcused(u); }),
           itemsWhere(out.units, [&](const std::string& u) { return !in.units.count(u); }),
           itemsWhere(replaced.units, [&](const std::string& u) {
               // A withdrawn unit may still appear if it also stands outside the withdrawn part,
               // as "dollars" does when just the amount is corrected.
               return out.units.count(u) && !withdrawn.outside.units.count(u);
           }));

    auto [numbersLost, numbersAdded] = compareNumbers(in, out);
    excuse(numbersLost, replaced.all);
    excuse(numbersLost, droppable.all);
    std::vector<std::string> numbersKept;
    // The set reports each number once. If "5" was read twice and replaced once, one may remain; a
    // second in the output is a kept one.
    for (const auto& number : std::set<std::string>(replaced.all.begin(), replaced.all.end()))
        if (countOf(out.numbers, number) > countOf(in.all, number) - countOf(replaced.all, number))
            numbersKept.push_back(number);
    report("number", numbersLost, numbersAdded, numbersKept);

    report("name",
           itemsWhere(in.names, [&](const std::string& name) {
               // Looked up among all output words, in lower case, so a name that merely lost its
               // capital isn't reported lost.
               return !out.words.count(name) && !wordsThatMayVanish().count(name) &&
                      !contains(replaced.names, name) && !contains(droppable.names, name);
           }),
           itemsWhere(rephrasing ? out.names : out.capitalised, [&](const std::string& word) {
               return !in.words.count(word) && !in.joined.count(word);
           }),
           itemsWhere(replaced.names, [&](const std::string& name) {
               return out.words.count(name) && !withdrawn.outside.words.count(name);
           }));

    // A substring search in the letters-and-digits stream, so an address counts as present however
    // its dots, "@" or spaces were written.
    auto inStream = [](const Facts& facts, const std::string& key) { return facts.stream.find(key) != std::string::npos; };
    report("address",
           itemsWhere(in.contacts, [&](const std::string& key) {
               return !inStream(out, key) && !contains(replaced.contacts, key) && !contains(droppable.contacts, key);
           }),
           itemsWhere(out.contacts, [&](const std::string& key) { return !inStream(in, key); }),
           itemsWhere(replaced.contacts, [&](const std::string& key) {
               return inStream(out, key) && !inStream(withdrawn.outside, key);
           }));

    return kinds;
}

}  // namespace quendra
