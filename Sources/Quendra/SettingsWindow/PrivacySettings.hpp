#pragma once
// The Privacy page's view model: the history's keep limit and deletions, each asked first when
// it would remove stored dictations (the page shows the pending question; Cancel changes
// nothing), the custom limit's field (at most nine ASCII digits read, held to 100 ... 1,000,000)
// and the texts of the History section. Plain C++; main loop only.
#include "Platform/Foundation/Dates.hpp"
#include "Sources/Quendra/History/HistoryAge.hpp"
#include "Sources/Quendra/Settings/HistoryKeep.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace foundation {
class Calendar;
class Clock;
}

namespace quendra {

class History;
class Settings;

class PrivacySettings {
public:
    struct PendingTrim {
        HistoryKeep keep;
        int64_t custom;    // the custom limit to store
        int64_t deleting;  // how many of the oldest dictations go
        bool operator==(const PendingTrim&) const = default;
    };
    struct PendingOlder {
        HistoryAge age;
        foundation::Date cutoff;
        int64_t count;
        bool operator==(const PendingOlder&) const = default;
    };
    static constexpr int64_t kLeastLimit = 100, kMostLimit = 1'000'000;

    PrivacySettings(Settings& settings, History& history, const foundation::Clock& clock,
                    const foundation::Calendar& calendar);

    // The page came on screen: the field shows the stored custom limit.
    void appeared();

    // Puts a new limit into force, or asks first when it would delete dictations.
    void applyKeep(HistoryKeep keep, int64_t custom);
    void confirmTrim(HistoryKeep keep, int64_t custom);
    // The trim question's answers.
    void deletePendingTrim();
    void cancelTrim();
    // The number typed in the custom field (Return, or the field losing focus).
    void commitCustom();
    std::optional<int64_t> parsedCustom() const;

    void askOlder(HistoryAge age);
    void deletePendingOlder();
    void cancelOlder();

    void askClearAll() { confirmClear_ = true; }
    void cancelClearAll() { confirmClear_ = false; }
    void deleteAll();

    std::string customText;
    bool confirmClear() const { return confirmClear_; }
    const std::optional<PendingTrim>& pendingTrim() const { return pendingTrim_; }
    const std::optional<PendingOlder>& pendingOlder() const { return pendingOlder_; }
    // The trim question's title, the older-than question's title.
    std::string trimPrompt() const;
    std::string olderPrompt() const;

    // The History section's footer while the limit is custom.
    std::optional<std::string> sizeFootnote() const;
    std::string storageCaption() const;
    bool canClear() const;

private:
    static int64_t held(int64_t value);
    std::optional<int64_t> limitFor(HistoryKeep keep, int64_t custom) const;

    Settings& settings_;
    History& history_;
    const foundation::Clock& clock_;
    const foundation::Calendar& calendar_;
    bool confirmClear_ = false;
    std::optional<PendingTrim> pendingTrim_;
    std::optional<PendingOlder> pendingOlder_;
};

}  // namespace quendra
