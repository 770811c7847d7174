/*
 * Logs the live settings from two main loop timers that run the same closure, and separately
 * answers requests to load the speech model again.
 */
#include "Sources/Quendra/Help/LiveSettingsLog.hpp"

#include "Platform/Foundation/Executor.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Help/HelpActions.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"

namespace quendra {

LiveSettingsLog::LiveSettingsLog(foundation::MainLoop& mainLoop, std::function<LiveSettings()> snapshot) {
    // The snapshot is taken inside the closure, so each line shows the state when its timer fires.
    auto write = [snapshot = std::move(snapshot)] { appLog(snapshot().logLine()); };
    first_ = mainLoop.postAfter(firstDelay, write);
    // Counts from construction, not from the first line: lines come at 10, 3600 and 7200 seconds.
    hourly_ = mainLoop.scheduleRepeating(interval, write);
}

LiveSettingsLog::~LiveSettingsLog() {
    first_.invalidate();
    hourly_.invalidate();
}

foundation::ObserverToken answerSpeechModelRetries(foundation::NotificationCenter& center, const Settings& settings,
                                                   std::function<void()> load) {
    return center.addObserver(kRetrySpeechModelNotification, [&settings, load = std::move(load)](const foundation::Notification&) {
        // The status is read when the request arrives, so `settings` must outlive the token.
        if (settings.modelStatus.get().kind == ModelStatus::Kind::failed && load) load();
    });
}

}  // namespace quendra
