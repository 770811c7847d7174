#pragma once
// The texts of the setup window's practice and done pages, built from the user's hotkey and
// phrases. Texts marked "markdown" carry bold runs between double asterisks; `styledText` turns
// them into the rich text the pages show. Plain C++.
#include <optional>
#include <string>
#include <string_view>

#include "Sources/Quendra/Settings/ModelStatus.hpp"
#include "Sources/Quendra/SetupWindow/SetupPractice.hpp"

namespace quendra::SetupTexts {

// Rich text for a label: every character escaped, so a phrase such as "<img src=x>" shows as
// typed; each pair of "**" marks a bold run, and a "**" without a partner stays as typed.
std::string styledText(std::string_view markdown);

// The start-and-stop page.
inline constexpr const char* startStopTitle = "Start and stop";
inline constexpr const char* hotkeyLabel = "Your hotkey";
inline constexpr const char* changeLaterCaption = "You can change it later in Settings.";
inline constexpr const char* practiceBoxPlaceholder = "Practice here. Your words will appear in this box.";
inline constexpr const char* startStopDone = "That's it. It works the same way in any app.";
std::string holdTask(const std::string& symbol);  // markdown
std::string tapTask(const std::string& symbol);   // markdown
// The one warning of the practice pages, accessibility first; none when neither applies.
std::optional<std::string> practiceWarning(bool accessibilityOff, bool modelNotReady, const std::string& paneName);
// The speech model's status line: while loading, the download as far as it has got (the tray
// menu's words), before its first bytes its size. A failure where no server answered asks to check the internet
// connection; a server's refusal or a set damaged on this computer is said as its message says it.
std::string modelStatusText(const ModelStatus& status);

// The sending page.
inline constexpr const char* sendingTitle = "Send without touching a key";
inline constexpr const char* noSendPhraseProse =
    "Say a send phrase at the very end and Quendra pastes your words and presses Return for you. "
    "You don't have one set yet.";
// The command word in lower case and " send".
std::string offeredSendPhrase(const std::string& commandWord);
std::string offerButton(const std::string& phrase);
std::string phraseLead(const std::string& phrase);  // markdown, before the Return indicator
inline constexpr const char* returnIndicator = " Return ↵";
std::string phraseTail(const std::string& phrase);
struct NoteLine {
    bool done;  // a done line rather than a caption
    std::string text;
    bool operator==(const NoteLine&) const = default;
};
// The line under the chat for the latest try; none before a try without a send phrase. `key` is
// the dictation key by its name, side and all ("Right Alt"), as the page before names it.
std::optional<NoteLine> noteLine(const std::optional<Practice::SendNote>& note, const std::string& phrase,
                                 const std::string& key);

// The wake page.
std::string wakeTitle(const std::string& wake);
std::string wakeExplanation(const std::string& wake);  // markdown
std::string listenLabel(const std::string& wake);
inline constexpr const char* listenCaption = "Turn on now. You can switch it off any time.";
// "ON", "OFF", or "PAUSED" while it is on but no microphone serves it.
std::string badge(bool on, bool paused = false);
std::string wakePrivacy(const std::string& wake);
std::string wakeTry(bool on, const std::string& wake, const std::string& symbol);
inline constexpr const char* wakeFieldPlaceholder = "Your words land here";

// The done page's recap rows (markdown) and the rest.
std::string recapHotkey(const std::string& compactName);
std::string recapSend(const std::string& phrase);
std::string recapWake(const std::string& wake, bool on);
inline constexpr const char* menuBarLead = "Quendra lives in the tray as ";
inline constexpr const char* menuBarTail = ". To see this again, choose **Help**, then **Quick Start**, there.";
inline constexpr const char* askAtLoginTitle = "Ask to start Quendra when I log in";
inline constexpr const char* askAtLoginCaption =
    "When you click Done, Quendra adds itself to your desktop's startup applications. You can switch it off in "
    "Settings at any time.";

}  // namespace quendra::SetupTexts
