#pragma once
// The running application's live settings in its log: a fresh snapshot's line 10 seconds after
// launch and then every hour, and the answer to a request to load the speech model again. Both
// live on the main loop for as long as the application runs.
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/TimerHandle.hpp"
#include "Sources/Quendra/Help/LiveSettings.hpp"

#include <functional>

namespace foundation {
class MainLoop;
}

namespace quendra {

class Settings;

class LiveSettingsLog {
public:
    static constexpr double firstDelay = 10;
    static constexpr double interval = 3600;

    // Starts both timers; `snapshot` takes a fresh snapshot on the main loop.
    LiveSettingsLog(foundation::MainLoop& mainLoop, std::function<LiveSettings()> snapshot);
    ~LiveSettingsLog();
    LiveSettingsLog(const LiveSettingsLog&) = delete;
    LiveSettingsLog& operator=(const LiveSettingsLog&) = delete;

private:
    foundation::TimerHandle first_, hourly_;
};

// Answers the posted retry request ("QuendraRetrySpeechModel") by calling `load` when the
// speech model's last load failed; any other state ignores it. Observes while the token lives.
[[nodiscard]] foundation::ObserverToken answerSpeechModelRetries(foundation::NotificationCenter& center, const Settings& settings,
                                                                 std::function<void()> load);

}  // namespace quendra
