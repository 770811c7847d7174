#pragma once
// The "Dictation History" and "Transcribe a File" windows set up over the application's services:
// the launch configures them once, the status menu and the Privacy page open them.
#include <functional>

namespace appkit {
class Panels;
class Pasteboard;
}  // namespace appkit
namespace foundation {
class Executor;
}

namespace quendra {

class History;
class KeyValueStore;
class Settings;
class TranscriptionJob;

namespace FeatureWindows {

struct Services {
    History& history;
    Settings& settings;
    KeyValueStore& defaults;  // keeps the history window's frame under "QuendraHistory"
    appkit::Pasteboard& pasteboard;
    appkit::Panels& panels;
    foundation::Executor& mainLoop;
    TranscriptionJob& job;
    std::function<void()> openQuickStart;  // the setup window's tips; none hides the empty state's button
};

// Once, before either window opens; again replaces the services (a window made keeps its own).
void configure(Services services);
// Drops both windows and their services.
void forget();

}  // namespace FeatureWindows
}  // namespace quendra
