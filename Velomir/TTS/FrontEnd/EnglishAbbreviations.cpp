/*
 * Rewrites English abbreviations as words where their surroundings show the meaning.
 * expandingAbbreviationsByContext runs three replacements in a row: forwarding marks at a line's
 * start, then w/ and w/o, then one pattern made from the tables that finds candidates. For a
 * candidate, neighboursOf gathers what stands before and after it, the callback settles titles and
 * street designators, and otherReading takes the other tables. A table entry is not enough alone:
 * where the neighbours do not fit, these functions return nullopt. The static patterns are
 * compiled on first use and shared by later calls.
 */
#include "Velomir/TTS/FrontEnd/EnglishAbbreviations.hpp"

#include "Platform/NaturalLanguage/Regex.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <utility>

namespace velomir {
namespace {

using naturallanguage::Regex;
using naturallanguage::RegexMatch;
using Reading = std::pair<std::string_view, std::string_view>;

// Titles, read so before a capitalized word ("Mrs." as ˈmɪsɪz, the sounds of "misses").
constexpr std::array<Reading, 14> titles{{{"Dr", "Doctor"},
                                           {"Mr", "Mister"},
                                           {"Mrs", "Misses"},
                                           {"Ms", "Miz"},
                                           {"Prof", "Professor"},
                                           {"St", "Saint"},
                                           {"Mt", "Mount"},
                                           {"Ft", "Fort"},
                                           {"Rev", "Reverend"},
                                           {"Capt", "Captain"},
                                           {"Sgt", "Sergeant"},
                                           {"Lt", "Lieutenant"},
                                           {"Gov", "Governor"},
                                           {"Sen", "Senator"}}};

// Street designators, read so after a street's name or an ordinal.
constexpr std::array<Reading, 16> designators{{{"St", "Street"},
                                                {"Ave", "Avenue"},
                                                {"Rd", "Road"},
                                                {"Dr", "Drive"},
                                                {"Blvd", "Boulevard"},
                                                {"Ln", "Lane"},
                                                {"Ct", "Court"},
                                                {"Pl", "Place"},
                                                {"Sq", "Square"},
                                                {"Ter", "Terrace"},
                                                {"Pkwy", "Parkway"},
                                                {"Hwy", "Highway"},
                                                {"Cir", "Circle"},
                                                {"Expy", "Expressway"},
                                                {"Fwy", "Freeway"},
                                                {"Trl", "Trail"}}};

// Days of the week, read so with a point (not after an article: "the Sun.") or before a date.
constexpr std::array<Reading, 10> weekdays{{{"Mon", "Monday"},
                                            {"Tue", "Tuesday"},
                                            {"Tues", "Tuesday"},
                                            {"Wed", "Wednesday"},
                                            {"Thu", "Thursday"},
                                            {"Thur", "Thursday"},
                                            {"Thurs", "Thursday"},
                                            {"Fri", "Friday"},
                                            {"Sat", "Saturday"},
                                            {"Sun", "Sunday"}}};

// A building's parts and a text's, read so before their number or letter ("Apt. 3B", "Rm 12",
// "p. 4"); those that are also words or letters only with their point.
struct NumberedPart {
    // The abbreviation as listed; abbreviationPattern and otherReading also take it capitalized
    // and in lower case. The reading is in lower case and gets its capital at a sentence's start.
    std::string_view abbreviation, reading;
    // With pointNeeded, "no 5" stays as it is and "no. 5" becomes "number 5".
    bool pointNeeded, letterToo;  // "Rm. B" as well as "Rm. 12"
};
constexpr std::array<NumberedPart, 10> numberedParts{{{"Apt", "apartment", false, true},
                                                      {"Ste", "suite", false, true},
                                                      {"Bldg", "building", false, true},
                                                      {"Rm", "room", false, true},
                                                      {"Fl", "floor", true, false},
                                                      {"No", "number", true, false},
                                                      {"Vol", "volume", true, false},
                                                      {"Ch", "chapter", true, false},
                                                      {"p", "page", true, false},
                                                      {"pp", "pages", true, false}}};

// A company's form, read so after its capitalized name ("Acme Inc.", "Lee & Sons, Ltd.").
constexpr std::array<Reading, 5> companyForms{
    {{"Inc", "Incorporated"}, {"Ltd", "Limited"}, {"Corp", "Corporation"}, {"Co", "Company"}, {"Bros", "Brothers"}}};

// A compass point before a street's name, after the house number ("42 W. 5th St.").
constexpr std::array<Reading, 8> compassPoints{{{"N", "North"},
                                                 {"S", "South"},
                                                 {"E", "East"},
                                                 {"W", "West"},
                                                 {"NE", "Northeast"},
                                                 {"NW", "Northwest"},
                                                 {"SE", "Southeast"},
                                                 {"SW", "Southwest"}}};

// Compared as prefixes, so "January" counts as well as "Jan".
constexpr std::array<std::string_view, 12> monthPrefixes{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The readings are ASCII words.
std::string capitalized(std::string_view word) {
    std::string out(word);
    if (!out.empty()) out.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(out.front())));
    return out;
}
std::string lowercasedAscii(std::string_view word) {
    std::string out(word);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Exact match, case included. The view returned points into a constant table, so it stays valid.
std::optional<std::string_view> readingIn(const auto& table, std::string_view abbreviation) {
    const auto found = std::ranges::find(table, abbreviation, &Reading::first);
    if (found == table.end()) return std::nullopt;
    return found->second;
}

// Builds one alternation out of the tables, once. A shorter entry may stand before a longer one,
// as Tue before Tues: the check after the group fails on the further letter and the next
// alternative is tried.
const Regex& abbreviationPattern() {
    static const Regex pattern = [] {
        std::string alternatives;
        const auto add = [&](const auto& table) {
            for (const auto& [abbreviation, reading] : table)
                if (alternatives.find("|" + std::string(abbreviation) + "|") == std::string::npos)
                    alternatives += std::string(abbreviation) + "|";
        };
        // The outer bars let whole entries be searched: "|S|" is not found inside "|St|", so S is
        // still added, while the second St, from designators, is skipped.
        alternatives = "|";
        add(titles);
        add(designators);
        add(weekdays);
        add(companyForms);
        add(compassPoints);
        for (const auto& part : numberedParts) {
            for (const auto& form : {std::string(part.abbreviation), capitalized(part.abbreviation),
                                     lowercasedAscii(part.abbreviation)})
                if (alternatives.find("|" + form + "|") == std::string::npos) alternatives += form + "|";
        }
        // Drops the outer bars, which would leave an empty alternative matching no letters at all.
        alternatives = alternatives.substr(1, alternatives.size() - 2);
        // Group 1 is the abbreviation, group 2 its point, if any. A letter, digit, point,
        // apostrophe or hyphen before it rules it out, and so does a point with a letter after: in
        // "N.Y." the N fails both with the point taken and without it.
        return Regex::compile(R"((?<![\p{L}\p{N}.'’-])()" + alternatives + R"()(\.?)(?![\p{L}\p{N}'’-]|\.[\p{L}\p{N}]))").value();
    }();
    return pattern;
}

const Regex& ordinalPattern() {
    static const Regex pattern = Regex::compile(R"(^[0-9]+(?:st|nd|rd|th)$)").value();
    return pattern;
}

// A line end is no blank, so the scans over blanks stay on one line.
bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isWordByte(char c) {
    // Bytes from 0x80 up belong to multi-byte UTF-8 characters and are kept, so a name such as
    // "Élysée" is not cut in the middle.
    return static_cast<unsigned char>(c) >= 0x80 || std::isalnum(static_cast<unsigned char>(c)) || c == '\'' || c == '-';
}
bool startsCapitalized(std::string_view text) {
    // A UTF-8 character takes at most four bytes, so the cut spares decoding the rest of the text
    // for each match. Just the first code point is used; a later one may be cut short.
    const auto scalars = unicode::codePoints(text.substr(0, std::min<std::size_t>(text.size(), 4)));
    return !scalars.empty() && unicode::isUppercase(scalars.front());
}

// What stands around an abbreviation: the word before it (on its line) and the text after it.
struct Neighbours {
    // These are views into the text given to neighboursOf and last no longer than it. This one is
    // empty when no word byte stands before the blanks.
    std::string_view wordBefore;
    // Filled only when a comma, not a word, comes right before.
    std::string_view wordBeforeComma;  // "Sons" of "Sons, Ltd."
    bool startsSentence = false;       // the abbreviation itself
    bool wordBeforeStartsSentence = false;
    std::string_view after;  // from the first character that is no blank or tab
};

Neighbours neighboursOf(std::string_view text, const RegexMatch& match) {
    Neighbours around;
    // Scans backwards by bytes: blanks first, then the word. Each loop tests for 0 before it looks
    // at the byte in front.
    std::size_t end = match.range.start;
    while (end > 0 && isBlank(text[end - 1])) --end;
    std::size_t start = end;
    while (start > 0 && isWordByte(text[start - 1])) --start;
    around.wordBefore = text.substr(start, end - start);
    const auto sentenceStartBefore = [&](std::size_t at) {
        while (at > 0 && isBlank(text[at - 1])) --at;
        return at == 0 || std::string_view(".!?\n").find(text[at - 1]) != std::string_view::npos;
    };
    around.startsSentence = around.wordBefore.empty() && sentenceStartBefore(end);
    // For "Sons, Ltd." the first scan stops at the comma with an empty word, so a second one
    // starts in front of it and finds Sons.
    if (around.wordBefore.empty() && end > 0 && text[end - 1] == ',') {
        std::size_t commaWordEnd = end - 1;
        while (commaWordEnd > 0 && isBlank(text[commaWordEnd - 1])) --commaWordEnd;
        std::size_t commaWordStart = commaWordEnd;
        while (commaWordStart > 0 && isWordByte(text[commaWordStart - 1])) --commaWordStart;
        around.wordBeforeComma = text.substr(commaWordStart, commaWordEnd - commaWordStart);
    }
    std::size_t before = start;
    while (before > 0 && isBlank(text[before - 1])) --before;
    // Tells "Thanks Dr. Lee", where Thanks opens the sentence, from "on Elm Dr.".
    around.wordBeforeStartsSentence = before == 0 || std::string_view(".!?\n").find(text[before - 1]) != std::string_view::npos;
    std::size_t next = match.range.end;
    while (next < text.size() && isBlank(text[next])) ++next;
    around.after = text.substr(next);
    return around;
}

bool namesAStreet(std::string_view word) {
    // "Elm" and "5th" pass, "the" and "5" do not.
    return !word.empty() && (startsCapitalized(word) || ordinalPattern().search(word));
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool startsWithMonth(std::string_view text) {
    return std::ranges::any_of(monthPrefixes, [&](std::string_view month) { return text.starts_with(month); });
}
// The first word of `after`, up to a blank.
std::string_view firstWord(std::string_view after) { return after.substr(0, after.find_first_of(" \t\n")); }

// The sentence ends with the abbreviation: nothing, a line's end or a closing mark after it, or
// a capitalized word that `continues` does not take for the same sentence's.
bool endsSentenceBefore(std::string_view after, bool continues = false) {
    return after.empty() || after.front() == '\n' ||
           std::string_view("\"')]").find(after.front()) != std::string_view::npos ||
           (startsCapitalized(after) && !continues);
}

// A number after a numbered part ("3B", "12", "#4"), or with `letterToo` a capital letter alone ("B").
bool startsANumber(std::string_view after, bool letterToo) {
    if (after.starts_with('#')) after.remove_prefix(1);
    if (after.empty()) return false;
    if (isDigit(after.front())) return true;
    return letterToo && after.front() >= 'A' && after.front() <= 'Z' &&
           (after.size() == 1 || !std::isalpha(static_cast<unsigned char>(after[1])));
}

bool isArticle(std::string_view word) {
    const auto lower = unicode::lowercased(word);
    return lower == "the" || lower == "a" || lower == "an";
}

// The reading of a day, a numbered part, a company's form or a compass point by its neighbours.
std::optional<std::string> otherReading(std::string_view abbreviation, bool pointed, const Neighbours& around) {
    // No spelling is in two of the tables tried here, so their order has no effect; once one
    // matches, its rules decide alone.
    if (const auto day = readingIn(weekdays, abbreviation)) {
        // "Fri 10am", "Mon, Jan 5": a date or a time follows.
        auto next = around.after;
        // Steps over a comma and blanks, so "Mon, Jan 5" is judged by "Jan 5"; with nothing after
        // the comma, next ends up empty.
        if (next.starts_with(',')) next = next.substr(next.find_first_not_of(", \t") == std::string_view::npos
                                                           ? next.size()
                                                           : next.find_first_not_of(", \t"));
        const bool beforeDate = !next.empty() && (isDigit(next.front()) || startsWithMonth(next));
        // Either a point without an article before the day or a date after it will do: "on Sat."
        // and "Sat 10am" are read, "Sat down" and "the Sun." are not.
        if (!(pointed && !isArticle(around.wordBefore)) && !beforeDate) return std::nullopt;
        // The point stays if it also ended the sentence. In "Mon. Jan 5" the capital belongs to
        // the date, so the result is "Monday Jan 5".
        return std::string(*day) + (pointed && endsSentenceBefore(around.after, beforeDate) ? "." : "");
    }
    for (const auto& part : numberedParts)
        if (abbreviation == part.abbreviation || abbreviation == capitalized(part.abbreviation) ||
            abbreviation == lowercasedAscii(part.abbreviation)) {
            if ((part.pointNeeded && !pointed) || !startsANumber(around.after, part.letterToo)) return std::nullopt;
            // "p." and "pp." in lower case only: "P." is a name's initial.
            if (part.abbreviation.front() == 'p' && abbreviation.front() != 'p') return std::nullopt;
            // The point is dropped, since the number goes on with the sentence: "No. 4" at the
            // start of a text becomes "Number 4".
            return around.startsSentence ? capitalized(part.reading) : std::string(part.reading);
        }
    if (const auto form = readingIn(companyForms, abbreviation)) {
        const auto before = around.wordBefore.empty() ? around.wordBeforeComma : around.wordBefore;
        // A capitalized name is required, directly in front or before a comma. One directly in
        // front must not open its sentence, so "at Acme Inc." is read through Acme.
        if (!startsCapitalized(before) || (!around.wordBefore.empty() && around.wordBeforeStartsSentence))
            return std::nullopt;
        return std::string(*form) + (pointed && endsSentenceBefore(around.after) ? "." : "");
    }
    if (const auto point = readingIn(compassPoints, abbreviation)) {
        // "42 W. 5th St." passes: 42 starts with a digit and 5th is an ordinal, giving "West".
        const bool afterHouseNumber = !around.wordBefore.empty() && isDigit(around.wordBefore.front());
        // "1200 E Street": the letter is the street's name.
        auto street = firstWord(around.after);
        while (!street.empty() && std::string_view(".,").find(street.back()) != std::string_view::npos)
            street.remove_suffix(1);
        const bool streetNamed = readingIn(designators, street) ||
                                 std::ranges::find(designators, street, &Reading::second) != designators.end();
        if (!afterHouseNumber || !namesAStreet(street) || streetNamed) return std::nullopt;
        return std::string(*point);
    }
    return std::nullopt;
}

const Regex& withPattern() {
    // The o counts only when no letter follows it, so "w/o sugar" is read with "without" and
    // "w/oil" as "with oil". A slash, letter or digit in front rules the match out.
    static const Regex pattern = Regex::compile(R"((?<![\p{L}\p{N}/])([wW])/(o(?![\p{L}\p{N}]))?(?=[ \t]|\p{L}))").value();
    return pattern;
}
const Regex& forwardedPattern() {
    // The blanks at the line's start are captured so that the replacement can put them back.
    static const Regex pattern = Regex::compile(R"(^([ \t]*)(?:Fwd|FWD|Fw|FW):)", Regex::anchorsMatchLines).value();
    return pattern;
}

}  // namespace

std::string expandingAbbreviationsByContext(std::string_view text) {
    const std::string forwarded = forwardedPattern().replaceAll(text, "$1Forward:");
    const std::string with = withPattern().replacingMatches(forwarded, [&](const RegexMatch& match) {
        const bool without = !match.group(forwarded, 2).empty();
        const bool capital = match.group(forwarded, 1) == "W";
        const std::string word = capital ? (without ? "Without" : "With") : (without ? "without" : "with");
        // "w/milk" needs a space added, "w/ milk" already has one.
        const bool glued = match.range.end < forwarded.size() && forwarded[match.range.end] != ' ' &&
                           forwarded[match.range.end] != '\t';
        return std::optional<std::string>(word + (glued ? " " : ""));
    });
    // text now views the local string with, which lives to the end of the function; the views in
    // Neighbours point there too.
    text = with;
    // Neighbours are read from this text, not from the output, so an earlier replacement in the
    // pass does not change how a later match is judged.
    return abbreviationPattern().replacingMatches(text, [&](const RegexMatch& match) -> std::optional<std::string> {
        const auto abbreviation = match.group(text, 1);
        const bool pointed = !match.group(text, 2).empty();
        const auto around = neighboursOf(text, match);
        const bool beforeName = startsCapitalized(around.after);
        const bool afterStreetName = namesAStreet(around.wordBefore);
        const auto title = readingIn(titles, abbreviation);
        const auto designator = readingIn(designators, abbreviation);
        // Titles and designators are settled together below because St and Dr are both, and the
        // words around must choose between them.
        if (!title && !designator) return otherReading(abbreviation, pointed, around);
        // Between two capitalized words a title follows a sentence's first word ("Thanks Dr.
        // Lee"); after a street's name within a sentence the point ends the sentence ("on Elm
        // St. Please call").
        const bool readAsTitle = title && beforeName && !(designator && afterStreetName && pointed &&
                                                          !around.wordBeforeStartsSentence);
        // The point goes with the title: "Dr. Lee" becomes "Doctor Lee".
        if (readAsTitle) return std::string(*title);
        // A title such as Prof without a name after it ends here, as does St after a word that
        // names no street.
        if (!designator || !afterStreetName) return std::nullopt;
        // The point stays where the sentence ends with the designator.
        const bool endsSentence = around.after.empty() || beforeName || around.after.front() == '\n' ||
                                  std::string_view("\"')]").find(around.after.front()) != std::string_view::npos;
        // "on Elm St. Please call" keeps the point as "Street.", while "Elm St. is long" becomes
        // "Elm Street is long".
        return std::string(*designator) + (pointed && endsSentence ? "." : "");
    });
}

}  // namespace velomir
