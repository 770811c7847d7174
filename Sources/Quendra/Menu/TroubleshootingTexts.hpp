#pragma once
// What the Troubleshooting page says: its intro, the model row of each step, the microphone
// test's result for each verdict, the problems and the log rows. Pure functions and constants.
#include <optional>
#include <string>

#include "Sources/Quendra/Onboarding/MicVerdict.hpp"
#include "Sources/Quendra/Settings/ModelStatus.hpp"

namespace quendra::TroubleshootingTexts {

inline constexpr const char* intro =
    "Dictation not working? Check your microphone and the speech model here. The microphone test uses the mic "
    "only while it runs and saves nothing.";
inline constexpr const char* microphoneSection = "Microphone";
inline constexpr const char* modelSection = "Speech model";
inline constexpr const char* logsSection = "Logs and setup";
inline constexpr const char* getHelpSection = "Get Help";

inline constexpr const char* notAllowedCaption = "Quendra hasn't been allowed to use the microphone yet.";
inline constexpr const char* allowButton = "Allow Microphone\u2026";
inline constexpr const char* deniedTitle = "Microphone access is off";
// Both name the desktop's settings app as the running desktop does.
std::string deniedText();
std::string openSystemSettingsButton();
inline constexpr const char* noMicrophoneTitle = "No microphone found";
inline constexpr const char* noMicrophoneText =
    "This computer has no microphone connected. Plug in a headset or a USB microphone. This page checks again by itself.";
inline constexpr const char* testRowTitle = "Microphone";
inline constexpr const char* testRowCaption = "Says whether Quendra hears your voice through this microphone.";
inline constexpr const char* testButton = "Test Microphone";
inline constexpr const char* stopButton = "Stop Test";

inline constexpr const char* wakePausedTitle = "Wake word paused: no mic it can use";
inline constexpr const char* lidClosedTitle = "Your computer's lid is closed, so its microphone hears nothing";
inline constexpr const char* lidClosedNoticeText =
    "A laptop's built-in mic turns off when the lid is shut. Open the lid, connect your headphones or plug in a USB "
    "microphone.";
inline constexpr const char* lidClosedProblemText =
    "A laptop's built-in mic turns off when the lid is shut. Open the lid a little, connect your headphones, or "
    "plug in a USB microphone. With the microphone set to Automatic, Quendra switches to it by itself.";

inline constexpr const char* promptHeadline = "Say something, like \u201cTesting, one, two, three.\u201d";
inline constexpr const char* promptCaption = "Speak normally, the way you would when dictating. Nothing is saved.";
inline constexpr const char* heardText = "We heard you. Your microphone works.";
inline constexpr const char* quietTitle = "We hear the room, but not your voice";
inline constexpr const char* quietText = "Speak a little louder or move closer. Or pick the microphone you speak into above.";

inline constexpr const char* tryAgainButton = "Try Again";
inline constexpr const char* logTitle = "Quendra's log";
inline constexpr const char* logCaption = "Errors and timings, for support. What you dictated is left out.";
inline constexpr const char* logButton = "Open Log";
inline constexpr const char* fullLogTitle = "Full log";
inline constexpr const char* fullLogButton = "Open Full Log";
inline constexpr const char* setupText = "Set up the permissions and basics again, step by step.";
inline constexpr const char* setupButton = "Run Setup Again\u2026";

// The speech model's row: a working line, a done line or a problem (with "Try Again").
struct ModelRow {
    enum class Look { working, done, problem };
    Look look;
    std::string title;
    std::optional<std::string> caption;  // the problem's text for the failed step
    bool operator==(const ModelRow&) const = default;
};
// `downloadSize` as ModelStatus gives it ("0.6 GB"), named until the download's first bytes are
// known; then `download`, in the tray menu's words.
ModelRow modelRow(ModelStep step, const std::string& downloadSize, const std::optional<ModelDownload>& download = {});

// What a running test shows under its meter.
struct MicResult {
    enum class Look { prompt, done, quietProblem, silentProblem, lidClosed };
    Look look;
    std::string title;
    std::string text;  // the prompt's caption or the problem's text; empty for done
    bool operator==(const MicResult&) const = default;
};
// `lidSilencesIt`: the lid is closed, the router's dictation microphone is no headset and the
// tested microphone is the built-in one.
MicResult micResult(MicVerdict verdict, const std::string& micName, bool lidSilencesIt);

std::string fullLogCaption(bool logDictatedText);

}  // namespace quendra::TroubleshootingTexts
