/*
 * Runs the speed feature's built-in checks and prints a verdict. speedChecks makes one Suite and
 * passes it through five groups in turn; each result is turned into text and compared with the
 * wanted text, and mismatches are counted in the suite. Checks that depend on the settings window,
 * the menu or audio measuring get their answers through SpeedCheckHooks. The tab and search checks
 * are skipped without their hook, while the menu and audio checks fail without theirs. Dates are
 * built in Tokyo time so that week boundaries do not depend on the machine.
 */
#include "Sources/Quendra/Speed/SpeedSelfTest.hpp"

#include "Platform/Foundation/JSONWriter.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/Speed/LiveCorner.hpp"
#include "Sources/Quendra/Speed/SpeakingClock.hpp"
#include "Sources/Quendra/Speed/SpeedChartModel.hpp"
#include "Sources/Quendra/Speed/SpeedCounting.hpp"
#include "Sources/Quendra/Speed/SpeedRate.hpp"
#include "Sources/Quendra/Speed/SpeedSummary.hpp"
#include "Sources/Quendra/Speed/SpeedTexts.hpp"
#include "Sources/Quendra/Speed/TypingTest.hpp"
#include "Sources/Quendra/Speed/YourSpeedPaneModel.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

namespace quendra::SelfTest {
namespace {

using foundation::Date;
using YourSpeed::LiveCorner;

// The shortest decimal that reads back as the same double, always with a fractional part.
std::string printed(double value) {
    char text[64];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    std::string result(text, error == std::errc() ? end : text);
    // An exponent or the n of nan and inf also stops the suffix: 80 becomes 80.0, while 0.75,
    // 1e+30 and inf stay as they are.
    if (result.find_first_of(".en") == std::string::npos) result += ".0";
    return result;
}
std::string printed(int64_t value) { return std::to_string(value); }
std::string printed(bool value) { return value ? "true" : "false"; }

// Strings are quoted so that one element with a comma in it does not print like two elements. For
// vector<bool> the element read from a const vector is a plain bool, so it picks the true or false
// form.
template <class T>
std::string printedList(const std::vector<T>& values) {
    std::string text = "[";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) text += ", ";
        if constexpr (std::is_same_v<T, std::string>) text += "\"" + values[i] + "\"";
        else text += printed(values[i]);
    }
    return text + "]";
}

// A number measured against the wanted one: the wanted form within 0.001, "nil" without a number.
std::string approx(std::optional<double> value, double want) {
    if (!value) return "nil";
    // Returning the wanted form hides floating-point noise: 79.9999999 against 80 prints 80.0 and
    // matches, while 79.9 prints as itself and fails.
    return std::fabs(*value - want) < 0.001 ? printed(want) : printed(*value);
}

// Collects the results of one run. The typed check overloads turn both sides into text and end in
// the string one, so there is a single place where got and wanted are compared. Both lists passed
// to the vector overload must have the same element type, as it deduces one T from the two.
class Suite {
public:
    void check(const std::string& name, const std::string& got, const std::string& want) {
        expectString("speed: " + name, got, want, failures);
    }
    void check(const std::string& name, bool got, bool want) { check(name, printed(got), printed(want)); }
    void check(const std::string& name, int64_t got, int64_t want) { check(name, printed(got), printed(want)); }
    template <class T>
    void check(const std::string& name, const std::vector<T>& got, const std::vector<T>& want) {
        check(name, printedList(got), printedList(want));
    }
    // A skip is printed but leaves the counter alone, so a skipped check does not fail the run.
    void skip(const std::string& name, const std::string& why) { print("skip speed: " + name + " (" + why + ")\n"); }
    int failures = 0;
};

const foundation::Calendar tokyo = foundation::Calendar::iso8601(*foundation::TimeZone::named("Asia/Tokyo"));
Date at(int year, int month, int day, int hour = 12, int minute = 0) {
    return tokyo.date({year, month, day}, hour, minute).value_or(Date{});
}

std::optional<double> speedOf(double words, double seconds) { return YourSpeed::rate(words, seconds); }
double typingSeconds(double words, double typing) { return words / typing * 60; }
// Time saved may go below zero: 40 words at 40 wpm take 60 s to type, so 80 s of speaking and 10 s
// of waiting leave -30.
double saved(double words, double recording, double waiting, double typing) {
    return typingSeconds(words, typing) - recording - waiting;
}

std::string tile(const SpeedSummary::Tile& t) { return t.title + " | " + t.value + " | " + t.detail; }
std::string orNone(const std::optional<std::string>& text) { return text.value_or("none"); }
std::string line(const std::optional<std::pair<std::string, std::string>>& menu) {
    return menu ? menu->first + " | " + menu->second : "none";
}

// One call to add on an empty log, so since becomes the given date, which the hero title check
// reads back.
SpeedLog logOf(int64_t words, int64_t dictations, Date date, double recording, double waiting) {
    SpeedLog log;
    log.add(SpeedUnit::words, words, dictations, date, tokyo, recording, waiting);
    return log;
}

std::string words(int count) {
    std::vector<std::string> items(size_t(count), "word");
    return unicode::joined(items, " ");
}

// The typing sample's words 1-based from `from` to `to`.
std::vector<std::string> sampleWords(size_t from, size_t to) {
    // Both bounds are included, so from must be at least 1 and to no more than the sample's word
    // count; 1 to 21 yields 21 words.
    const auto all = unicode::splitOmittingEmpty(TypingTest::englishSample(), ' ');
    return {all.begin() + long(from - 1), all.begin() + long(to)};
}
std::string scoreText(const TypingTest::Score& score) {
    return "(correct: " + std::to_string(score.correct) + ", typos: " + std::to_string(score.typos) + ")";
}

// The speaking clock's rule over (speech?, seconds) stretches.
double speakingTime(const std::vector<std::pair<bool, double>>& stretches) {
    SpeakingClock clock;
    for (auto [speech, seconds] : stretches) clock.advance(speech, seconds);
    return clock.seconds;
}

// A 200 Hz sine at 16,000 samples a second. A cycle is 80 samples, so the lengths 0.05 s and 0.2 s
// used below hold whole cycles, 10 and 40.
std::vector<float> tone(double amplitude, double seconds) {
    std::vector<float> samples(size_t(seconds * 16000));
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = float(amplitude * std::sin(double(i) * 2 * M_PI * 200 / 16000));
    return samples;
}
// Alternates 0.05 s of near silence with 0.2 s of loud tone, a quarter of a second per block, so
// 20 s is 80 blocks. It begins with the quiet part, which matters for the expected times in
// clockAndCorner.
std::vector<float> speechLike(double seconds) {
    std::vector<float> samples;
    const auto quiet = tone(0.001, 0.05), loud = tone(0.1, 0.2);
    for (int block = 0; block < int(seconds * 4); ++block) {
        samples.insert(samples.end(), quiet.begin(), quiet.end());
        samples.insert(samples.end(), loud.begin(), loud.end());
    }
    return samples;
}
std::vector<float> joinedAudio(std::initializer_list<std::vector<float>> parts) {
    std::vector<float> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::string corner(int64_t count, bool japanese, double seconds, bool speed, bool showCount) {
    auto made = YourSpeed::liveCorner(count, japanese ? SpeedUnit::japanese : SpeedUnit::words, speed, showCount, seconds);
    return made ? made->text() : "none";
}

// Covers the sums first, then follows a dictation from counting to a log entry and on to its JSON,
// and ends with how speeds and times are rounded.
void arithmeticAndEntries(Suite& s) {
    s.check("400 words in 300 s is 80 wpm", approx(speedOf(400, 300), 80), "80.0");
    // The wanted 0 plays no part here: without seconds rate returns nothing, and approx answers
    // nil before comparing.
    s.check("no recording time gives no speed", approx(speedOf(400, 0), 0), "nil");
    s.check("400 words take 600 s to type at 40 wpm", printed(typingSeconds(400, 40)), "600.0");
    s.check("300 s saved", printed(saved(400, 300, 0, 40)), "300.0");
    s.check("300 s saved reads about 5 min", YourSpeed::timeText(300), "about 5 min");
    s.check("12 s waiting comes off: 288 s saved", printed(saved(400, 300, 12, 40)), "288.0");
    s.check("slower than typing saves a negative amount", printed(saved(40, 80, 10, 40)), "-30.0");

    SpeedLog log;
    // 20 words in 6 s is 200 wpm and 380 in 294 s about 78. Averaging those two rates would give
    // about 139; total over total gives 400 * 60 / 300 = 80, which the second check below wants.
    log.add(SpeedUnit::words, 20, 1, at(2026, 11, 3), tokyo, 6.0, 0);
    log.add(SpeedUnit::words, 380, 1, at(2026, 11, 4), tokyo, 294.0, 0);
    const auto week = log.totals(SpeedLog::Period::week, at(2026, 11, 5), tokyo);
    // A missing unit becomes zero totals, since at would throw and end the whole run.
    const SpeedTotals entry = week.count(SpeedUnit::words) ? week.at(SpeedUnit::words) : SpeedTotals{};
    s.check("two dictations in a week add up to 400 words, 300 s, 2 dictations",
            std::vector<int64_t>{entry.words, int64_t(entry.recording), entry.dictations},
            std::vector<int64_t>{400, 300, 2});
    s.check("the week's average is total over total: 80 wpm", approx(speedOf(double(entry.words), entry.recording), 80),
            "80.0");

    const YourSpeed::Dictation pasted{"Send it today", true, true, false, false, false};
    s.check("a pasted dictation counts", YourSpeed::counts(pasted), true);
    // Copies the good dictation and spoils one field, so each false in the list has its own cause.
    auto with = [&](auto change) {
        YourSpeed::Dictation d = pasted;
        change(d);
        return YourSpeed::counts(d);
    };
    s.check("left out: command, cancelled, empty, punctuation only, copied not pasted, tracking off, a snippet",
            std::vector<bool>{with([](auto& d) { d.command = true; }), with([](auto& d) { d.cancelled = true; }),
                              with([](auto& d) { d.text = "   "; }), with([](auto& d) { d.text = " , — "; }),
                              with([](auto& d) { d.pasted = false; }), with([](auto& d) { d.tracking = false; }),
                              with([](auto& d) { d.snippet = true; })},
            std::vector<bool>(7, false));

    const auto counted = YourSpeed::wordCount("Send it today");
    SpeedLog one;
    one.add(counted.unit, counted.count, 1, at(2026, 11, 3), tokyo, 2.5, 0.75);
    const auto& made = one.weeks.front().totals;
    s.check("an entry is 3 words, 2.5 s recording, 0.75 s waiting, 1 dictation",
            std::string(foundation::rawValue(one.weeks.front().unit)) + " " + printed(made.words) + " " +
                printed(made.recording) + " " + printed(made.waiting) + " " + printed(made.dictations),
            "words 3 2.5 0.75 1");
    const auto japanese = YourSpeed::wordCount("お疲れさまです。 明日の件");
    s.check("Japanese counts characters (12, spaces left out)",
            std::string(foundation::rawValue(japanese.unit)) + " " + printed(japanese.count), "japanese 12");

    std::vector<std::string> keys;
    try {
        foundation::JSONWriter writer;
        SpeedTotals{400, 300.0, 0.0, 1}.writeJSON(writer);
        const nlohmann::json object = nlohmann::json::parse(writer.finish());
        for (auto item = object.begin(); item != object.end(); ++item) keys.push_back(item.key());
        std::sort(keys.begin(), keys.end());
    } catch (const std::exception&) {
        // Unreadable output leaves an empty list, so it shows up as a failed check instead of an
        // exception leaving the function.
        keys.clear();
    }
    s.check("a week's totals have exactly 4 fields", keys,
            std::vector<std::string>{"dictations", "recording", "waiting", "words"});

    const auto banana = YourSpeed::wordCount("Banana passport Zanzibar");
    SpeedLog file;
    file.add(banana.unit, banana.count, 1, at(2026, 11, 3), tokyo, 3.0, 0);
    // The compact layout puts no blank around the colon, which the search for the words key
    // followed by 3 needs.
    foundation::JSONWriter compact(foundation::JSONWriter::Layout::compact);
    file.writeJSON(compact);
    const std::string text = compact.finish();
    auto has = [&](const char* part) { return text.find(part) != std::string::npos; };
    s.check("the totals file keeps the count (3 words) and none of the words",
            std::vector<bool>{has("\"words\":3"), has("Banana"), has("passport"), has("Zanzibar")},
            std::vector<bool>{true, false, false, false});

    std::vector<int64_t> rounded;
    for (double speed : {137.4, 137.5, 132.2, 134.0}) rounded.push_back(YourSpeed::roundedRate(speed));
    s.check("speed is the whole number (137.4 -> 137, 137.5 -> 138, 132.2 -> 132, 134.0 -> 134)", rounded,
            std::vector<int64_t>{137, 138, 132, 134});
    std::vector<std::string> times;
    // The pairs sit on either side of a switch: 569 s is 9.48 min and 570 s is 9.5; 749 s is 12.48
    // min and 750 s is 12.5, where the step is already five minutes. A negative time reads as less
    // than a minute.
    for (double seconds : {29, 31, 569, 570, 749, 750, 7044, 7500, -120}) times.push_back(YourSpeed::timeText(seconds));
    s.check("time rounds by its size", times,
            std::vector<std::string>{"less than a minute", "about 1 min", "about 9 min", "about 10 min", "about 10 min",
                                     "about 15 min", "about 1 h 55 min", "about 2 h 10 min", "less than a minute"});
}

void summariesAndMenu(Suite& s) {
    // Thursday 5 November 2026 is used as today, so the logs of 3 November fall in the current
    // week, which begins on 2 November.
    const Date now = at(2026, 11, 5);
    // 58,400 words in 25,955.56 s is 135 wpm. Typing them at 40 wpm takes 87,600 s, so after
    // speaking and 620 s of waiting about 61,024 s are saved, or 16.95 h, shown as 17.
    const SpeedLog longRun = logOf(58400, 1240, at(2026, 9, 26), 25955.555555555555, 620.0);
    const SpeedSummary example = YourSpeed::summary(longRun, SpeedLog::Period::all, {}, now, tokyo);
    s.check("example hero", std::vector<std::string>{example.heroTitle, example.heroValue, example.baselineText()},
            std::vector<std::string>{"Time saved since 26 Sep", "about 17 h", "compared with typing at 40 wpm (estimate)"});
    std::vector<std::string> tiles;
    for (const auto& t : example.tiles) tiles.push_back(tile(t));
    s.check("example tiles", tiles,
            std::vector<std::string>{"Your average speed | 135 wpm | more than 3 times typing",
                                     "Words dictated | 58,400 | in 1,240 dictations"});
    // At 60 wpm typing takes 58,400 s, leaving about 31,824 s, which is 8 h 50 min.
    s.check("example what-if at 60 wpm", orNone(example.whatIf),
            "At 60 wpm typing it would be about 8 h 50 min saved. It depends a lot on how fast you type, so set "
            "yours below.");
    TypingSpeeds own;
    own.set(SpeedUnit::words, 50, TypingSpeeds::From::own);
    const SpeedSummary mine = YourSpeed::summary(longRun, SpeedLog::Period::all, own, now, tokyo);
    s.check("with my own typing speed: no estimate label, no what-if",
            std::vector<std::string>{mine.baselineText(), orNone(mine.whatIf)},
            std::vector<std::string>{"compared with typing at 50 wpm", "none"});

    s.check("Sunday 1 Nov 23:59 is in the week of 26 Oct, Monday 2 Nov 00:00 starts a new one",
            std::vector<std::string>{SpeedLog::weekKey(at(2026, 11, 1, 23, 59), tokyo),
                                     SpeedLog::weekKey(at(2026, 11, 2, 0, 0), tokyo)},
            std::vector<std::string>{"2026-10-26", "2026-11-02"});
    const Date october = at(2026, 10, 15);
    std::vector<bool> inMonth;
    for (const char* key : {"2026-09-21", "2026-09-28", "2026-10-26", "2026-11-02"}) {
        auto monday = SpeedLog::weekDate(key, tokyo);
        // Repeats the Thursday rule of SpeedLog::totals by hand, so a change to the rule there
        // does not reach this check. The Thursdays are 24 September, 1 October, 29 October and 5
        // November, so the middle two weeks count as October.
        auto thursday = monday ? tokyo.date(foundation::Calendar::Component::day, 3, *monday) : std::nullopt;
        inMonth.push_back(thursday && tokyo.isDateInSameMonth(*thursday, october));
    }
    s.check("month boundaries go by the week's Thursday", inMonth, std::vector<bool>{false, true, true, false});
    std::vector<bool> thisWeek;
    for (const char* key : {"2026-10-05", "2026-10-12", "2026-10-19"})
        thisWeek.push_back(SpeedLog::weekKey(october, tokyo) == key);
    s.check("this week is only the current week", thisWeek, std::vector<bool>{false, true, false});

    // 2,880 words take 4,320 s to type at 40 wpm; less 1,280 and 160 that is 2,880 s, or 48 min,
    // shown as about 50. The average is 2,880 * 60 / 1,280 = 135.
    const SpeedLog menuLog = logOf(2880, 5, at(2026, 11, 3), 1280.0, 160.0);
    s.check("menu line", line(YourSpeed::menuLine(menuLog, {}, true, now, tokyo)),
            "Saved about 50 min this week | 135 wpm on average · Your Speed…");
    s.check("menu line hidden with tracking off", !YourSpeed::menuLine(menuLog, {}, false, now, tokyo), true);
    s.check("menu line hidden in a week with nothing counted",
            !YourSpeed::menuLine(menuLog, {}, true, at(2026, 11, 12), tokyo), true);
    const SpeedLog four = logOf(40, 4, at(2026, 11, 3), 20.0, 0);
    SpeedLog five = four;
    five.add(SpeedUnit::words, 10, 1, at(2026, 11, 3), tokyo, 5.0, 0);
    s.check("4 dictations: empty state and no menu line, 5: numbers and a menu line",
            std::vector<bool>{YourSpeed::summary(four, SpeedLog::Period::all, {}, now, tokyo).empty,
                              YourSpeed::menuLine(four, {}, true, now, tokyo).has_value(),
                              YourSpeed::summary(five, SpeedLog::Period::all, {}, now, tokyo).empty,
                              YourSpeed::menuLine(five, {}, true, now, tokyo).has_value()},
            std::vector<bool>{true, false, false, true});
    // 101 words in 44 s is 137.7 a minute, shown as 138, and 220 characters in 44 s is exactly
    // 300. The 2.5 s case is expected to have no label because the time is too short.
    s.check("bar: speed alone, with the word count, under 3 s, Japanese",
            std::vector<std::string>{orNone(YourSpeed::rateLabel(101, SpeedUnit::words, false, 44)),
                                     orNone(YourSpeed::rateLabel(101, SpeedUnit::words, true, 44)),
                                     orNone(YourSpeed::rateLabel(101, SpeedUnit::words, true, 2.5)),
                                     orNone(YourSpeed::rateLabel(220, SpeedUnit::japanese, false, 44))},
            std::vector<std::string>{"138 wpm", "101 words · 138 wpm", "none", "300文字/分"});
    // Words save 600 - 300 = 300 s at 40 wpm; 300 characters at 100 a minute take 180 s, and less
    // 60 s spoken that is 120.
    const YourSpeed::Totals both{{SpeedUnit::words, {400, 300.0, 0, 1}}, {SpeedUnit::japanese, {300, 60.0, 0, 1}}};
    s.check("time saved adds across languages: 300 + 120 = 420 s", approx(YourSpeed::timeSaved(both, {}), 420), "420.0");
}

void typingTest(Suite& s) {
    // The closing blank matters: without it the last word counts as still being typed and is not
    // judged.
    const std::string first21 = unicode::joined(sampleWords(1, 21), " ") + " ";
    s.check("typing test: 21 correct words in 30 s is 42 wpm",
            std::vector<int64_t>{TypingTest::tally(first21, false).correct, TypingTest::speed(first21, false, 30)},
            std::vector<int64_t>{21, 42});
    s.check("typing test: a typo is not counted",
            scoreText(TypingTest::tally("Hey Quenny, quick update from me. I started using Quendra this week and I am hoked ",
                                        false)),
            "(correct: 15, typos: 1)");
    s.check("typing test: the word still being typed is not judged", scoreText(TypingTest::tally("Hey Quenny, qu", false)),
            "(correct: 2, typos: 0)");
    auto skipped = sampleWords(1, 20);
    // Index 2 is the third word. Nineteen correct shows that the comparison finds its place again
    // after a gap instead of marking what follows as wrong.
    skipped.erase(skipped.begin() + 2);
    s.check("typing test: a skipped word costs only itself (19 of 20)",
            scoreText(TypingTest::tally(unicode::joined(skipped, " ") + " ", false)), "(correct: 19, typos: 0)");
    auto extra = sampleWords(1, 20);
    extra.insert(extra.begin() + 10, "really");
    s.check("typing test: an extra word costs only itself",
            scoreText(TypingTest::tally(unicode::joined(extra, " ") + " ", false)), "(correct: 20, typos: 1)");
    s.check("typing test: Return between words counts as a space",
            scoreText(TypingTest::tally(
                unicode::joined(sampleWords(1, 9), " ") + "\n" + unicode::joined(sampleWords(10, 20), " ") + " ", false)),
            "(correct: 20, typos: 0)");
    s.check("typing test: capitals and punctuation at the ends do not matter",
            scoreText(TypingTest::tally("hey quenny quick Update. ", false)), "(correct: 4, typos: 0)");
    const auto characters = unicode::characters(TypingTest::japaneseSample());
    std::string japanese;
    // Takes the first 40 characters without the one at index 10, which leaves 39. The size test in
    // the loop keeps a shorter sample from being read past its end.
    for (size_t i = 0; i < 40 && i < characters.size(); ++i)
        if (i != 10) japanese += characters[i];
    s.check("typing test: Japanese, a skipped character costs only itself", scoreText(TypingTest::tally(japanese, true)),
            "(correct: 39, typos: 0)");
    auto withTypo = sampleWords(1, 41);
    // Index 30 is the 31st of 41 words, so 40 stay correct: 80 wpm after 30 s, with 1 typo in the
    // singular.
    withTypo[30] = "the";
    const std::string quick = "Hey Quenny, quick update ";
    // Four words at 5 s make 48 wpm. With the third argument true the last word counts without a
    // closing blank: four words over 6 s, so 40 wpm. The time left is rounded up, as 4.9 s in
    // leaves 55.1 and shows 0:56.
    s.check("typing test: live line hidden under 5 s, exact after, Done at the end, Japanese",
            std::vector<std::string>{TypingTest::statusLine(quick, false, false, 3.0),
                                     TypingTest::statusLine(quick, false, false, 4.9),
                                     TypingTest::statusLine(quick, false, false, 5.0),
                                     TypingTest::statusLine(unicode::joined(withTypo, " ") + " ", false, false, 30.0),
                                     TypingTest::statusLine("Hey Quenny, quick update", false, true, 6.0),
                                     TypingTest::statusLine(japanese, true, false, 30.0)},
            std::vector<std::string>{"4 words · 0 typos · 0:57 left", "4 words · 0 typos · 0:56 left",
                                     "4 words · 48 wpm · 0 typos · 0:55 left", "40 words · 80 wpm · 1 typo · 0:30 left",
                                     "4 words · 40 wpm · 0 typos · Done", "39文字 · 78文字/分 · 0 typos · 0:30 left"});
    s.check("typing test: 36 s in, 0:24 left", TypingTest::timeLeftText(36), "0:24 left");
}

void placesAndTypingSpeeds(Suite& s, const SpeedCheckHooks& hooks) {
    const std::string tabs = "the Your Speed tab comes right after Snippets";
    if (hooks.tabTitles) {
        const auto titles = hooks.tabTitles();
        s.check(tabs, titles.size() >= 7 ? titles[5] + ", " + titles[6] : std::string("none"), "Snippets, Your Speed");
    } else {
        s.skip(tabs, "the settings window's tabs are not here yet");
    }
    const std::string search = "settings search finds the tab, the bar switch and the Privacy row";
    if (hooks.searchFindings) s.check(search, hooks.searchFindings(), std::vector<bool>{true, true, true});
    else s.skip(search, "the settings search is not here yet");

    // menuLines may be set and still give nothing, so a call is tried before its result is read
    // below.
    if (hooks.menuLines && hooks.menuLines(std::nullopt, std::nullopt)) {
        s.check("menu: no Your Speed row without a line", *hooks.menuLines(std::nullopt, std::nullopt),
                std::vector<std::string>{"none"});
        auto lines = *hooks.menuLines("Saved about 50 min this week", "135 wpm on average · Your Speed…");
        // Padded or cut to four rows so the indexes below exist; a missing row becomes empty text
        // and fails its test.
        lines.resize(4);
        auto contains = [&](size_t i, const char* part) { return lines[i].find(part) != std::string::npos; };
        s.check("menu: the line sits after Paste Last Dictation, between separators",
                std::vector<bool>{contains(0, "Paste Last Dictation"), lines[1] == "---",
                                  contains(2, "Saved about 50 min this week"), contains(2, "135 wpm on average"),
                                  lines[3] == "---"},
                std::vector<bool>(5, true));
    } else {
        // This fails by construction, since none cannot equal a state, whereas the tab and search
        // checks above are skipped when their hook is unset.
        s.check("menu: an example state to check with", std::string("none"), "a state");
    }

    const auto count = YourSpeed::wordCount(words(101));
    auto bar = [&](bool showBar, bool tracking, bool speed) {
        // Three flags vary and the fourth stays off. Each call below turns off one of the three,
        // and one is enough for no label.
        return orNone(YourSpeed::barRateLabel(count.count, count.unit, 44, {showBar, tracking, speed, false}));
    };
    s.check("bar: speed needs its own switch, tracking and the bar; the word count only adds itself",
            std::vector<std::string>{orNone(YourSpeed::rateLabel(count.count, count.unit, false, 44)),
                                     orNone(YourSpeed::rateLabel(count.count, count.unit, true, 44)),
                                     bar(true, true, false), bar(true, false, true), bar(false, true, true)},
            std::vector<std::string>{"138 wpm", "101 words · 138 wpm", "none", "none", "none"});
    TypingSpeeds fixture;
    fixture.set(SpeedUnit::words, 52, TypingSpeeds::From::test);
    // 5,000 is above the allowed range and is kept as 1,000; the untouched set below shows the
    // estimates, 40 words and 100 characters.
    fixture.set(SpeedUnit::japanese, 5000, TypingSpeeds::From::own);
    const TypingSpeeds none;
    s.check("typing speeds: set, kept in range, the estimate otherwise",
            std::vector<int64_t>{fixture.perMinute(SpeedUnit::words), fixture.perMinute(SpeedUnit::japanese),
                                 none.perMinute(SpeedUnit::words), none.perMinute(SpeedUnit::japanese)},
            std::vector<int64_t>{52, 1000, 40, 100});
    s.check("typing speed captions",
            std::vector<std::string>{none.hint(SpeedUnit::words, false), none.hint(SpeedUnit::words, true),
                                     fixture.hint(SpeedUnit::words, false)},
            std::vector<std::string>{"Estimate: 40 wpm, a typical adult. Yours gives a truer number.",
                                     "Estimate: 40 wpm. Take the test now so your first number is yours.",
                                     "From your typing test: 52 wpm."});
    s.check("reset confirm words (mockup)",
            std::vector<std::string>{YourSpeedPaneModel::resetTitle(), YourSpeedPaneModel::resetMessage()},
            std::vector<std::string>{"Reset your speed totals?",
                                     "This clears your time saved, average speed and weekly line, and starts again "
                                     "from zero. It can't be undone. Your dictation history is not affected."});
    s.check("chart axis tops out at 160 for weeks up to 145",
            SpeedChartModel::axisTop({YourSpeed::roundedRate(120.0), YourSpeed::roundedRate(145.0)}, 40, SpeedUnit::words),
            int64_t(160));
}

void clockAndCorner(Suite& s, const SpeedCheckHooks& hooks) {
    // Silence counts when it lies between speech and is shorter than 2 s: 10 + 1.9 + 10 = 21.9,
    // but a pause of exactly 2 s leaves 20. Silence before the first and after the last speech is
    // dropped.
    s.check("speaking time: a 20 s silence is left out, a 1.5 s pause counts, 2 s is out, 1.9 s in, ends don't count",
            std::vector<std::string>{approx(speakingTime({{true, 20}, {false, 20}, {true, 20}}), 40),
                                     approx(speakingTime({{true, 10}, {false, 1.5}, {true, 10}}), 21.5),
                                     approx(speakingTime({{true, 10}, {false, 2}, {true, 10}}), 20),
                                     approx(speakingTime({{true, 10}, {false, 1.9}, {true, 10}}), 21.9),
                                     approx(speakingTime({{false, 3}, {true, 5}, {false, 4}}), 5)},
            std::vector<std::string>{"40.0", "21.5", "20.0", "21.9", "5.0"});

    // Each spoken stretch opens with 0.05 s of quiet. The first lies at the start and the second
    // extends the long silence, so both drop out: 40 - 0.1 = 39.9.
    const auto sixty = joinedAudio({speechLike(20), tone(0.001, 20), speechLike(20)});
    std::optional<double> spoken;
    if (hooks.measure) spoken = hooks.measure(sixty, 16000);
    s.check("the 60 s recording with a 20 s silence is timed 39.9 s of speaking",
            std::vector<std::string>{approx(double(sixty.size()) / 16000, 60), approx(spoken, 39.9)},
            std::vector<std::string>{"60.0", "39.9"});
    // Here the second quiet lead joins a pause of 1.55 s, still short enough to count, so just the
    // opening 0.05 s is lost: 21.5 - 0.05 = 21.45.
    std::optional<double> paused;
    if (hooks.measure) paused = hooks.measure(joinedAudio({speechLike(10), tone(0.001, 1.5), speechLike(10)}), 16000);
    s.check("a 1.5 s pause between two stretches is still counted: 21.45 s of 21.5 s", approx(paused, 21.45), "21.45");

    const auto hundred = YourSpeed::wordCount(words(100));
    // An absent or impossible measurement falls back to the full 60 s, which gives 100 wpm and
    // fails the check; 100 words over 39.9 s is 150.4, shown as 150.
    const double seconds = spoken && *spoken > 0 && *spoken <= 60 ? *spoken : 60;
    s.check("100 words over 60 s with a 20 s silence is 150 wpm, not 100",
            YourSpeed::rateText(double(hundred.count) * 60 / seconds, false), "150 wpm");
    std::vector<std::string> timed;
    for (std::optional<double> speaking : {std::optional<double>(40), std::optional<double>(0), std::optional<double>(),
                                           std::optional<double>(75)})
        timed.push_back(printed(YourSpeed::recordingSeconds(60, speaking)));
    s.check("an entry is timed over speaking seconds, else the whole recording", timed,
            std::vector<std::string>{"40.0", "60.0", "60.0", "60.0"});
    s.check("time saved: 150 s typing - 40 s speaking = 110 s",
            approx(YourSpeed::timeSaved({{SpeedUnit::words, {hundred.count, 40, 0, 1}}}, {}), 110), "110.0");

    // From 3 s on a number appears: 8 words in 3.0 s is 160 wpm, while at 2.9 s the tilde still
    // holds its place. With both switches off there is no corner.
    s.check("bar while dictating: speed, with the word count, calibrating under 3 s, speed off",
            std::vector<std::string>{corner(101, false, 44, true, false), corner(101, false, 44, true, true),
                                     LiveCorner{std::nullopt, LiveCorner::Speed::calibrating(), SpeedUnit::words}.text(),
                                     corner(8, false, 2.9, true, true), corner(8, false, 3.0, true, false),
                                     corner(101, false, 44, false, true), corner(101, false, 44, false, false),
                                     corner(220, true, 44, true, true)},
            std::vector<std::string>{"138 wpm", "101 words · 138 wpm", "~ wpm", "8 words · ~ wpm", "160 wpm",
                                     "101 words", "none", "220文字 · 300文字/分"});
    // Writes a corner as three fields, calibrating, number and words, with a dash for an absent
    // one, so the state itself is checked and not just the text it produces.
    auto tokens = [](int64_t count, double at, bool speed, bool words) {
        auto made = YourSpeed::liveCorner(count, SpeedUnit::words, speed, words, at);
        const bool calibrating = made && made->speed && made->speed->kind == LiveCorner::Speed::Kind::calibrating;
        const std::string number =
            made && made->speed && !calibrating ? std::to_string(made->speed->perMinute) : std::string("-");
        const std::string wordsPart = made && made->words ? *made->words : "-";
        return std::string(calibrating ? "true" : "false") + " " + number + " " + wordsPart;
    };
    auto noSpeed = [](int64_t count, double at) {
        auto made = YourSpeed::liveCorner(count, SpeedUnit::words, false, true, at);
        return std::string(!made || !made->speed ? "true" : "false") + " " + (made ? made->text() : "none");
    };
    // Ten seconds are enough but zero words are not: the speed still calibrates and the word part
    // is left out.
    auto zero = YourSpeed::liveCorner(0, SpeedUnit::words, true, true, 10);
    s.check("bar while dictating: calibrating until 3 s of speaking and words, then the number",
            std::vector<std::string>{tokens(8, 2.9, true, true), tokens(8, 3.0, true, true),
                                     tokens(0, 10, true, true) + " " + (zero ? zero->text() : "none"), noSpeed(8, 44)},
            std::vector<std::string>{"true - 8 words", "false 160 8 words", "true - - ~ wpm", "true 8 words"});
    s.check("bar while dictating: Japanese unit in the slot, calibrating and landed",
            std::vector<std::string>{corner(220, true, 2.0, true, true),
                                     LiveCorner{std::nullopt, LiveCorner::Speed::calibrating(), SpeedUnit::japanese}.text(),
                                     corner(220, true, 44, true, false)},
            std::vector<std::string>{"220文字 · ~文字/分", "~文字/分", "300文字/分"});
}

}  // namespace

// The groups share the suite's counter but no logs or clocks, so one can be changed without
// upsetting the next. A mismatch does not stop the checks after it, and the result is true when
// the counter is still zero at the end.
bool speedChecks(const SpeedCheckHooks& hooks) {
    Suite s;
    arithmeticAndEntries(s);
    summariesAndMenu(s);
    typingTest(s);
    placesAndTypingSpeeds(s, hooks);
    clockAndCorner(s, hooks);
    print(s.failures == 0 ? std::string("speed: all passed\n") : "speed: " + std::to_string(s.failures) + " FAILED\n");
    return s.failures == 0;
}

}  // namespace quendra::SelfTest
