// The two English written-to-spoken roads read alike: values drawn at random class by class and
// written in every form the rule passes take (nemo_tn_normalize_sentence) are read by the grammars
// (nemo_tn_fst), and the two readings must be the same, but for the conventions of the table
// below, where the roads differ on purpose, each with its reason. A disagreement no convention
// explains is a fault of one road.
//
// The seed is fixed (TEXTNORM_DIFFERENTIAL_SEED sets another; a failure prints it) and each class
// draws 300 values (TEXTNORM_DIFFERENTIAL_VALUES sets how many; 5,000 for a thorough check).
// TEXTNORM_DIFFERENTIAL_FOLDER names a folder that receives each class's disagreements
// (<class>.txt: written, grammar, rules, the rules after the conventions);
// TEXTNORM_DIFFERENTIAL_GRAMMARS a folder of grammar members (en_classify.fst, ...) read in place of
// the built-in ones, to count another version's disagreements (the suite alone in its process, as
// CTest runs it: the members must be read before the first normalization).
#include "TextNorm/fst/mod.hpp"
#include "TextNorm/itn/en/cardinal.hpp"
#include "TextNorm/lib/textnorm.h"
#include "TextNorm/tn/en/cardinal.hpp"
#include "TextNorm/tn/en/date.hpp"
#include "TextNorm/tn/en/decimal.hpp"
#include "TextNorm/tn/en/mod.hpp"
#include "TextNorm/tn/en/telephone.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {
namespace written_roads {

// A null result becomes the text "(null)", so a refused input can be compared, printed and written
// to the disagreements like a reading.
std::string grammarReading(const std::string& text) {
    std::unique_ptr<char, void (*)(char*)> result(nemo_tn_fst(text.c_str(), "en"), nemo_free_string);
    return result ? result.get() : "(null)";
}

// The same for the rule passes, through the sentence form, since the drawn tokens may stand
// between other words.
std::string rulesReading(const std::string& text) {
    std::unique_ptr<char, void (*)(char*)> result(nemo_tn_normalize_sentence(text.c_str()), nemo_free_string);
    return result ? result.get() : "(null)";
}

// from_chars leaves `value` untouched when the text does not begin with a number or the number
// does not fit, so an unset or unreadable setting gives `otherwise`. Text after the digits is
// ignored: "300x" counts as 300.
std::uint64_t settingOr(const char* name, std::uint64_t otherwise) {
    const char* text = std::getenv(name);
    std::uint64_t value = otherwise;
    if (text) std::from_chars(text, text + std::char_traits<char>::length(text), value);
    return value;
}

using Random = std::mt19937_64;

// Both ends can be drawn, and `low` must not exceed `high`. The standard fixes the numbers
// mt19937_64 yields but not how the distribution maps them, so one seed may draw other values with
// another standard library.
std::int64_t between(Random& random, std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(random);
}

// Draws by position, so an item listed twice comes up twice as often, as "$" does among the
// currency signs.
template <typename T, std::size_t N>
const T& oneOf(Random& random, const T (&items)[N]) {
    return items[static_cast<std::size_t>(between(random, 0, static_cast<std::int64_t>(N) - 1))];
}

// The draw runs from 1 to 100, so 0 percent is never true and 100 always is.
bool chance(Random& random, int percent) { return between(random, 1, 100) <= percent; }

// The first digit is 1 to 9 unless `leadingZero` is set, so a count of three gives 100 to 999, or
// "000" to "999" with it. The result is text because a cardinal of 25 digits fits no built-in
// integer of 64 bits.
std::string digits(Random& random, int count, bool leadingZero = false) {
    std::string out;
    for (int i = 0; i < count; ++i) out += char('0' + between(random, (i == 0 && !leadingZero) ? 1 : 0, 9));
    return out;
}

// A comma goes before a digit when the digits from it to the end are a multiple of three: in
// "1234567" six remain at index 1 and three at index 4, which gives "1,234,567". Index 0 is left
// out, or "123" would begin with a comma. Signs and suffixes count as digits here, so callers add
// them afterwards.
std::string grouped(const std::string& number) {
    std::string out;
    for (std::size_t index = 0; index < number.size(); ++index) {
        if (index > 0 && (number.size() - index) % 3 == 0) out += ',';
        out += number[index];
    }
    return out;
}

// Meant for 0 to 99: 7 gives "07", while a larger value keeps its own length.
std::string twoDigits(std::int64_t value) { return (value < 10 ? "0" : "") + std::to_string(value); }

// The sentences a drawn token stands in: alone, or between words of its own. (No mark is written
// against the token: the rule passes take a comma or a full stop after a number into its span.)
std::string inASentence(Random& random, const std::string& token) {
    // The empty frame stands twice, so half of the tokens stand alone. The "oh" convention for
    // dates looks for "now", "today" or the end of the text after the number; a frame with another
    // closing word has to be added there too, or that rewrite stops short of it.
    static constexpr const char* frames[][2] = {{"", ""}, {"", ""}, {"see ", " now"}, {"it was ", " today"}};
    const auto& frame = oneOf(random, frames);
    return frame[0] + token + frame[1];
}

// ---- The classes ------------------------------------------------------------------------------
// Each draws one value and writes it in the forms the rule passes read.
using Draw = std::function<std::vector<std::string>(Random&)>;

// The name is more than a label: the conventions select classes by it, the test mixes it into the
// seed and names the disagreement file after it. Renaming a class therefore draws other values and
// detaches its conventions until their rows are renamed as well.
struct WrittenClass {
    const char* name;
    Draw draw;
};

std::vector<std::string> cardinals(Random& random) {
    // Up to 10^24: a quantity grouped by commas, or short enough to stand without them.
    const int length = int(between(random, 1, 25));
    // Both grouped forms share this number, so a fault of the minus sign shows beside the same
    // number without it.
    const std::string number = digits(random, length);
    std::vector<std::string> forms{grouped(number), "-" + grouped(number)};
    // Four digits are not written bare here, since they could be a year, and the date class draws
    // those. Thirteen digits and more appear with commas only.
    if (length <= 3) forms.push_back(number);
    if (length >= 5 && length <= 12) forms.push_back(number);  // a code, read digit by digit
    // A number led by a zero, two to seven digits long and without commas, such as "0042".
    if (chance(random, 30)) forms.push_back("0" + digits(random, int(between(random, 1, 6)), true));
    return forms;
}

std::vector<std::string> decimals(Random& random) {
    // Zero is drawn on purpose in three of ten values, as digits() does not begin a number with
    // it. The fraction may begin or end with zeros or hold nothing else, so "0.500" and "-0.0" can
    // both come up.
    const std::string whole = chance(random, 30) ? "0" : digits(random, int(between(random, 1, 6)));
    const std::string fraction = digits(random, int(between(random, 1, 6)), true);
    static constexpr const char* scales[] = {"thousand", "million", "billion", "trillion"};
    // The first three forms share one fraction, with a whole part, with a minus sign and with no
    // whole part at all. The form with a scale word draws a number of its own, with a single
    // decimal digit.
    return {whole + "." + fraction, "-" + whole + "." + fraction, "." + fraction,
            digits(random, int(between(random, 1, 3))) + "." + digits(random, 1, true) + " " + oneOf(random, scales)};
}

std::vector<std::string> fractions(Random& random) {
    // Half of the draws stay small, where fractions have names in daily use, and the rest go up to
    // 999. The two sides are drawn apart, so a numerator may exceed its denominator and nothing is
    // reduced: "6/4" is a valid draw. The denominator starts at 2.
    const std::string numerator = std::to_string(between(random, 1, chance(random, 50) ? 9 : 999));
    const std::string denominator = std::to_string(between(random, 2, chance(random, 50) ? 16 : 999));
    const std::string whole = std::to_string(between(random, 1, 99));
    return {numerator + "/" + denominator, whole + " " + numerator + "/" + denominator};
}

// The last two digits are tested first, because 11, 12 and 13 take "th" in spite of their last
// digit: 112 gives "112th", while 122 falls through to the switch and gives "122nd". The address
// class uses this for numbered streets and the date class for days.
std::string ordinalSuffix(std::int64_t value) {
    if (value % 100 >= 11 && value % 100 <= 13) return "th";
    switch (value % 10) {
    case 1: return "st";
    case 2: return "nd";
    case 3: return "rd";
    default: return "th";
    }
}

std::vector<std::string> ordinals(Random& random) {
    // Half of the values stay within 120, which brings the irregular small ordinals and 111th to
    // 113th up often. Below 1,000 the grouped form equals the plain one, and the same text is then
    // tried in two sentences.
    const std::int64_t value = between(random, 1, chance(random, 50) ? 120 : 9999999);
    const std::string number = std::to_string(value);
    return {number + ordinalSuffix(value), grouped(number) + ordinalSuffix(value)};
}

std::vector<std::string> amounts(Random& random) {
    static constexpr const char* signs[] = {"$", "$", "€", "£", "¥", "₩", "US$"};
    static constexpr const char* scaleWords[] = {"thousand", "million", "billion", "trillion"};
    static constexpr const char* scaleLetters[] = {"K", "M", "B", "k", "m", "b"};
    static constexpr const char* perUnits[] = {"hr", "d", "mo", "yr", "wk", "min"};
    // One sign serves the six forms of a value. "US$" is a sign of several characters, so the
    // amount is appended to the sign as text.
    const std::string sign = oneOf(random, signs);
    const std::string whole = chance(random, 20) ? "0" : digits(random, int(between(random, 1, 9)));
    // Always two digits, so 5 becomes "05". The form with one decimal digit takes the first of
    // them, the tens: "05" gives "$12.0" and "50" gives "$12.5".
    const std::string cents = twoDigits(between(random, 0, 99));
    const std::string small = std::to_string(between(random, 1, 999));
    // Elements in braces are evaluated from left to right, each drawing from the same generator. A
    // form put between two others therefore changes what the later ones draw for a given seed.
    return {sign + grouped(whole),
            sign + grouped(whole) + "." + cents,
            sign + whole + "." + cents.substr(0, 1),
            sign + small + "." + digits(random, 1, true) + " " + oneOf(random, scaleWords),
            sign + small + oneOf(random, scaleLetters),
            sign + small + "/" + oneOf(random, perUnits)};
}

std::vector<std::string> measures(Random& random) {
    // Units of the rule passes' table, each with how it stands after its number.
    static constexpr const char* spaced[] = {"km", "kg", "mm", "cm", "mi", "lb", "oz", "ml", "gal", "mph", "kph", "m/s",
                                             "mbps", "GB", "MB", "TB", "KB", "Hz", "kHz", "MHz", "GHz", "psi", "min",
                                             "hr", "sec", "°C", "°F", "ft", "yd", "in", "m", "g", "l", "L", "h", "s", "t",
                                             "sq ft", "sq km", "m³", "cm³"};
    // Units written against the number, as in "5km" or "20%", kept apart from the spaced list
    // because not every unit is tried in both ways.
    static constexpr const char* attached[] = {"km", "kg", "mm", "cm", "ml", "GB", "MB", "Hz", "GHz", "%", "°C", "mph", "lbs"};
    static constexpr const char* perUnits[] = {"gal", "h", "kg", "km", "m", "min", "s", "l"};
    static constexpr const char* dimension[] = {"m2", "m²", "m3", "km2", "cm2", "mm2", "ft2"};
    static constexpr const char* scaleWords[] = {"thousand", "million", "billion"};
    // One is drawn more often than chance would give it, because it is the count that takes the
    // unit's singular.
    const std::string whole = chance(random, 15) ? "1" : digits(random, int(between(random, 1, 7)));
    const std::string decimal = digits(random, int(between(random, 1, 3))) + "." + digits(random, int(between(random, 1, 2)), true);
    const std::string unit = oneOf(random, spaced);
    // The first two forms share a unit, and so do the negative count and the count with a scale
    // word; the attached, per-unit and dimension forms draw their own. A count before a scale word
    // has at most three digits, as in "688 thousand lb".
    return {grouped(whole) + " " + unit,
            decimal + " " + unit,
            "-" + digits(random, int(between(random, 1, 2))) + " " + unit,
            grouped(whole) + oneOf(random, attached),
            digits(random, int(between(random, 1, 3))) + " " + oneOf(random, scaleWords) + " " + unit,
            digits(random, int(between(random, 1, 3))) + " mi/" + oneOf(random, perUnits),
            digits(random, int(between(random, 1, 2))) + "x" + digits(random, int(between(random, 1, 2))) + " " + oneOf(random, dimension)};
}

// Indexed by month minus one. The date class cuts a name to its first three letters and adds a
// full stop, so September is written "Sep." and May "May.".
constexpr const char* monthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                      "July",    "August",   "September", "October", "November", "December"};

std::vector<std::string> dates(Random& random) {
    // The same span of years that the grammars read as a year when four digits stand alone, so the
    // bare year at the end of the forms belongs to this class.
    const std::int64_t year = between(random, 1100, 2099);
    const int month = int(between(random, 1, 12));
    // Stops at 28, so that every drawn day exists in every month, February included.
    const int day = int(between(random, 1, 28));
    const std::string name = monthNames[month - 1];
    const std::string y = std::to_string(year), m = std::to_string(month), d = std::to_string(day);
    // The numeric forms put the month before the day except where the year leads. With 7 April
    // 1987 they give "4/7/1987", "04/07/87", "1987-04-07" and "04.07.1987". The decade form relies
    // on integer division: 1987 / 10 * 10 is 1980, written "1980s".
    std::vector<std::string> forms{name + " " + d + ", " + y,
                                   name + " " + d + " " + y,
                                   d + " " + name + " " + y,
                                   name + " " + d + ordinalSuffix(day),
                                   name.substr(0, 3) + ". " + d + ", " + y,
                                   m + "/" + d + "/" + y,
                                   twoDigits(month) + "/" + twoDigits(day) + "/" + y.substr(2),
                                   y + "-" + twoDigits(month) + "-" + twoDigits(day),
                                   twoDigits(month) + "." + twoDigits(day) + "." + y,
                                   std::to_string(between(random, 1, 4)) + "Q " + y,
                                   std::to_string(between(random, 1, 999)) + " BC",
                                   std::to_string(year / 10 * 10) + "s",
                                   y};
    // Day first is written only when the day cannot be a month: "25/6/2020" has one reading, while
    // "5/6/2020" would already be the month-first form of another date.
    if (day > 12) forms.push_back(d + "/" + m + "/" + y);
    return forms;
}

std::vector<std::string> times(Random& random) {
    // Two hours are drawn because the forms with am, pm or a zone use the twelve-hour clock, 1 to
    // 12, and the others run from 0 to 23. A minute of 0 gives the full hours that the "hundred"
    // convention is about.
    const std::int64_t hour12 = between(random, 1, 12), hour24 = between(random, 0, 23), minute = between(random, 0, 59);
    static constexpr const char* halves[] = {"am", "pm", "a.m.", "p.m.", "AM", "PM"};
    static constexpr const char* zones[] = {"EST", "PST", "GMT", "UTC", "CST", "MST"};
    const std::string h = std::to_string(hour12), mm = twoDigits(minute);
    // Minutes and seconds keep two digits and hours are not padded: five past seven is "7:05". The
    // form with a full stop, "7.05pm", has its half of the day attached, which sets it apart from
    // a decimal.
    return {std::to_string(hour24) + ":" + mm,
            h + ":" + mm + " " + oneOf(random, halves),
            h + oneOf(random, halves),
            h + "." + mm + oneOf(random, halves),
            h + ":" + mm + " " + oneOf(random, zones),
            std::to_string(hour24) + ":" + mm + ":" + twoDigits(between(random, 0, 59))};
}

std::vector<std::string> telephones(Random& random) {
    // Area code and exchange begin with 2 to 9, as the North American numbering plan has it. The
    // line's four digits may begin with zero.
    const std::string area = std::to_string(between(random, 2, 9)) + digits(random, 2, true);
    const std::string exchange = std::to_string(between(random, 2, 9)) + digits(random, 2, true);
    const std::string line = digits(random, 4, true);
    std::vector<std::string> forms{area + "-" + exchange + "-" + line,
                                   "(" + area + ") " + exchange + "-" + line,
                                   "(" + area + ")-" + exchange + "-" + line,
                                   area + "." + exchange + "." + line,
                                   area + " " + exchange + " " + line,
                                   "+1 " + area + "-" + exchange + "-" + line,
                                   "+1 (" + area + ") " + exchange + "-" + line,
                                   exchange + "-" + line,
                                   // A British number in 3-4-4 groups and its international form.
                                   "0" + digits(random, 2, true) + " " + digits(random, 4, true) + " " + digits(random, 4, true),
                                   "+44 " + digits(random, 2) + " " + digits(random, 4, true) + " " + digits(random, 4, true),
                                   "+33 " + digits(random, 1) + " " + digits(random, 2, true) + " " + digits(random, 2, true) + " " +
                                       digits(random, 2, true) + " " + digits(random, 2, true)};
    // Rewrites the forms in place, before the test puts its own frame around them, so a number can
    // end up between two sets of words: "see Call 555-1234 now now".
    for (auto& form : forms)
        if (chance(random, 40)) form = "Call " + form + " now";
    return forms;
}

// Words and numbers joined by dashes, where the dash is neither a minus nor a range. The words are
// drawn separately, so a code may have the same one on both sides.
std::vector<std::string> partCodes(Random& random) {
    static constexpr const char* words[] = {"SKU", "ABC", "PART", "FLOWERS", "GO", "XR", "B", "QT"};
    const std::string number = std::to_string(between(random, 1, 9999));
    return {std::string(oneOf(random, words)) + "-" + number + "-" + oneOf(random, words),
            "1-800-" + std::string(oneOf(random, words)),
            std::to_string(between(random, 1, 99)) + "-" + oneOf(random, words) + "-" + number};
}

std::vector<std::string> ranges(Random& random) {
    // `high` is at least one above `low`, so a range never runs backwards or stands still.
    const std::int64_t low = between(random, 1, 500), high = low + between(random, 1, 500);
    const std::string a = std::to_string(low), b = std::to_string(high);
    static constexpr const char* units[] = {"kg", "km", "mph", "GB", "lbs", "%"};
    // The sum and the size are here because they too join two numbers without a space. The two
    // clock times are drawn apart, so the second may be the earlier on the clock, as in
    // "9:30-2:15".
    return {a + "-" + b,
            "$" + a + "-$" + b,
            a + "-" + b + " " + oneOf(random, units),
            std::to_string(between(random, 1, 11)) + ":" + twoDigits(between(random, 0, 59)) + "-" +
                std::to_string(between(random, 1, 12)) + ":" + twoDigits(between(random, 0, 59)),
            a + "+" + b,
            std::to_string(between(random, 100, 4000)) + "x" + std::to_string(between(random, 100, 4000))};
}

std::vector<std::string> yearSpans(Random& random) {
    // Ends at 2089 so that the later ends drawn below stay within 2099: up to nine years on, or
    // the next decade, "2080s-2090s".
    const std::int64_t year = between(random, 1100, 2089);
    // A year ending in 99 has no later year in its century, so the short form steps back one: 1999
    // gives "1998-99". Otherwise the end is one to nine years on, but not past 99: 1995 allows 96
    // to 99. The two digits of the end are thus always greater than those of the start.
    return {std::to_string(year) + "-" + std::to_string(year + between(random, 1, 9)),
            // A span of years within one century, its end written with two digits.
            std::to_string(year - (year % 100 == 99)) + "-" +
                twoDigits((year - (year % 100 == 99)) % 100 + between(random, 1, std::min<std::int64_t>(9, 99 - (year - (year % 100 == 99)) % 100))),
            std::to_string(year / 10 * 10) + "s-" + std::to_string(year / 10 * 10 + 10) + "s"};
}

std::vector<std::string> addresses(Random& random) {
    static constexpr const char* names[] = {"Main", "Elm", "Oak", "Maple", "Park", "Lincoln", "Washington", "Cedar"};
    static constexpr const char* types[] = {"St", "Ave", "Blvd", "Rd", "Dr", "Ln", "Ct", "Pl", "Ter", "Cir", "Way", "Pkwy", "Hwy", "Trl"};
    static constexpr const char* directions[] = {"N", "S", "E", "W", "NE", "NW", "SE", "SW"};
    static constexpr const char* cities[] = {"Springfield", "Austin", "Portland", "Denver", "Madison"};
    static constexpr const char* states[] = {"IL", "TX", "OR", "CO", "WI", "NY", "CA", "WA", "NH", "WV"};
    static constexpr const char* typeNames[] = {"Street", "Avenue", "Place", "Road", "street", "avenue", "place", "road"};
    // Up to four digits, which takes in the numbers with a zero before the last digit, such as
    // 9502 and 2003, that the "oh" convention rewrites.
    const std::string house = std::to_string(between(random, 1, 9999));
    // A numbered street, as Manhattan's go past a hundred ("125th St").
    const std::int64_t place = between(random, 1, 199);
    const std::string numbered = std::to_string(place) + ordinalSuffix(place);
    // Numbered streets are mixed in with the named ones, so a house number can stand right before
    // another number: "12 42nd St".
    const std::string street = chance(random, 30) ? numbered : std::string(oneOf(random, names));
    const std::string plain = house + " " + street + " " + oneOf(random, types);
    // `plain` appears alone, inside a longer address and inside a sentence, so a fault that
    // depends on the words around it shows beside the same address read alone. The postal code may
    // begin with zero.
    return {plain,
            house + " " + oneOf(random, directions) + " " + street + " " + oneOf(random, types),
            plain + ", " + oneOf(random, cities) + ", " + oneOf(random, states) + " " + digits(random, 5, true),
            "she lives at " + plain + " now",
            // The numbered street alone, its type written out: "meet me on 42nd Street".
            "meet me on " + numbered + " " + oneOf(random, typeNames)};
}

std::vector<std::string> flights(Random& random) {
    // An airline's two-letter code and a flight's number after the word that names it.
    const std::string code = {char('A' + between(random, 0, 25)), char('A' + between(random, 0, 25))};
    // Short flight numbers get a share of their own, since a draw up to 9999 seldom has fewer than
    // three digits.
    const std::string number = std::to_string(between(random, 1, chance(random, 30) ? 99 : 9999));
    // The word "flight" stands directly before the code, at a distance, and capitalized with a
    // colon.
    return {"flight " + code + " " + number, "the flight is " + code + " " + number + " now", "Flight: " + code + " " + number};
}

std::vector<std::string> serials(Random& random) {
    static constexpr const char* letters[] = {"MP", "H", "A", "B", "COVID", "x", "F", "GT", "RTX", "X"};
    const std::string word = oneOf(random, letters);
    // The forms with a slash have no letters before the number: "24/7" overlaps with the fraction
    // class, but here the second number can also be 1, and "120/h" has a unit without a count.
    return {word + std::to_string(between(random, 3, 9999)),
            std::string(oneOf(random, letters)) + std::to_string(between(random, 3, 9)) + oneOf(random, letters),
            word + "-" + std::to_string(between(random, 1, 99)),
            std::to_string(between(random, 1, 99)) + "/" + std::to_string(between(random, 1, 9)),
            std::to_string(between(random, 1, 999)) + "/h"};
}

std::vector<std::string> electronics(Random& random) {
    static constexpr const char* names[] = {"john", "mary.smith", "a1b2", "first_last", "info", "team-x", "sales"};
    static constexpr const char* hosts[] = {"example", "qzv", "mail.qzv", "my-site2", "shop", "news.site"};
    static constexpr const char* tops[] = {"com", "org", "net", "edu", "io", "co.uk", "de", "fr"};
    static constexpr const char* paths[] = {"", "/index.html", "/about", "/a/b", "/docs/page.php", "/x_y"};
    // One host serves the five forms that need one, so a fault of the host's reading shows in the
    // address, the links and the bare name alike. Some hosts hold a dot, a dash or a digit.
    const std::string host = std::string(oneOf(random, hosts)) + "." + oneOf(random, tops);
    // Four numbers within the range of an IPv4 part, with the first and last not zero.
    const std::string ip = std::to_string(between(random, 1, 255)) + "." + std::to_string(between(random, 0, 255)) + "." +
                           std::to_string(between(random, 0, 255)) + "." + std::to_string(between(random, 1, 255));
    // The path may be empty, so a link can end at its host. "TCP/IP" does not vary: it is tried
    // once per value, each time in a newly drawn sentence.
    return {std::string(oneOf(random, names)) + "@" + host,
            "https://" + host + oneOf(random, paths),
            "http://www." + host + oneOf(random, paths),
            "www." + host,
            host,
            ip,
            "TCP/IP"};
}

std::vector<std::string> arithmetic(Random& random) {
    // The result of the equation is drawn as well, so "826*689=513" is a usual case: the test
    // compares how it is read, not whether it is true. The second operand starts at 1.
    const std::int64_t a = between(random, 0, 999), b = between(random, 1, 999);
    static constexpr const char* operators[] = {"+", "-", "*", "/"};
    return {std::to_string(a) + oneOf(random, operators) + std::to_string(b) + "=" + std::to_string(between(random, 0, 999)),
            "x = " + std::to_string(a)};
}

// The numerals have at least two letters, so I, V and X, which could also be plain letters, are
// not drawn. Headings and names are tried apart because a numeral may be read differently after
// each.
std::vector<std::string> romans(Random& random) {
    static constexpr const char* headings[] = {"Chapter", "Part", "Section", "Article", "Class", "Paragraph"};
    static constexpr const char* names[] = {"Henry", "Louis", "Elizabeth", "George", "Charles"};
    static constexpr const char* numerals[] = {"II", "III", "IV", "VI", "VII", "VIII", "IX", "XI", "XII", "XIV", "XIX", "XX", "XXI"};
    return {std::string(oneOf(random, headings)) + " " + oneOf(random, numerals),
            std::string(oneOf(random, names)) + " " + oneOf(random, numerals)};
}

// Dots against the numbers, spaced dots, dots after a word and single dots between three numbers.
// The last number of the three may be 0, as in "12.38.0".
std::vector<std::string> dotsBetweenNumbers(Random& random) {
    const std::string a = std::to_string(between(random, 1, 99)), b = std::to_string(between(random, 1, 99));
    return {a + "..." + b, a + " ... " + b, "wait... " + b, a + "." + b + "." + std::to_string(between(random, 0, 20))};
}

// Built once, at the first call. The order here is the order of the printed report; it does not
// affect the drawn values, since each class seeds a generator of its own.
const std::vector<WrittenClass>& writtenClasses() {
    static const std::vector<WrittenClass> classes = {
        {"cardinal", cardinals},   {"decimal", decimals},       {"fraction", fractions},     {"ordinal", ordinals},
        {"money", amounts},        {"measure", measures},       {"date", dates},             {"time", times},
        {"telephone", telephones}, {"part code", partCodes},    {"range", ranges},           {"year span", yearSpans},
        {"address", addresses},      {"flight", flights},
        {"serial", serials},       {"electronic", electronics}, {"arithmetic", arithmetic},  {"roman", romans},
        {"dots", dotsBetweenNumbers},
    };
    return classes;
}

// ---- The conventions --------------------------------------------------------------------------
// Where the roads differ on purpose: each row rewrites the rules' reading of the written text into
// the grammars' convention, in the classes it names ("" for every class), and says why the two
// differ.
using Rewrite = std::function<std::string(std::string rules, const std::string& written)>;

// `classes` lists class names with commas and no spaces around them, because the pieces are
// compared exactly. `rewrite` gets the reading as earlier rows left it and the written text
// unchanged; a row that does not concern the text must return the reading as it came.
struct Convention {
    const char* classes;
    const char* difference;
    const char* reason;
    Rewrite rewrite;
};

// The number words below one hundred, as one alternative of a regular expression.
const std::string below100 =
    "(?:(?:twenty|thirty|forty|fifty|sixty|seventy|eighty|ninety)(?: (?:one|two|three|four|five|six|seven|eight|nine))?"
    "|ten|eleven|twelve|thirteen|fourteen|fifteen|sixteen|seventeen|eighteen|nineteen"
    "|one|two|three|four|five|six|seven|eight|nine)";
// Used in a negative lookahead, to tell a last group from one that a scale word follows: "five
// thousand twenty three" takes "and", "five thousand two hundred" does not.
const std::string scaleWords = "(?:hundred|thousand|million|billion|trillion|quadrillion|quintillion)";

// The expression is compiled once and kept in the closure, which matters since a row runs for
// every text of its classes. It replaces every match, and $1 in the replacement is the first
// captured group. This regex syntax has lookahead but no lookbehind, so words before a group are
// matched and written out again.
Rewrite replacing(const std::string& pattern, const std::string& replacement) {
    return [expression = std::regex(pattern), replacement](std::string rules, const std::string&) {
        return std::regex_replace(rules, expression, replacement);
    };
}

// Each word of the written text that `token` matches whole, read by `read` in place of what the
// rules made of it: the written text with those words replaced (the words around the drawn tokens
// are plain words that both roads keep).
Rewrite readingTokens(const std::string& token, std::function<std::optional<std::string>(const std::string&)> read) {
    // Group 1 is the start or the space before the token and group 2 the token itself, so groups
    // inside `token` count from 3 and do not disturb position(2). The space after it is only
    // looked at, not consumed, and can still open the next match.
    return [expression = std::regex("(^| )(" + token + ")(?= |$)"), read](std::string rules, const std::string& written) {
        std::string out;
        std::size_t last = 0;
        bool any = false;
        for (auto match = std::sregex_iterator(written.begin(), written.end(), expression); match != std::sregex_iterator(); ++match) {
            // A reader may decline a token by returning nothing. It then stays as written, and if
            // no other token is read the rules' reading stands.
            const auto reading = read((*match)[2].str());
            if (!reading) continue;
            const auto start = static_cast<std::size_t>(match->position(2));
            out += written.substr(last, start - last) + *reading;
            last = start + static_cast<std::size_t>(match->length(2));
            any = true;
        }
        // With a token read, the answer is built from the written text and the incoming reading is
        // dropped, along with what earlier rows did to it. A row of this kind therefore belongs
        // before the rows whose rewrites its classes still need, as the decimal row stands before
        // those that add "and".
        return any ? out + written.substr(last) : rules;
    };
}

// Where the cardinal pass gives no answer the digits stay, so the comparison shows them instead of
// an empty place.
std::string cardinalWords(const std::string& digits) { return textnorm::tn::en::cardinal::parse(digits).value_or(digits); }

// "one thousand seven hundred" as a year says it: "seventeen hundred".
std::string roundHundredAsYear(std::string rules, const std::string&) {
    static const std::regex expression("one thousand (one|two|three|four|five|six|seven|eight|nine) hundred");
    static const std::map<std::string, std::string> teens = {{"one", "eleven"},   {"two", "twelve"},    {"three", "thirteen"},
                                                            {"four", "fourteen"}, {"five", "fifteen"},  {"six", "sixteen"},
                                                            {"seven", "seventeen"}, {"eight", "eighteen"}, {"nine", "nineteen"}};
    std::smatch match;
    // `match` points into `rules`, so the position, length and word are taken before replace()
    // changes the string, and the next turn searches afresh. The loop ends because "seventeen
    // hundred" no longer holds the "one thousand" that the pattern begins with.
    while (std::regex_search(rules, match, expression))
        rules.replace(static_cast<std::size_t>(match.position()), static_cast<std::size_t>(match.length()), teens.at(match[1]) + " hundred");
    return rules;
}

// The rules say a count of a thousand quintillion and more before "quintillion" ("seven thousand
// fourteen quintillion"); the grammars name the sextillions and septillions.
std::string withLargeScales(std::string rules, const std::string&) {
    // Splits at white space, so the number can be handled word by word. The list is not changed
    // afterwards, which keeps the iterators into it valid to the end.
    const auto words = [&] {
        std::vector<std::string> list;
        std::istringstream in(rules);
        for (std::string word; in >> word;) list.push_back(word);
        return list;
    }();
    const auto quintillion = std::find(words.begin(), words.end(), "quintillion");
    if (quintillion == words.end()) return rules;
    // Steps back from "quintillion" over the number words before it to find where its count
    // begins. A word such as "see" ends the walk and is kept in front of the result.
    auto first = quintillion;
    while (first != words.begin() && textnorm::itn::en::is_number_word(*(first - 1)) && *(first - 1) != "quintillion") --first;
    std::string count;
    for (auto word = first; word != quintillion; ++word) count += (count.empty() ? "" : " ") + *word;
    const auto value = textnorm::itn::en::words_to_int64(count);
    // A count below a thousand needs no larger scale, and the reading goes back untouched.
    if (!value || *value < 1000) return rules;
    // Each name is a thousand times the one before, so four of them cover a count of up to twelve
    // digits. The drawn cardinals have at most 25 digits, which leaves at most seven before
    // "quintillion".
    static constexpr const char* larger[] = {"quintillion", "sextillion", "septillion", "octillion"};
    std::vector<std::string> pieces;
    std::int64_t rest = *value;
    // Takes the count apart from its last three digits upwards and puts each group in front of
    // those found before: 7014 gives "fourteen quintillion", then "seven sextillion" ahead of it.
    // A group of zeros adds nothing, so 7000 is "seven sextillion" alone.
    for (int scale = 0; rest > 0; ++scale, rest /= 1000)
        if (rest % 1000) pieces.insert(pieces.begin(), textnorm::tn::en::number_to_words(rest % 1000) + " " + larger[scale]);
    std::string out;
    // Puts the text together again: the words before the count, the new groups, and the words
    // after "quintillion". Each adds a space, and the last one is taken off.
    for (auto word = words.begin(); word != first; ++word) out += *word + " ";
    for (const auto& piece : pieces) out += piece + " ";
    for (auto word = quintillion + 1; word != words.end(); ++word) out += *word + " ";
    if (!out.empty()) out.pop_back();
    return out;
}

// "1999-07": a year and the number of a month not later than the year's own two digits.
std::optional<std::string> yearAndMonth(const std::string& token) {
    static constexpr const char* months[] = {"january", "february", "march",     "april",   "may",      "june",
                                             "july",    "august",   "september", "october", "november", "december"};
    // The fixed positions rely on the pattern this reader is paired with: four digits, a dash, two
    // digits.
    const int year = std::stoi(token.substr(0, 4)), month = std::stoi(token.substr(5));
    // 1999-07 passes, since 7 is not above 99, and becomes "july" and the year. 1802-04 is
    // declined, since 4 is above 2 and the end of a span is later than its start.
    if (month < 1 || month > 12 || month > year % 100) return std::nullopt;
    return std::string(months[month - 1]) + " " + textnorm::tn::en::date::verbalize_year(static_cast<std::uint32_t>(year));
}

// The house number as the grammars say it, in pairs with "oh" before a last digit ("ninety five oh
// two", "twenty oh three"), where the rules say it as a year with "zero" ("two thousand three").
std::string houseNumberWithOh(std::string rules, const std::string& written) {
    std::smatch match;
    // Finds the first number followed by a space and a capital or a digit, which passes over the
    // words before an address. "meet me on 42nd Street" has letters against its number, so nothing
    // matches and the reading is returned as it came.
    if (!std::regex_search(written, match, std::regex("\\b([0-9]+) [A-Z0-9]"))) return rules;
    const auto house = static_cast<std::uint32_t>(std::stoul(match[1]));
    const std::string asAYear = textnorm::tn::en::date::verbalize_year(house);
    // Rebuilds the rules' wording in order to find it: for 9502 the year reading "ninety five oh
    // two" becomes "ninety five zero two", which is then replaced by the former.
    const std::string asTheRulesSayIt = std::regex_replace(asAYear, std::regex("\\boh\\b"), "zero");
    // 2001 to 2009 need a case of their own, because as years they are not said in pairs: 2003 is
    // "two thousand three", and a house number should be "twenty oh three".
    const std::string said = house > 2000 && house < 2010 ? "twenty oh " + textnorm::tn::en::number_to_words(house % 10) : asAYear;
    // If the rules worded the number differently, nothing is replaced and the disagreement stays
    // visible to the test.
    if (const auto at = rules.find(asTheRulesSayIt); at != std::string::npos) rules.replace(at, asTheRulesSayIt.size(), said);
    return rules;
}

// "12.38.5": each part said as a number, "point" between them.
std::optional<std::string> versionWords(const std::string& token) {
    // "12.38.5" gives "twelve point thirty eight point five". The pattern in the table lets
    // through digits and dots only, so each part is a number when it reaches stoll.
    std::string out;
    std::istringstream parts(token);
    for (std::string part; std::getline(parts, part, '.');)
        out += (out.empty() ? "" : " point ") + textnorm::tn::en::number_to_words(std::stoll(part));
    return out;
}

std::optional<std::string> numbersAroundDots(const std::string& token) {
    // The pattern guarantees the three dots. They are put back as written: "66...79" gives "sixty
    // six...seventy nine".
    const auto dots = token.find("...");
    return cardinalWords(token.substr(0, dots)) + "..." + cardinalWords(token.substr(dots + 3));
}

std::optional<std::string> lettersAsWritten(const std::string& token) {
    // Works on the written token, where the capitals are still there: "TCP/IP" gives "TCP slash
    // IP".
    return std::regex_replace(token, std::regex("/"), " slash ");
}

// Rows apply from top to bottom, each to the result of the one before. For 5023.5 the decimal row
// reads the token first, and the rows for "and" then work on its words; with the order turned
// round their changes would be lost. The table and its expressions are built once.
const std::vector<Convention>& conventions() {
    static const std::vector<Convention> table = {
        // First what the rules would read had their passes been tried in another order.
        {"decimal", "a decimal of seven digits or more is a decimal (0.528638)",
         "the rules' telephone pass, tried before their decimal pass, reads it as two groups of digits; read here by the decimal pass",
         readingTokens("-?[0-9]*\\.[0-9]+", [](const std::string& token) { return textnorm::tn::en::decimal::parse(token); })},
        {"telephone", "seven digits in 3-4 groups are a telephone number (555-1234)",
         "the rules' range pass, tried before their telephone pass, reads two numbers and a dash; read here by the telephone pass",
         [](std::string rules, const std::string& written) {
             // Seven digits standing alone, not the end of a number with its area code.
             if (std::regex_search(written, std::regex("[0-9)] [0-9]{3}-[0-9]{4}"))) return rules;
             // The reader is built and called on the spot, because the check above must first rule
             // out a number such as "(212) 555-1234", whose last seven digits would otherwise
             // match as a token of their own.
             return readingTokens("[0-9]{3}-[0-9]{4}", [](const std::string& token) { return textnorm::tn::en::telephone::parse(token); })(
                 std::move(rules), written);
         }},
        {"cardinal", "the scales past the quintillion (10^21 and more)",
         "English names the sextillion and the septillion; the rules' largest scale word is the quintillion", withLargeScales},
        {"cardinal,decimal,measure,range", "\"thousand and\" before a last group below one hundred (5,023)",
         "English says \"and\" before a number's last two digits, after \"thousand\" too; the rules' number words say it after "
         "\"hundred\" only",
         replacing("\\bthousand (" + below100 + ")\\b(?! " + scaleWords + "\\b)", "thousand and $1")},
        {"decimal,measure", "\"and\" in the whole part of a decimal (921.7 thousand)",
         "the whole part ends a number as an integer does, and is said as one; the rules' decimal pass says it with the words that "
         "never say \"and\"",
         replacing("\\bhundred (" + below100 + ") point\\b", "hundred and $1 point")},
        {"measure", "no \"and\" in a count before a scale word (688 thousand lb)",
         "688 thousand is 688,000: \"and\" comes only before the whole number's last two digits",
         replacing("\\bhundred and (" + below100 + ") (thousand|million|billion|trillion)\\b", "hundred $1 $2")},
        {"fraction", "\"a\" or \"an\" for one part after a whole number (70 1/5)",
         "\"seventy and a fifth\" as English says it for every denominator; the rules say \"a\" only for a half",
         [](std::string rules, const std::string& written) {
             // Limits the change to a whole number followed by one part, as in "70 1/5". A
             // fraction standing alone keeps its "one".
             if (!std::regex_search(written, std::regex("(^| )[0-9]+ 1/[0-9]+( |$)"))) return rules;
             // "an" goes first, for eighth, eleventh and the ordinals that begin like them, such
             // as eighteenth. Turned round, the general replacement would take these too and leave
             // "and a eighth".
             rules = replacing(" and one (eight|eleven)", " and an $1")(std::move(rules), written);
             return replacing(" and one ", " and a ")(std::move(rules), written);
         }},
        {"measure", "\"in\" after a number stays a word (281 in)",
         "\"in\" after a number is as often the preposition (\"born 1990 in Paris\"); the rules read it as inches",
         replacing("\\binch(es)?\\b", "in")},
        {"date,year span", "\"oh\" before the digit of a two-digit year (04/27/07, 1802-04)",
         "years are said \"oh seven\"; the rules spell a zero-led number's digits",
         [](std::string rules, const std::string& written) {
             // The lookahead ties both patterns to a number at the end of the text or before a
             // frame's closing word, where the year stands; a zero earlier in the date stays.
             // "04/27/00" ends in "oh oh", "04/27/07" in "oh seven".
             rules = replacing("\\bzero zero(?= now| today|$)", "oh oh")(std::move(rules), written);
             return replacing("\\bzero (one|two|three|four|five|six|seven|eight|nine)(?= now| today|$)", "oh $1")(std::move(rules), written);
         }},
        {"date", "a round hundred from 1100 to 1900 standing alone is a year (1700)",
         "four digits from 1100 to 2099 stand alone as years in the grammars, round hundreds too (\"seventeen hundred\"); the "
         "rules' plain year leaves round hundreds to the integer pass",
         roundHundredAsYear},
        {"time", "a full hour only the 24-hour clock writes says \"hundred\" (0:00, 13:00)",
         "\"o'clock\" belongs to the twelve-hour clock: \"thirteen hundred\"; the rules say \"o'clock\" for every full hour",
         replacing("\\b(zero|thirteen|fourteen|fifteen|sixteen|seventeen|eighteen|nineteen|twenty|twenty one|twenty two|twenty three) "
                   "o'clock",
                   "$1 hundred")},
        {"range", "a dash between two plain numbers reads \"to\" (53-62)",
         "the driver puts a mark back against the words as the text wrote it (\"fifty three-sixty two\"), and number words are "
         "never hyphenated; the rules keep a spaced dash",
         replacing(" - ", " to ")},
        {"range", "two numbers joined by an x are a size, \"by\" (1920x1080)",
         "the sides of a size are said \"by\"; the rules read the letter",
         replacing(" x ", " by ")},
        {"year span", "a year and a month number not later than it is a month (1999-07)",
         "ISO 8601 writes a year and its month so; a span of years ends later than it begins",
         readingTokens("[12][0-9]{3}-[01][0-9]", yearAndMonth)},
        {"address", "a house number in pairs with \"oh\" (9502 Maple Dr, 2003 Elm St)",
         "house numbers are said in pairs, \"ninety five oh two\", \"twenty oh three\"; the rules say them as years with "
         "\"zero\" (\"two thousand three\")",
         houseNumberWithOh},
        {"electronic", "letters joined by a slash keep their case (TCP/IP)",
         "capitals ask the synthesizer to spell them; the rules lower-case them, and \"tcp\" reads as a word",
         readingTokens("[A-Za-z]+(/[A-Za-z]+)+", lettersAsWritten)},
        {"electronic", "the top-level part \"io\" is spelled (qzv.io)",
         "people say \"dot I O\"; the rules read it as a word", replacing("\\bdot io\\b", "dot IO")},
        {"dots", "numbers joined by dots are a version or a section (12.38.5)",
         "each part is said as a number with \"point\" between; no rule pass reads more than two numbers joined by dots",
         readingTokens("[0-9]+(\\.[0-9]+){2,}", versionWords)},
        {"dots", "an ellipsis written against two numbers (66...79)",
         "each number is read and the dots stay as written; the rules' span tokens keep the whole as one word no pass reads",
         readingTokens("[0-9]+\\.\\.\\.[0-9]+", numbersAroundDots)},
        {"arithmetic", "\"hundred and\" in the numbers of an equation (826*689=513)",
         "each number of an equation is said as it stands alone; the rules' arithmetic pass says them without \"and\"",
         replacing("\\bhundred (" + below100 + ")\\b", "hundred and $1")},
    };
    return table;
}

bool appliesTo(const Convention& convention, std::string_view className) {
    const std::string_view classes = convention.classes;
    if (classes.empty()) return true;
    for (std::size_t start = 0; start <= classes.size();) {
        // find() gives npos after the last comma, and min() turns that into the end of the list.
        // The last name is still compared, and `start` then lies past the end and stops the loop.
        const auto end = std::min(classes.find(',', start), classes.size());
        // Whole names are compared, so "date" in a row does not select a class whose name merely
        // contains it.
        if (classes.substr(start, end - start) == className) return true;
        start = end + 1;
    }
    return false;
}

// Carries the rules' reading through the rows of its class in table order. The grammars' reading
// is not rewritten, so what comes out is what the grammars are expected to say.
std::string underConventions(std::string rules, const std::string& written, std::string_view className) {
    for (const auto& convention : conventions())
        if (appliesTo(convention, className)) rules = convention.rewrite(std::move(rules), written);
    return rules;
}

// Draws values class by class, reads each text by both roads and compares the grammars' reading
// with the rules' reading after the conventions. A mismatch does not stop the loop, so one run
// reports on every class.
TEST(WrittenRoads, ReadEveryClassAlikeButForTheirConventions) {
    const std::uint64_t seed = settingOr("TEXTNORM_DIFFERENTIAL_SEED", 196);
    const auto values = settingOr("TEXTNORM_DIFFERENTIAL_VALUES", 300);
    const char* folder = std::getenv("TEXTNORM_DIFFERENTIAL_FOLDER");
    if (const char* grammars = std::getenv("TEXTNORM_DIFFERENTIAL_GRAMMARS")) textnorm::fst::useGrammarFiles(grammars);
    std::printf("written roads: seed %llu, %llu values a class\n", static_cast<unsigned long long>(seed),
                static_cast<unsigned long long>(values));
    for (const auto& writtenClass : writtenClasses()) {
        // Mixing in the name gives each class its own sequence, so a class added or changed leaves
        // the values of the others as they were. std::hash differs between standard libraries, so
        // a seed repeats a run only with the same one.
        Random random(seed ^ std::hash<std::string_view>{}(writtenClass.name));
        std::ostringstream disagreements;
        int inputs = 0, raw = 0, unexplained = 0;
        for (std::uint64_t index = 0; index < values; ++index) {
            for (const auto& form : writtenClass.draw(random)) {
                // The frame comes from the same generator as the values. A change to the frames
                // therefore also changes the values drawn after the first.
                const std::string text = inASentence(random, form);
                const std::string grammar = grammarReading(text), rules = rulesReading(text);
                const std::string expected = underConventions(rules, text, writtenClass.name);
                ++inputs;
                // Counts the differences before the conventions, `unexplained` those after them.
                // The gap between the two printed numbers shows how much the table accounts for,
                // and a sudden rise of the first points to a change in one of the roads.
                raw += grammar != rules;
                if (grammar == expected) continue;
                // The first five of a class are reported as failures, which already fails the
                // test. The rest are counted and kept for the file, so a broad disagreement does
                // not flood the log.
                if (++unexplained <= 5)
                    ADD_FAILURE() << writtenClass.name << " (seed " << seed << "): \"" << text << "\" reads \"" << grammar
                                  << "\" by the grammars, \"" << expected << "\" by the rules";
                disagreements << text << "\t" << grammar << "\t" << rules << "\t" << expected << "\n";
            }
        }
        std::printf("  %-11s %6d inputs, %5d read otherwise, %5d not by a convention\n", writtenClass.name, inputs, raw,
                    unexplained);
        // Written for a class without disagreements too, which empties a file left by an earlier
        // run. The folder must exist already: the stream creates the file, not the folder.
        if (folder) std::ofstream(std::filesystem::path(folder) / (std::string(writtenClass.name) + ".txt")) << disagreements.str();
    }
}

}  // namespace written_roads
}  // namespace
