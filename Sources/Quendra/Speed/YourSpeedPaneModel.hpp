#pragma once
// The Your Speed page without a display: what it shows for the settings and the store's log as
// they are now (tracking off, the empty card, or the period's summary, chart and typing row), the
// period kept in the user defaults under "speedPeriod" ("week", "month" or "all"; anything else
// reads as all time and stays until the user picks one), the answers of the two typing-speed
// sheets for the summary's main unit, and the reset. Main loop only.
#include "Platform/Foundation/Dates.hpp"
#include "Sources/Quendra/Speed/SpeedChartModel.hpp"
#include "Sources/Quendra/Speed/SpeedSummary.hpp"

#include <functional>
#include <optional>
#include <string>

namespace quendra {

class KeyValueStore;
class Settings;
class SpeedStore;

class YourSpeedPaneModel {
public:
    using Now = std::function<foundation::Date()>;
    YourSpeedPaneModel(Settings& settings, KeyValueStore& defaults, SpeedStore& store, Now now = nullptr);

    enum class Shows { off, empty, numbers };
    Shows shows() const;

    bool tracking() const;
    void setTracking(bool on);
    SpeedLog::Period period() const;
    void choosePeriod(SpeedLog::Period period);

    // Taken afresh at each call from the store's log, the settings and the current time.
    SpeedSummary summary() const;
    SpeedChartModel chart() const;
    SpeedUnit mainUnit() const { return summary().main; }
    // The caption under "Your typing speed", short while the card is empty.
    std::string typingHint() const;
    // The main unit's effective typing speed, which the own-speed sheet starts with.
    int64_t typingSpeed() const;

    // The sheets' answers for the main unit; nothing changes without a number.
    void testAnswered(std::optional<int64_t> speed);
    void ownAnswered(std::optional<int64_t> speed);
    void useEstimate();
    // After the confirmation: the store starts again from zero and saves.
    void reset();

    static constexpr const char* kPeriodKey = "speedPeriod";
    static const char* resetTitle() { return "Reset your speed totals?"; }
    static const char* resetMessage() {
        return "This clears your time saved, average speed and weekly line, and starts again from zero. It can't be "
               "undone. Your dictation history is not affected.";
    }
    static std::string explanation();  // the page's last paragraph, "How this is counted: ..."

private:
    void setTyping(std::optional<int64_t> speed, TypingSpeeds::From from);

    Settings& settings_;
    KeyValueStore& defaults_;
    SpeedStore& store_;
    Now now_;
};

}  // namespace quendra
