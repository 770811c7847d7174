/*
 * Works out what the page shows from the settings, the store's log and the current time, and
 * writes the user's choices back. No result is cached: a reading computes the summary again, so a
 * view has to read again after a change. Both sheets' answers and the return to the estimate meet
 * in setTyping, which files them under the main unit of that moment.
 */
#include "Sources/Quendra/Speed/YourSpeedPaneModel.hpp"

#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Speed/SpeedStore.hpp"

namespace quendra {

// The three references are kept, so their objects must outlive the model. An empty `now` falls
// back to the system clock.
YourSpeedPaneModel::YourSpeedPaneModel(Settings& settings, KeyValueStore& defaults, SpeedStore& store, Now now)
    : settings_(settings), defaults_(defaults), store_(store),
      now_(now ? std::move(now) : Now([] { return std::chrono::system_clock::now(); })) {}

YourSpeedPaneModel::Shows YourSpeedPaneModel::shows() const {
    // Tested first, so a switched-off page reads as off even when the log holds numbers.
    if (!tracking()) return Shows::off;
    return summary().empty ? Shows::empty : Shows::numbers;
}

bool YourSpeedPaneModel::tracking() const { return settings_.trackSpeed.get(); }
void YourSpeedPaneModel::setTracking(bool on) { settings_.trackSpeed.set(on); }

SpeedLog::Period YourSpeedPaneModel::period() const {
    const auto stored = defaults_.string(kPeriodKey);
    // Nothing stored and a word the parser refuses both end as no value here, hence as all time.
    const auto period = stored ? speedPeriodFromRawValue(*stored) : std::nullopt;
    return period.value_or(SpeedLog::Period::all);
}

void YourSpeedPaneModel::choosePeriod(SpeedLog::Period period) {
    defaults_.set(DefaultsValue(std::string(rawValue(period))), kPeriodKey);
}

SpeedSummary YourSpeedPaneModel::summary() const {
    return YourSpeed::summary(store_.log(), period(), settings_.typingSpeeds.get(), now_(), speedCalendar());
}

SpeedChartModel YourSpeedPaneModel::chart() const {
    const SpeedUnit unit = mainUnit();
    const TypingSpeeds& typing = settings_.typingSpeeds.get();
    const auto calendar = speedCalendar();
    // The weeks come from the log whatever period is chosen. The fourth value marks the typing
    // speed as an estimate: true when none is stored for the unit.
    return {store_.log().weeklySpeeds(unit, calendar), unit, typing.perMinute(unit), !typing.speed(unit), calendar};
}

std::string YourSpeedPaneModel::typingHint() const {
    const SpeedSummary current = summary();
    return settings_.typingSpeeds.get().hint(current.main, current.empty);
}

int64_t YourSpeedPaneModel::typingSpeed() const { return settings_.typingSpeeds.get().perMinute(mainUnit()); }

void YourSpeedPaneModel::setTyping(std::optional<int64_t> speed, TypingSpeeds::From from) {
    TypingSpeeds typing = settings_.typingSpeeds.get();
    typing.set(mainUnit(), speed, from);
    settings_.typingSpeeds.set(typing);
}

void YourSpeedPaneModel::testAnswered(std::optional<int64_t> speed) {
    // An empty answer must stop here: passed on, it would reach setTyping as useEstimate's does
    // and could cost the user a stored speed.
    if (speed) setTyping(speed, TypingSpeeds::From::test);
}

void YourSpeedPaneModel::ownAnswered(std::optional<int64_t> speed) {
    if (speed) setTyping(speed, TypingSpeeds::From::own);
}

void YourSpeedPaneModel::useEstimate() { setTyping(std::nullopt, TypingSpeeds::From::own); }

void YourSpeedPaneModel::reset() { store_.reset(); }

std::string YourSpeedPaneModel::explanation() {
    return "How this is counted: words pasted, over the time you spent speaking (pauses of 2 seconds or more left "
           "out). Time saved is the time those words would take to type at your typing speed, minus the time spent "
           "speaking and waiting for the text. Commands and cancelled dictations are left out. Only counts and "
           "seconds are kept, never your words, so this keeps counting even with history off.";
}

}  // namespace quendra
