/*
 * Turns the log's totals for a period into finished strings, with units and rounding already
 * applied. summary() takes the totals once and derives the unit order, the time saved and the
 * tiles from that one table, so the figures agree with each other. The first unit in the order is
 * the main one. The whole log decides the main unit of a period without dictations, and also the
 * empty flag.
 */
#include "Sources/Quendra/Speed/SpeedSummary.hpp"

#include "Sources/Quendra/Speed/SpeedRate.hpp"
#include "Sources/Quendra/Speed/SpeedTexts.hpp"

namespace quendra {

std::string SpeedSummary::baselineText() const {
    std::string text;
    for (const auto& run : baseline) text += run.text;
    return text;
}

namespace YourSpeed {
namespace {

std::string heroTitle(const SpeedLog& log, SpeedLog::Period period, const foundation::Calendar& calendar) {
    switch (period) {
        case SpeedLog::Period::week: return "Time saved this week";
        case SpeedLog::Period::month: return "Time saved this month";
        case SpeedLog::Period::all: break;
    }
    return log.since ? "Time saved since " + dayText(*log.since, calendar) : "Time saved";
}

std::vector<SpeedSummary::Tile> tiles(const Totals& totals, const std::vector<SpeedUnit>& units,
                                      const TypingSpeeds& typing) {
    std::vector<SpeedSummary::Tile> result;
    for (SpeedUnit unit : units) {
        const SpeedTotals& sums = totals.at(unit);
        auto perMinute = rate(double(sums.words), sums.recording);
        // A unit without a rate loses both of its tiles, the count as well as the speed, so tiles
        // come in pairs.
        if (!perMinute) continue;
        const bool japanese = unit == SpeedUnit::japanese;
        result.push_back({japanese && units.size() > 1 ? "Your average speed (Japanese)" : "Your average speed",
                          rateText(*perMinute, japanese), comparison(typing.perMinute(unit), *perMinute)});
        result.push_back({japanese ? "Characters dictated" : "Words dictated", groupedNumber(sums.words),
                          sums.dictations == 1 ? "in 1 dictation" : "in " + groupedNumber(sums.dictations) + " dictations"});
    }
    return result;
}

}  // namespace

SpeedSummary summary(const SpeedLog& log, SpeedLog::Period period, const TypingSpeeds& typing, foundation::Date now,
                     const foundation::Calendar& calendar) {
    const Totals totals = log.totals(period, now, calendar);
    const std::vector<SpeedUnit> units = orderUnits(totals);
    SpeedSummary result;
    result.main = units.empty() ? mainUnit(log, now, calendar) : units.front();
    result.heroTitle = heroTitle(log, period, calendar);

    result.baseline.push_back({"compared with typing at ", false});
    // Without dictations the baseline still needs a speed to name, so the main unit stands in
    // here; units itself stays empty, which gives no tiles and "nothing yet".
    const std::vector<SpeedUnit> named = units.empty() ? std::vector<SpeedUnit>{result.main} : units;
    for (size_t i = 0; i < named.size(); ++i) {
        if (i) result.baseline.push_back({" and ", false});
        result.baseline.push_back({rateText(double(typing.perMinute(named[i])), named[i] == SpeedUnit::japanese), true});
        // A speed that was set adds an empty run rather than none.
        result.baseline.push_back({typing.speed(named[i]) ? "" : " (estimate)", false});
    }

    result.tiles = tiles(totals, units, typing);
    // Needs a words entry in this period, since changing the word speed would not alter a total
    // made of Japanese alone.
    if (!typing.words && totals.count(SpeedUnit::words)) {
        TypingSpeeds atSixty = typing;
        // Works on a copy, so the hero value below still uses the speeds passed in. For 58,400
        // words with 26,575.6 s of speaking and waiting, 60 wpm saves about 31,824 s, "about 8 h
        // 50 min".
        atSixty.words = 60;
        result.whatIf = "At 60 wpm typing it would be " + timeText(timeSaved(totals, atSixty)) +
                        " saved. It depends a lot on how fast you type, so set yours below.";
    }
    result.heroValue = units.empty() ? "nothing yet" : timeText(timeSaved(totals, typing));
    result.empty = log.dictationCount() < kDictationsBeforeNumbers;
    return result;
}

}  // namespace YourSpeed
}  // namespace quendra
