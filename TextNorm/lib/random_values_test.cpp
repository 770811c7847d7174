// English written-to-spoken readings of values drawn at random, class by class, in every written
// form the class takes, each reading checked by a reader that knows nothing of the grammars: the
// spoken-to-written passes where they read the class whole, else a small reader here. The seed is
// fixed; TEXTNORM_RANDOM_VALUES sets how many values a class draws (100 by default, which keeps
// the test run short; 10,000 for a thorough check).
#include "TextNorm/itn/en/cardinal.hpp"
#include "TextNorm/itn/en/date.hpp"
#include "TextNorm/itn/en/decimal.hpp"
#include "TextNorm/itn/en/money.hpp"
#include "TextNorm/itn/en/ordinal.hpp"
#include "TextNorm/itn/en/spoken_text.hpp"
#include "TextNorm/itn/en/telephone.hpp"
#include "TextNorm/lib/textnorm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::itn::en {
namespace {

// The unique_ptr frees the C string through nemo_free_string once the returned std::string has
// copied it. A null result becomes the text "(null)", so a failed call shows up in the failure
// message instead of building a string from a null pointer.
std::string spoken(const std::string& written) {
    std::unique_ptr<char, void (*)(char*)> result(nemo_tn_fst(written.c_str(), "en"), nemo_free_string);
    return result ? result.get() : "(null)";
}

int valuesPerClass() {
    const char* text = std::getenv("TEXTNORM_RANDOM_VALUES");
    int count = 100;
    // from_chars leaves count as it is when the text doesn't start with a number or the number
    // doesn't fit an int, so 100 stands in those cases. Zero or a negative number makes the
    // drawing loop end at once, with nothing checked.
    if (text) std::from_chars(text, text + std::char_traits<char>::length(text), count);
    return count;
}

// A case drawn at random: its written forms, and whether a spoken reading gives its value back.
struct Drawn {
    // One readsBack judges every form here, so all of them must stand for the same value. An empty
    // list skips the draw: readsBack is then never called and may stay unset.
    std::vector<std::string> forms;
    // This is called after the draw lambda has returned, so it has to hold its drawn values by
    // copy. A reference to a local of the draw would dangle.
    std::function<bool(const std::string&)> readsBack;
};

// The engine is made anew on each call, so a test draws the same values whichever other tests run
// with it. std::uniform_int_distribution isn't specified down to its output, however, so another
// standard library may draw other values from the same seed.
void expectEveryFormReadsBack(const std::function<Drawn(std::mt19937_64&)>& draw) {
    std::mt19937_64 random(20261229);
    int faults = 0;
    // The fault limit is looked at only between draws. The draw that reaches ten still has its
    // remaining forms checked, so a few more than ten failures may be listed.
    for (int index = 0, count = valuesPerClass(); index < count && faults < 10; ++index) {
        const auto drawn = draw(random);
        for (const auto& form : drawn.forms) {
            const auto reading = spoken(form);
            if (!drawn.readsBack(reading)) {
                ADD_FAILURE() << "\"" << form << "\" reads \"" << reading << "\"";
                ++faults;
            }
        }
    }
}

// Both ends are included, and low must not be above high, which the distribution requires. A
// caller that indexes a list therefore has to pass size - 1 and make sure the list isn't empty.
std::int64_t between(std::mt19937_64& random, std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(random);
}

// Takes values of zero or more, since a minus sign would be counted as a digit; callers put the
// sign in front of the result.
std::string grouped(std::int64_t value) {
    std::string digits = std::to_string(value), out;
    for (std::size_t index = 0; index < digits.size(); ++index) {
        // A comma goes in where the digits still to come are a multiple of three. For 1234567 that
        // is at index 1 (six left) and index 4 (three left), giving "1,234,567". The index > 0
        // test keeps 123456 from starting with a comma.
        if (index > 0 && (digits.size() - index) % 3 == 0) out += ',';
        out += digits[index];
    }
    return out;
}

// 5 gives "05" and 0 gives "00", while 10 and above pass through unpadded. Values must not be
// negative.
std::string twoDigits(std::int64_t value) { return (value < 10 ? "0" : "") + std::to_string(value); }

// A number said whole, or a year said in pairs.
std::optional<SpokenInteger> numberOrYear(std::string_view words) {
    // The whole-number reading wins where both succeed; the year reading is tried only when the
    // first gives nothing.
    if (const auto value = words_to_number(words)) return value;
    if (const auto year = year_from_words(words)) return *year;
    return std::nullopt;
}

// Every way to cut the words in two: the readings `first` and `second` give the two halves.
template <typename First, typename Second, typename Check>
bool someCutReads(const std::vector<std::string>& words, First first, Second second, Check check) {
    // Both halves keep at least one word, so a reading of fewer than two words never matches. The
    // reader needn't know where the right cut lies: it tries each one and lets check compare the
    // two values with those drawn. "three quarters" is cut once, into 3 and 4.
    for (std::size_t cut = 1; cut < words.size(); ++cut) {
        const auto a = first(joinedWords(std::span(words).first(cut)));
        const auto b = second(joinedWords(std::span(words).subspan(cut)));
        if (a && b && check(*a, *b)) return true;
    }
    return false;
}

TEST(RandomEnglishValues, CardinalsReadBackAsTheirValue) {
    expectEveryFormReadsBack([](std::mt19937_64& random) {
        // The length is drawn first, so one-digit and fifteen-digit numbers are equally likely. A
        // single uniform draw up to the largest value would almost always give the longest
        // numbers.
        const int digits = int(between(random, 1, 15));
        // Only a one-digit number may be zero. A leading zero in a longer one would make it
        // shorter than the length drawn. Fifteen digits fit easily in 64 bits.
        std::int64_t number = between(random, digits == 1 ? 0 : 1, 9);
        for (int index = 1; index < digits; ++index) number = number * 10 + between(random, 0, 9);
        Drawn drawn;
        drawn.forms = {grouped(number), "-" + grouped(number)};
        // Four digits without a comma may be said as a year, which is why the check goes through
        // numberOrYear and not words_to_number alone. Below 1000 this form equals the grouped one.
        if (number < 10000) drawn.forms.push_back(std::to_string(number));
        drawn.readsBack = [number](const std::string& reading) {
            std::string_view words = reading;
            bool negative = words.starts_with("minus ");
            if (negative) words.remove_prefix(6);
            const auto value = numberOrYear(words);
            return value && *value == number;
        };
        return drawn;
    });
}

TEST(RandomEnglishValues, DecimalsReadBackDigitForDigit) {
    expectEveryFormReadsBack([](std::mt19937_64& random) {
        // A third of the draws have a zero whole part, so that the form with nothing before the
        // point, ".5", comes up often.
        const std::int64_t whole = between(random, 0, 2) == 0 ? 0 : between(random, 1, 999999);
        std::string fraction;
        // The fraction stays text because its zeros count: "0.50" has to read back as "0.50", not
        // "0.5", and "0.05" must keep its first zero.
        for (std::int64_t count = between(random, 1, 6); count > 0; --count) fraction += char('0' + between(random, 0, 9));
        const std::string plain = std::to_string(whole) + "." + fraction;
        Drawn drawn;
        drawn.forms = {plain, grouped(whole) + "." + fraction, "-" + plain};
        if (whole == 0) drawn.forms.push_back("." + fraction);
        drawn.readsBack = [plain, whole, fraction](const std::string& reading) {
            std::string_view words = reading;
            if (words.starts_with("minus ")) words.remove_prefix(6);
            const auto value = decimal_from_words(words);
            // The expected text has no commas, whichever form was read. With a zero whole part
            // both "0.5" and ".5" are accepted, since the spoken reading may leave the zero out.
            return value && (*value == plain || (whole == 0 && *value == "." + fraction));
        };
        return drawn;
    });
}

// A reader of spoken denominators: "half", "quarters", "thirds", "thirty seconds", "fortieths".
std::optional<SpokenInteger> denominatorValue(std::string_view words) {
    // These words are looked up first because they aren't ordinals, so the ordinal route below
    // can't be relied on for them.
    for (const auto& [word, value] : {std::pair<std::string_view, int>{"half", 2}, {"halves", 2}, {"quarter", 4}, {"quarters", 4}})
        if (words == word) return value;
    std::string ordinalWords(words);
    // Taking off the plural "s" leaves an ordinal: "thirty seconds" becomes "thirty second", which
    // is parsed to "32nd" and cut to 32.
    if (ordinalWords.ends_with('s')) ordinalWords.pop_back();
    const auto written = ordinal::parse(ordinalWords);
    // A digit and a two-letter suffix take three characters. Anything shorter is refused here,
    // which also keeps size() - 2 below from wrapping round.
    if (!written || written->size() < 3) return std::nullopt;
    return integerFromDigits(std::string_view(*written).substr(0, written->size() - 2));
}

TEST(RandomEnglishValues, FractionsOfAnySizeReadBackAsNumeratorAndDenominator) {
    expectEveryFormReadsBack([](std::mt19937_64& random) {
        // The inner draw picks the upper limit, so about half the numerators stay below 100, and
        // likewise the denominators below. Nothing is reduced: 4/2 has to read back as 4 and 2.
        const std::int64_t numerator = between(random, 1, between(random, 0, 1) ? 99 : 99999);
        const std::int64_t denominator = between(random, 2, between(random, 0, 1) ? 99 : 99999);
        const std::int64_t whole = between(random, 1, 99);
        const std::string fraction = std::to_string(numerator) + "/" + std::to_string(denominator);
        Drawn drawn;
        drawn.forms = {fraction, std::to_string(whole) + " " + fraction};
        drawn.readsBack = [=](const std::string& reading) {
            std::string_view words = reading;
            // " and " marks a mixed number, so the words before it must give the whole part. In
            // "three and a half", "three" is checked against whole, five characters of " and " are
            // dropped, and "a half" is left for the fraction. A reading without " and " goes
            // straight to the cuts below.
            const auto and_ = words.find(" and ");
            if (and_ != std::string_view::npos) {
                const auto value = words_to_number(words.substr(0, and_));
                if (!value || *value != whole) return false;
                words.remove_prefix(and_ + 5);
                // "a half", "an eighth": one part.
                for (const std::string_view article : {"a ", "an "})
                    if (numerator == 1 && words.starts_with(article)) {
                        const auto value = denominatorValue(words.substr(article.size()));
                        return value && *value == denominator;
                    }
            }
            // The border between numerator and denominator isn't marked in the words. "twenty one
            // thirty seconds" is right at the cut that gives 21 and 32, and a cut that gives other
            // values is passed over.
            return someCutReads(wordsOf(words), words_to_number, denominatorValue,
                                [=](SpokenInteger a, SpokenInteger b) { return a == numerator && b == denominator; });
        };
        return drawn;
    });
}

TEST(RandomEnglishValues, OrdinalsReadBackAsTheirNumber) {
    expectEveryFormReadsBack([](std::mt19937_64& random) {
        const std::int64_t number = between(random, 1, between(random, 0, 1) ? 100 : 999999);
        // The suffix is used both to write the forms and to check the result. The parsed reading
        // must match it too, so 21 has to come back as "21st", without a comma even when the
        // grouped form was read.
        const auto suffix = ordinal_suffix(number);
        Drawn drawn;
        drawn.forms = {std::to_string(number) + suffix, grouped(number) + suffix};
        drawn.readsBack = [=](const std::string& reading) { return ordinal::parse(reading) == std::to_string(number) + suffix; };
        return drawn;
    });
}

constexpr std::string_view monthNames[] = {"january", "february", "march",     "april",   "may",      "june",
                                           "july",    "august",   "september", "october", "november", "december"};

// A reader of spoken dates: one month name, a day ordinal (after "the" and before "of" when the
// day comes first), a year said in pairs or whole.
bool dateReadsBack(const std::string& reading, std::int64_t year, int month, int day, bool withYear) {
    auto words = wordsOf(reading);
    for (auto& word : words)
        if (word.ends_with(',')) word.pop_back();
    // What is left once month, "the" and "of" are gone is the same for both orders: "march fifth
    // twenty twenty one" and "the fifth of march twenty twenty one" each leave "fifth twenty
    // twenty one". One reader of day, then year, can therefore serve every form.
    std::vector<std::string> rest;
    int monthFound = 0;
    for (const auto& word : words) {
        bool isMonth = false;
        for (int index = 0; index < 12; ++index)
            if (word == monthNames[index]) monthFound = index + 1, isMonth = true;
        if (!isMonth && word != "the" && word != "of") rest.push_back(word);
    }
    // Stays 0 when no month name is found, which matches no month from 1 to 12. If several names
    // occur, the last one counts.
    if (monthFound != month) return false;
    // Turns "fifth" into "5th" and then 5. Text too short to hold a digit and its suffix is
    // refused before the suffix is cut off.
    const auto dayOf = [](std::string_view text) -> std::optional<SpokenInteger> {
        const auto written = ordinal::parse(text);
        if (!written || written->size() < 3) return std::nullopt;
        return integerFromDigits(std::string_view(*written).substr(0, written->size() - 2));
    };
    // Without a year the remaining words must form the day ordinal together, and the year argument
    // isn't looked at.
    if (!withYear) {
        const auto value = dayOf(joinedWords(rest));
        return value && *value == day;
    }
    return someCutReads(rest, dayOf, numberOrYear, [=](SpokenInteger d, SpokenInteger y) { return d == day && y == year; });
}

TEST(RandomEnglishValues, DatesInEveryWrittenOrderReadBack) {
    expectEveryFormReadsBack([](std::mt19937_64& random) {
        const std::int64_t year = between(random, 1100, 2099);
        const int month = int(between(random, 1, 12));
        // Stopping at 28 makes each day valid in every month and year, so no calendar check is
        // needed.
        const int day = int(between(random, 1, 28));
        const std::string name(monthNames[month - 1]);
        const std::string capitalized = char(name[0] - 'a' + 'A') + name.substr(1);
        const std::string y = std::to_string(year), m = twoDigits(month), d = twoDigits(day);
        // Day first only where the day cannot be a month.
        const bool dayFirst = day > 12;
        Drawn drawn;
        // The numeric forms put the month first whatever the day is, so for small days the test
        // fixes that order: 03/05/2021 must read as March fifth, not as the third of May.
        drawn.forms = {capitalized + " " + std::to_string(day) + ", " + y, std::to_string(day) + " " + capitalized + " " + y,
                       m + "/" + d + "/" + y,  m + "." + d + "." + y, m + "-" + d + "-" + y, y + "-" + m + "-" + d,
                       capitalized.substr(0, 3) + "-" + std::to_string(day) + "-" + y};
        if (dayFirst) drawn.forms.insert(drawn.forms.end(), {d + "." + m + "." + y, d + "-" + m + "-" + y, d + "/" + m + "/" + y});
        drawn.readsBack = [=](const std::string& reading) { return dateReadsBack(reading, year, month, day, true); };
        return drawn;
    });
    expectEveryFormReadsBack([](std::mt19937_64& random) {
        const int month = int(between(random, 1, 12));
        const int day = int(between(random, 1, 28));
        const std::string name(monthNames[month - 1]);
        const std::string capitalized = char(name[0] - 'a' + 'A') + name.substr(1);
        Drawn drawn;
        drawn.forms = {capitalized + " " + std::to_string(day), std::to_string(day) + ordinal_suffix(day) + " " + capitalized,
                       "the " + std::to_string(day) + ordinal_suffix(day) + " " + capitalized};
        // The 0 only fills the year's place; dateReadsBack ignores it when withYear is false.
        drawn.readsBack = [=](const std::string& reading) { return dateReadsBack(reading, 0, month, day, false); };
        return drawn;
    });
}

// A reader of spoken clock times: an hour, then nothing, "o'clock" or "hundred" (a full hour),
// "oh" and a unit, or a number of minutes; or "N hours M minutes and S seconds"; then "AM" or
// "PM" maybe.
struct Clock {
    // A negative second in an expected time means that none was written, and clockReadsBack
    // chooses how to read the words by it. Times returned by unitsClock have all three parts
    // filled in.
    SpokenInteger hour, minute, second;
};

std::optional<SpokenInteger> minuteWords(std::string_view words) {
    if (words == "o'clock" || words == "hundred") return 0;
    // "oh" must be followed by a value below ten, and a bare number must be from 10 to 59. "three
    // oh five" can thus be 3:05, while "three five" is refused.
    if (words.starts_with("oh ")) {
        const auto value = words_to_number(words.substr(3));
        return value && *value < 10 ? value : std::nullopt;
    }
    const auto value = words_to_number(words);
    return value && *value >= 10 && *value < 60 ? value : std::nullopt;
}

// "N hours M minutes and S seconds", the units in the number's number.
std::optional<Clock> unitsClock(const std::vector<std::string>& words) {
    std::vector<SpokenInteger> values;
    std::size_t from = 0;
    for (const auto& [one, many] : {std::pair<std::string_view, std::string_view>{"hour", "hours"}, {"minute", "minutes"}, {"second", "seconds"}}) {
        // Two values read means the seconds are next, and "and" has to stand before them. In "two
        // hours five minutes and one second" the parts start at words 0, 2 and, after the "and" at
        // 4, 5.
        if (values.size() == 2) {
            if (from >= words.size() || words[from] != "and") return std::nullopt;
            ++from;
        }
        std::size_t unitAt = from;
        while (unitAt < words.size() && words[unitAt] != one && words[unitAt] != many) ++unitAt;
        // Refuses a reading that lacks this unit, or that has the unit with no number before it.
        if (unitAt == words.size() || unitAt == from) return std::nullopt;
        const auto value = words_to_number(joinedWords(std::span(words).subspan(from, unitAt - from)));
        // The singular goes with 1 alone, so zero takes the plural: "zero minutes" passes and
        // "zero minute" doesn't.
        if (!value || words[unitAt] != (*value == 1 ? one : many)) return std::nullopt;
        values.push_back(*value);
        from = unitAt + 1;
    }
    // Words left over after the seconds make the whole reading fail.
    if (from != words.size()) return std::nullopt;
    return Clock{values[0], values[1], values[2]};
}

bool clockReadsBack(std::string reading, const Clock& expected, std::string_view half) {
    // An empty half means that no ending is asked for. Otherwise the ending is taken off before
    // the words are cut, because the hour and minute readers don't know "AM" and "PM".
    if (!half.empty()) {
        const std::string ending = " " + std::string(half);
        if (!reading.ends_with(ending)) return false;
        reading.erase(reading.size() - ending.size());
    }
    const auto words = wordsOf(reading);
    const auto hourMatches = [&](std::optional<SpokenInteger> hour) { return hour && *hour == expected.hour; };
    // With seconds expected, only the form that names its units is accepted; the shorter readings
    // below aren't tried.
    if (expected.second >= 0) {
        const auto clock = unitsClock(words);
        return clock && clock->hour == expected.hour && clock->minute == expected.minute && clock->second == expected.second;
    }
    // A full hour may be said as its number alone. This has to be tried apart from the cuts, which
    // need at least two words and so would refuse "fourteen".
    if (expected.minute == 0 && hourMatches(words_to_number(reading))) return true;
    return someCutReads(words, words_to_number, minuteWords,
                        [&](SpokenInteger h, SpokenInteger m) { return h == expected.hour && m == expected.minute; });
}

TEST(RandomEnglishValues, ClockTimesOfBothClocksReadBack) {
    expectEveryFormReadsBack([](std::mt19937_64& random) {
        const std::int64_t hour = between(random, 0, 23), minute = between(random, 0, 59), second = between(random, 0, 59);
        // Midnight and noon are both 12 on the twelve-hour clock: 0 and 12 give 12, and 13 gives
        // 1.
        const std::int64_t hour12 = hour % 12 == 0 ? 12 : hour % 12;
        const std::string_view half = hour < 12 ? "AM" : "PM";
        const std::string hm = std::to_string(hour12) + ":" + twoDigits(minute);
        Drawn drawn;
        drawn.forms = {twoDigits(hour) + ":" + twoDigits(minute), hm + " " + std::string(half == "AM" ? "a.m." : "p.m."),
                       hm + std::string(half == "AM" ? "am" : "pm"),
                       twoDigits(hour) + ":" + twoDigits(minute) + ":" + twoDigits(second),
                       hm + " " + std::string(half == "AM" ? "a.m." : "p.m.") + " EST", twoDigits(hour) + ":" + twoDigits(minute) + " UTC",
                       twoDigits(hour) + ":" + twoDigits(minute) + ":" + twoDigits(second) + " GMT"};
        // The reading is taken by value because the zone is cut off its end in place, which has to
        // happen before the search for "AM" or "PM".
        drawn.readsBack = [=](std::string reading) {
            // A zone written after the time is said after it.
            for (const std::string_view zone : {" EST", " UTC", " GMT"})
                if (reading.ends_with(zone)) reading.erase(reading.size() - zone.size());
            const std::string ending = reading.ends_with(" AM") ? "AM" : reading.ends_with(" PM") ? "PM" : "";
            // A 24-hour time reads its own hour; a twelve-hour time reads the hour of its half.
            if (!ending.empty())
                return ending == half && clockReadsBack(reading, {hour12, minute, -1}, ending);
            // One check serves the forms with and without seconds, so the reading itself tells
            // which was written. Where no seconds are named, -1 is passed and the drawn second is
            // left out of the comparison.
            if (reading.find(" seconds") != std::string::npos || reading.find(" second") != std::string::npos)
                return clockReadsBack(reading, {hour, minute, second}, "");
            return clockReadsBack(reading, {hour, minute, -1}, "") ||
                   (hour >= 1 && hour <= 12 && clockReadsBack(reading, {hour, minute, -1}, ""));
        };
        return drawn;
    });
}

TEST(RandomEnglishValues, MoneyReadsBackAsItsAmount) {
    expectEveryFormReadsBack([](std::mt19937_64& random) {
        // About half the amounts stay below 100 dollars, since a single draw up to 9999999 would
        // hardly ever give one.
        const std::int64_t dollars = between(random, 0, between(random, 0, 1) ? 99 : 9999999);
        const std::int64_t cents = between(random, 0, 99);
        const std::string written = "$" + grouped(dollars) + "." + twoDigits(cents);
        Drawn drawn;
        drawn.forms = {written, "$" + std::to_string(dollars) + "." + twoDigits(cents)};
        if (cents == 0) drawn.forms.push_back("$" + grouped(dollars));
        drawn.readsBack = [=](const std::string& reading) {
            // The parsed amount must come back with its sign and without commas: "$1,234.05" is
            // expected as "$1234.05". For zero cents both "$1234" and "$1234.00" are accepted,
            // because the words don't tell which was written.
            const auto value = money::parse(reading);
            if (!value) return false;
            const std::string whole = "$" + std::to_string(dollars);
            if (cents == 0) return *value == whole || *value == whole + ".00";
            return *value == whole + "." + twoDigits(cents) || (dollars == 0 && *value == "$0." + twoDigits(cents));
        };
        return drawn;
    });
}

// A unit table of the grammars' data: written form, spoken form.
std::map<std::string, std::string> unitTable(const char* name) {
    std::ifstream file(std::filesystem::path(TEXTNORM_CASE_FOLDER).parent_path() / "en" / name);
    std::map<std::string, std::string> units;
    // A file that can't be opened gives no lines and so an empty table, not an error; the measures
    // test asserts that its list of units has entries.
    for (std::string line; std::getline(file, line);) {
        const auto tab = line.find('\t');
        if (line.empty() || line[0] == '#') continue;
        // A line without a tab is its own spoken form, as substr with npos takes the whole line as
        // the key. If a written form occurs twice, the later line wins.
        units[line.substr(0, tab)] = tab == std::string::npos ? line : line.substr(tab + 1);
    }
    return units;
}

// One-letter units are kept out, so they are never tested in capitals or with an added "s". Only
// the letters a to z count, which also makes the shift to capitals below valid.
bool isLowerWord(std::string_view text) {
    return text.size() >= 2 && std::all_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

TEST(RandomEnglishValues, MeasuresInEveryWrittenFormReadBack) {
    const auto many = unitTable("units.tsv"), one = unitTable("units_one.tsv");
    std::set<std::string> spaced;
    for (const auto& [written, _] : unitTable("units_spaced.tsv")) spaced.insert(written);
    std::vector<std::string> written;
    for (const auto& [unit, _] : many) written.push_back(unit);
    // Drawing an index needs at least one unit. With an empty list the upper limit would be -1,
    // below the lower one.
    ASSERT_FALSE(written.empty());
    expectEveryFormReadsBack([&](std::mt19937_64& random) {
        const std::string unit = written[std::size_t(between(random, 0, std::int64_t(written.size()) - 1))];
        // A quarter of the draws are 1, so that the singular table gets its share; every other
        // number uses the plural table.
        const std::int64_t number = between(random, 0, 3) == 0 ? 1 : between(random, 2, 99999);
        const auto& table = number == 1 ? one : many;
        const auto found = table.find(unit);
        Drawn drawn;
        // A unit missing from the table for this number has no reading to compare with, so the
        // draw goes back without forms and is skipped.
        if (found == table.end()) return drawn;
        const std::string spokenUnit = found->second;
        std::vector<std::string> units{unit};
        std::string capitals = unit;
        for (auto& c : capitals) c = char(c - 'a' + 'A');
        // The capitals are tried only where they aren't a unit of their own, which could have
        // another reading. The shift above is meaningless for characters outside a to z, but
        // isLowerWord keeps such results from being used.
        if (isLowerWord(unit) && !many.contains(capitals)) units.push_back(capitals);
        // The written plural is left out for 1, and also where the unit plus "s" is itself a table
        // entry with a different reading.
        if (isLowerWord(unit) && number != 1 && (!many.contains(unit + "s") || many.at(unit + "s") == spokenUnit))
            units.push_back(unit + "s");
        for (const auto& form : units) {
            drawn.forms.push_back(grouped(number) + form);
            // Whether a space is allowed is looked up by the table's own unit, since the capitals
            // and the added "s" are made here and needn't be in the list.
            if (spaced.contains(unit)) drawn.forms.push_back(grouped(number) + " " + form);
        }
        drawn.readsBack = [=](const std::string& reading) {
            if (!reading.ends_with(" " + spokenUnit)) return false;
            const auto value = words_to_number(std::string_view(reading).substr(0, reading.size() - spokenUnit.size() - 1));
            return value && *value == number;
        };
        return drawn;
    });
}

TEST(RandomEnglishValues, SpansOfAmountsWithOneSignReadBackAsBothAmounts) {
    expectEveryFormReadsBack([](std::mt19937_64& random) {
        // At least 1 is added to low, so the second amount is always the larger and the span runs
        // upwards.
        const std::int64_t low = between(random, 1, 9999), high = low + between(random, 1, 9999);
        Drawn drawn;
        drawn.forms = {"$" + std::to_string(low) + "-" + std::to_string(high), "$" + grouped(low) + "-" + grouped(high)};
        drawn.readsBack = [=](const std::string& reading) {
            constexpr std::string_view to = " to ", dollars = " dollars";
            const auto at = reading.find(to);
            if (at == std::string::npos || !reading.ends_with(dollars)) return false;
            const auto first = words_to_number(std::string_view(reading).substr(0, at));
            // The second amount lies between " to " and the final " dollars". In "five to nine
            // dollars", 20 characters with " to " at 4, it starts at 8 and is 20 - 4 - 4 - 8 = 4
            // long: "nine".
            const auto second = words_to_number(std::string_view(reading).substr(at + to.size(), reading.size() - at - to.size() - dollars.size()));
            return first && second && *first == low && *second == high;
        };
        return drawn;
    });
}

TEST(RandomEnglishValues, HeightsInFeetAndInchesReadBack) {
    expectEveryFormReadsBack([](std::mt19937_64& random) {
        const std::int64_t feet = between(random, 1, 99), inches = between(random, 0, 11);
        Drawn drawn;
        // The same height is written with plain quotes and with the prime signs, and both must
        // give the same words.
        for (const auto& [foot, inch] : {std::pair<std::string, std::string>{"'", "\""}, {"′", "″"}})
            drawn.forms.push_back(std::to_string(feet) + foot + std::to_string(inches) + inch);
        drawn.forms.push_back("he is " + std::to_string(feet) + "'" + twoDigits(inches) + "\" tall");
        drawn.readsBack = [=](std::string reading) {
            if (reading.starts_with("he is ")) {
                if (!reading.ends_with(" tall")) return false;
                // Eleven is the six characters of "he is " plus the five of " tall", so just the
                // height is left.
                reading = reading.substr(6, reading.size() - 11);
            }
            const std::string footUnit = feet == 1 ? " foot" : " feet";
            const auto at = reading.find(footUnit);
            if (at == std::string::npos) return false;
            const auto footValue = words_to_number(std::string_view(reading).substr(0, at));
            if (!footValue || *footValue != feet) return false;
            std::string_view rest = std::string_view(reading).substr(at + footUnit.size());
            // Zero inches aren't to be said: 6'0" has to read as "six feet", with nothing after
            // it.
            if (inches == 0) return rest.empty();
            const std::string inchUnit = inches == 1 ? " inch" : " inches";
            if (!rest.starts_with(' ') || !rest.ends_with(inchUnit)) return false;
            // Drops the leading space and the unit. " seven inches" has 13 characters, so 13 - 1 -
            // 7 = 5 are kept: "seven".
            const auto inchValue = words_to_number(rest.substr(1, rest.size() - 1 - inchUnit.size()));
            return inchValue && *inchValue == inches;
        };
        return drawn;
    });
}

TEST(RandomEnglishValues, TelephoneNumbersReadBackDigitForDigit) {
    expectEveryFormReadsBack([](std::mt19937_64& random) {
        std::string digits;
        // The number is built as text so that leading zeros survive, as they must be read out too.
        for (int index = 0; index < 10; ++index) digits += char('0' + between(random, 0, 9));
        const std::string a = digits.substr(0, 3), b = digits.substr(3, 3), c = digits.substr(6);
        Drawn drawn;
        // A country's own groups after its code: the digits cut at random places.
        const std::string country = std::to_string(between(random, 2, 99));
        std::string grouped = "+" + country;
        for (std::size_t at = 0; at < digits.size();) {
            // The last group takes only the digits that are left: sizes 3, 4 and 4 cut the ten
            // digits into 3, 4 and 3. A size is at least 1, so the loop moves on each time.
            const auto size = std::min<std::size_t>(std::size_t(between(random, 1, 4)), digits.size() - at);
            grouped += " " + digits.substr(at, size);
            at += size;
        }
        drawn.forms = {a + "-" + b + "-" + c, "(" + a + ") " + b + "-" + c, a + "." + b + "." + c, "+1 " + a + "-" + b + "-" + c,
                       "1-" + a + "-" + b + "-" + c, grouped};
        drawn.readsBack = [=](const std::string& reading) {
            std::string spokenDigits;
            for (const auto& word : wordsOf(reading)) {
                std::string_view piece = word;
                if (piece.ends_with(',')) piece.remove_suffix(1);
                if (piece == "plus") continue;
                // Each word must stand for one digit, so a reading that joins digits into a number
                // such as "twenty" fails. Commas between groups and the word "plus" are passed
                // over.
                const auto digit = spoken_digit(piece);
                if (!digit) return false;
                spokenDigits += *digit;
            }
            // The ten digits may stand alone or after a 1. Another country code is accepted only
            // when the reading starts with "plus ".
            return spokenDigits == digits || spokenDigits == "1" + digits || (reading.starts_with("plus ") && spokenDigits == country + digits);
        };
        return drawn;
    });
}

TEST(RandomEnglishValues, VersionsReadBackPartForPart) {
    expectEveryFormReadsBack([](std::mt19937_64& random) {
        // Values in braces are evaluated from left to right, so the parts are drawn in a fixed
        // order, which function arguments wouldn't guarantee.
        const std::int64_t parts[] = {between(random, 0, 99), between(random, 0, 99), between(random, 0, 999)};
        const std::string written = std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]);
        Drawn drawn;
        drawn.forms = {"version " + written, "kernel " + written, "v" + written};
        drawn.readsBack = [=](const std::string& reading) {
            const auto space = reading.find(' ');
            std::vector<std::string> pieces;
            // The first word is the lead-in ("version", "kernel" or the letter) and is dropped;
            // only the numbers after it are compared.
            std::string_view rest = std::string_view(reading).substr(space + 1);
            // Each round stores the words before " point " and then drops them with its seven
            // characters. "three point ten point two" gives two pieces in the loop, and the last
            // is added after it.
            for (std::size_t at; (at = rest.find(" point ")) != std::string_view::npos; rest.remove_prefix(at + 7))
                pieces.emplace_back(rest.substr(0, at));
            pieces.emplace_back(rest);
            if (pieces.size() != 3) return false;
            for (int index = 0; index < 3; ++index) {
                const auto value = pieces[index] == "zero" ? std::optional<SpokenInteger>(0) : words_to_number(pieces[index]);
                if (!value || *value != parts[index]) return false;
            }
            return true;
        };
        return drawn;
    });
}

// Two numbers said side by side as one number's hundreds and the rest: "ten eighty" is 1080,
// "seven twenty" 720, "ten oh five" 1005, "ten hundred" 1000.
std::optional<SpokenInteger> pairsValue(std::string_view words) {
    const auto all = wordsOf(words);
    // Returns the first cut whose halves fit, without knowing the value expected, so the limits on
    // both halves have to rule out the wrong cuts. A rest below ten counts only after "oh": "ten
    // five" isn't taken for 1005.
    for (std::size_t cut = 1; cut < all.size(); ++cut) {
        const auto high = words_to_number(joinedWords(std::span(all).first(cut)));
        const auto rest = joinedWords(std::span(all).subspan(cut));
        std::optional<SpokenInteger> low;
        if (rest == "hundred") low = 0;
        else if (rest.starts_with("oh ")) low = words_to_number(std::string_view(rest).substr(3));
        else if (const auto value = words_to_number(rest); value && *value >= 10) low = value;
        if (high && *high >= 1 && *high <= 99 && low && *low < 100) return *high * 100 + *low;
    }
    return std::nullopt;
}

// A four-digit number is a year where its context says so, even below 1100 ("in 1066"), and a
// count before a plural noun ("1500 cases"); a span of years keeps its end's last two digits
// ("1939-45"), and a year with a month that cannot end such a span is that month ("2021-03").
TEST(RandomEnglishValues, FourDigitNumbersReadAsYearsOrCountsByTheirContext) {
    expectEveryFormReadsBack([](std::mt19937_64& random) {
        const std::int64_t year = between(random, 1000, 2099);
        const std::string y = std::to_string(year);
        constexpr std::string_view contexts[] = {"in", "since", "until", "year"};
        const std::string context(contexts[between(random, 0, 3)]);
        Drawn drawn;
        drawn.forms = {context + " " + y, "(" + context + " " + y + ")"};
        drawn.readsBack = [=](std::string reading) {
            // The brackets are taken off only as a pair. A reading that keeps just the opening one
            // then fails the context check.
            if (reading.starts_with("(") && reading.ends_with(")")) reading = reading.substr(1, reading.size() - 2);
            if (!reading.starts_with(context + " ")) return false;
            const std::string_view words = std::string_view(reading).substr(context.size() + 1);
            // "one thousand" is the round thousand's year; others are said in pairs ("ten sixty six").
            const auto pairs = year >= 1100 && year_from_words(words) ? std::optional<SpokenInteger>(*year_from_words(words)) : pairsValue(words);
            // 1000 is the one drawn year that must be said whole. From 1100 on year_from_words is
            // tried first, with the pairs as a fallback; the years between, such as 1066, go to
            // pairsValue alone.
            const auto value = year == 1000 ? words_to_number(words) : pairs;
            return value && *value == year;
        };
        return drawn;
    });
    expectEveryFormReadsBack([](std::mt19937_64& random) {
        const std::int64_t count = between(random, 1000, 9999);
        constexpr std::string_view nouns[] = {"cases", "units", "bytes", "people", "entries", "photos"};
        const std::string noun(nouns[between(random, 0, 5)]);
        Drawn drawn;
        // The second form puts "in" before the number, which would otherwise call for a year; the
        // noun after it must still make it a count.
        drawn.forms = {std::to_string(count) + " " + noun, "in " + std::to_string(count) + " " + noun + "."};
        drawn.readsBack = [=](std::string reading) {
            if (reading.starts_with("in ")) reading.erase(0, 3);
            if (reading.ends_with(".")) reading.pop_back();
            if (!reading.ends_with(" " + noun)) return false;
            const auto value = words_to_number(std::string_view(reading).substr(0, reading.size() - noun.size() - 1));
            return value && *value == count;
        };
        return drawn;
    });
    expectEveryFormReadsBack([](std::mt19937_64& random) {
        const std::int64_t start = between(random, 1100, 2098);
        const std::int64_t end = between(random, 1, 99);
        const std::string written = std::to_string(start) + "-" + twoDigits(end);
        // 1939-45 is a span because 45 is above 39, while 2021-03 isn't, as 3 is below 21. Equal
        // digits aren't later either, so 2012-12 is December 2012.
        const bool later = end > start % 100;
        Drawn drawn;
        // An end that is neither later nor a month, as in 1999-13, has no expected reading here,
        // so the draw is skipped. This also keeps monthNames[end - 1] within its twelve names.
        if (!later && end > 12) return drawn;
        drawn.forms = {written};
        drawn.readsBack = [=](const std::string& reading) {
            if (!later) {
                const auto space = reading.find(' ');
                const auto value = year_from_words(std::string_view(reading).substr(space + 1));
                return reading.substr(0, space) == monthNames[end - 1] && value && *value == start;
            }
            const auto to = reading.find(" to ");
            if (to == std::string::npos) return false;
            const auto first = year_from_words(std::string_view(reading).substr(0, to));
            std::string_view last = std::string_view(reading).substr(to + 4);
            // An end below ten may be said with "oh", as in "nineteen oh one to oh five" for
            // 1901-05; the bare digit is accepted as well.
            if (last.starts_with("oh ")) last.remove_prefix(3);
            const auto second = words_to_number(last);
            return first && *first == start && second && *second == end;
        };
        return drawn;
    });
}

// A display's resolution: a digit and "K", or lines of a frame read in pairs and "p" or "i".
TEST(RandomEnglishValues, ResolutionsReadBackAsTheirNumberAndLetter) {
    expectEveryFormReadsBack([](std::mt19937_64& random) {
        const std::int64_t digit = between(random, 1, 9);
        const std::int64_t lines = between(random, 100, between(random, 0, 1) ? 999 : 4999);
        const char scan = between(random, 0, 1) ? 'p' : 'i';
        Drawn drawn;
        drawn.forms = {"a " + std::to_string(digit) + "K display", std::to_string(lines) + scan};
        drawn.readsBack = [=](const std::string& reading) {
            // The opening "a " tells the display form from the frame lines, since both share this
            // check.
            if (reading.starts_with("a ")) {
                const auto k = reading.find(" K display");
                const auto value = k == std::string::npos ? std::nullopt : words_to_number(std::string_view(reading).substr(2, k - 2));
                // The ten characters of " K display" must end the reading; anything after them
                // fails.
                return value && *value == digit && reading.size() == k + 10;
            }
            const std::string ending = std::string(" ") + scan;
            if (!reading.ends_with(ending)) return false;
            const std::string_view words = std::string_view(reading).substr(0, reading.size() - 2);
            // A round hundred below a thousand and a round thousand are said whole ("seven hundred
            // p", "two thousand p").
            const bool whole = lines % 100 == 0 && (lines < 1000 || lines % 1000 == 0);
            // 700 and 2000 are read whole. 1200 is a round hundred above a thousand, so it goes to
            // pairsValue as "twelve hundred", and 720 goes there as "seven twenty".
            const auto value = whole ? words_to_number(words) : pairsValue(words);
            return value && *value == lines;
        };
        return drawn;
    });
}

}  // namespace
}  // namespace textnorm::itn::en
