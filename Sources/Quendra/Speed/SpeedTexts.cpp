/*
 * Computes the time saved and the rates from unit totals, and words them for the page, the menu
 * and the bar. Totals flow through orderUnits, whose first unit leads, and through timeSaved,
 * which sums over the units, before timeText and rateText make strings of the results. Functions
 * that may have nothing worth showing return nullopt, so a caller can leave the row or label out.
 */
#include "Sources/Quendra/Speed/SpeedTexts.hpp"

#include "Platform/Foundation/Calendar/LocaleFormat.hpp"
#include "Sources/Quendra/Speed/SpeedRate.hpp"
#include "Sources/Quendra/Speed/WordCount.hpp"

#include <algorithm>
#include <cmath>

namespace quendra::YourSpeed {

std::string timeText(double seconds) {
    const double minutes = seconds / 60;
    // The step follows the unrounded minutes. 569 s is 9.48 min and gives 9, while 750 s is 12.5
    // min, or 2.5 steps of five, and rounds up to 15.
    const double step = minutes < 10 ? 1 : minutes < 120 ? 5 : 10;
    const int64_t rounded = static_cast<int64_t>(std::round(minutes / step) * step);
    // Negative savings end here too, so a loss of time is never shown as a number.
    if (!(rounded >= 1)) return "less than a minute";
    // Tested after rounding, so 59 min, which goes to 60 in steps of five, reads "about 1 h" and
    // not "about 60 min".
    if (rounded <= 59) return "about " + std::to_string(rounded) + " min";
    const int64_t hours = rounded / 60, rest = rounded % 60;
    return "about " + std::to_string(hours) + " h" + (rest ? " " + std::to_string(rest) + " min" : "");
}

std::string comparison(int64_t typing, double rate) {
    // Raising the typing speed to at least 1 keeps the division from having a zero divisor.
    const double ratio = rate / double(std::max<int64_t>(typing, 1));
    const double whole = std::floor(ratio);
    // Below twice the typing speed no number is given; within 5 percent of it either way counts as
    // the same.
    if (whole < 2) {
        if (ratio >= 1.05) return "faster than typing";
        if (ratio <= 0.95) return "slower than typing";
        return "about the same as typing";
    }
    const std::string times = std::to_string(static_cast<int64_t>(whole));
    // The multiple is cut down, not rounded: against 40, a rate of 118.8 is 2.97 times and reads
    // "more than 2 times", while 81.2 is 2.03 times and reads "about 2 times".
    return ratio - whole < 0.05 ? "about " + times + " times typing" : "more than " + times + " times typing";
}

double timeSaved(const Totals& totals, const TypingSpeeds& typing) {
    double saved = 0;
    // 400 words at 40 a minute would take 600 s to type; less 300 s of speaking and 12 s of
    // waiting, that saves 288 s. The sum has no floor, so a slow unit lowers the total.
    for (const auto& [unit, sums] : totals)
        saved += double(sums.words) * 60 / double(typing.perMinute(unit)) - sums.recording - sums.waiting;
    return saved;
}

std::vector<SpeedUnit> orderUnits(const Totals& totals) {
    std::vector<SpeedUnit> units;
    for (SpeedUnit unit : {SpeedUnit::words, SpeedUnit::japanese})
        if (auto found = totals.find(unit); found != totals.end() && found->second.dictations >= 1) units.push_back(unit);
    // The sort is stable, so equal speaking times keep words ahead of Japanese. The lookups with
    // at() cannot fail, because the units were found in this same table.
    std::stable_sort(units.begin(), units.end(),
                     [&](SpeedUnit a, SpeedUnit b) { return totals.at(a).recording > totals.at(b).recording; });
    return units;
}

SpeedUnit mainUnit(const SpeedLog& log, foundation::Date now, const foundation::Calendar& calendar) {
    const auto all = log.totals(SpeedLog::Period::all, now, calendar);
    auto recording = [&](SpeedUnit unit) {
        auto found = all.find(unit);
        return found == all.end() ? 0.0 : found->second.recording;
    };
    return recording(SpeedUnit::japanese) > recording(SpeedUnit::words) ? SpeedUnit::japanese : SpeedUnit::words;
}

std::string dayText(foundation::Date date, const foundation::Calendar& calendar) {
    // Day before month as in British English, with the English short month names ("Sep": newer
    // locale data spells September "Sept" in en_GB).
    return foundation::formatDatePattern(date, "d MMM", "en", calendar.timeZone()).value_or("");
}

std::string rateText(double rate, bool japanese) {
    return std::to_string(roundedRate(rate)) + (japanese ? "文字/分" : " wpm");
}

std::string groupedNumber(int64_t value) {
    // Falls back to plain digits without grouping if formatting gives no value.
    return foundation::formatDecimal(value, "en_US").value_or(std::to_string(value));
}

std::optional<std::string> rateLabel(int64_t count, SpeedUnit unit, bool withCount, double seconds) {
    // Written as a negated comparison so that a NaN duration is turned away as well.
    if (!(seconds >= 3) || count < 1) return std::nullopt;
    const bool japanese = unit == SpeedUnit::japanese;
    std::string text = rateText(double(count) * 60 / seconds, japanese);
    if (withCount)
        if (auto countText = wordCountLabel(count, japanese)) text = *countText + " · " + text;
    return text;
}

std::optional<std::string> barRateLabel(int64_t count, SpeedUnit unit, double seconds, const BarSwitches& switches) {
    if (!switches.showBar || !switches.trackSpeed || !switches.showSpeedOnBar) return std::nullopt;
    return rateLabel(count, unit, switches.showWordCount, seconds);
}

std::optional<std::pair<std::string, std::string>> menuLine(const SpeedLog& log, const TypingSpeeds& typing,
                                                            bool tracking, foundation::Date now,
                                                            const foundation::Calendar& calendar) {
    // This threshold looks at the whole log, while the figures below come from this week alone.
    if (!tracking || log.dictationCount() < kDictationsBeforeNumbers) return std::nullopt;
    const auto week = log.totals(SpeedLog::Period::week, now, calendar);
    const auto units = orderUnits(week);
    if (units.empty()) return std::nullopt;
    // The average describes the leading unit only, whereas the time saved below covers the week's
    // units together.
    const SpeedTotals& first = week.at(units.front());
    auto perMinute = rate(double(first.words), first.recording);
    if (!perMinute) return std::nullopt;
    const std::string saved = timeText(timeSaved(week, typing));
    // Compares with timeText's exact wording to avoid "Saved less than" reading wrongly after a
    // change; the two strings must be altered together.
    return std::pair{saved == "less than a minute" ? "Saved less than a minute this week" : "Saved " + saved + " this week",
                     rateText(*perMinute, units.front() == SpeedUnit::japanese) + " on average · Your Speed…"};
}

}  // namespace quendra::YourSpeed
