#pragma once
// Delivery of a finished dictation into the app it was meant for. insertText runs at once on the
// main loop: it checks that the desktop lets this process post keys (without that the text stays
// on the clipboard and the status menu says so; accessibility is not needed, only used where it
// is there), brings the target app back when focus moved away during the dictation (where the
// target is unknown or cannot be brought back, the focus gets the text and the log says why),
// holds the text on the clipboard when a browser's focused element is no text box, decides
// whether the text continues the previous paste, and schedules pasteIntoApp, which pastes,
// presses Return for a sent dictation and raises the settings window again when it was in use.
// A paste that no app read is told to the caller (the text is then on the clipboard).
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Sources/Quendra/Hotkey/IdleSend.hpp"
#include "Sources/Quendra/Insertion/BrowserFocus.hpp"
#include "Platform/AppKit/KeyText.hpp"
#include "Sources/Quendra/Insertion/Paster.hpp"
#include "Sources/Quendra/Settings/AppProfile.hpp"

namespace quendra {

class Settings;

// The app profile of the app a dictation is for (by its bundle identifier), if any; the
// finishing step asks once per dictation.
std::optional<AppProfile> targetProfile(const Settings& settings, const std::optional<appkit::RunningApplication>& app);

inline constexpr const char* noKeyPostingNote = "This desktop doesn't let Quendra type — text copied to clipboard";
inline const std::string desktopFocusNote =
    "The desktop has the focus, not a text field: text is on the clipboard (" + std::string(appkit::KeyText::paste) + ")";
inline const std::string noTextBoxNote =
    "No text box in focus: text is on the clipboard (" + std::string(appkit::KeyText::paste) + ")";

class Delivery {
public:
    struct Desktop {
        appkit::Workspace& workspace;
        accessibility::AccessibilityService& accessibility;
        appkit::Pasteboard& pasteboard;
        foundation::Dispatcher& dispatcher;  // the main loop and the clock
        int32_t ownProcessIdentifier;
        std::function<bool()> isSettingsWindowKey;  // the settings window is visible and key
        std::function<void()> raiseSettingsWindow;
        std::function<void()> updateMenu;  // rebuilds the status menu with statusNote
        // Puts the bar into its processing phase with this stage ("formatting", "rewriting"),
        // refitted to its status line; called on the main loop.
        std::function<void(const std::string& stage)> showProcessingStage = {};
    };
    // The process that got the last paste that was not sent, and when.
    struct LastPaste {
        int32_t pid = 0;
        std::chrono::system_clock::time_point at;
        bool operator==(const LastPaste&) const = default;
    };
    static constexpr double refocusDelay = 0.15;
    static constexpr double returnDelay = 0.35;
    static constexpr double takenBackChecks[] = {1, 3};

    Delivery(Desktop desktop, Paster& paster, BrowserFocus& browserFocus, std::function<void(const std::string&)> log);

    // True when the paste was scheduled, false when the text was left on the clipboard.
    // `mayJoin`: no text was selected when the dictation started; `send`: press Return after;
    // `unread` runs on the main loop when no app read the pasted text, with the paster's reason
    // (empty when the app just did not read it).
    using Unread = std::function<void(const std::string& whyNot)>;
    bool insertText(const std::string& text, bool mayJoin, bool send, Unread unread = {});
    // Paste Last Dictation: pastes `text` again into the app in front after `delay`, parted from
    // what stands before the caret as a dictation is (no refocus, no Return).
    void pasteAgain(const std::string& text, double delay);
    // The scheduled second step.
    void pasteIntoApp(bool join, std::string text, bool send, bool settingsWasKey, double delay,
                      Unread unread = {});

    // Whether the text is parted by a space from what stands before it in `receiver`'s field. A
    // text that starts with white space or closing punctuation never is, nor one that replaces a
    // selection (`mayJoin` false). Where the field can be read (accessibility), what stands before
    // the caret decides: a character other than white space; where it cannot, a previous paste
    // into the same app that nothing has ended since (Return, a deleting key), however long ago.
    bool joinsPrevious(const std::string& text, bool mayJoin, int32_t receiver) const;
    // The character just before the caret in the focused field of `receiver`, U'\0' at the
    // field's start; none where the field cannot be read (no accessibility, a secure field).
    std::optional<char32_t> characterBeforeCaret(int32_t receiver) const;

    // The finishing step's two progress reports, from any thread: each reaches the bar on the
    // main loop, after what the loop already holds.
    void showFormattingStage();
    void showRewritingStage();

    // The app in front when the dictation started (set by the controller).
    std::optional<appkit::RunningApplication> targetApp;
    std::optional<std::string> statusNote;
    // The bar's note about this delivery; cleared at its start, set when the text was held.
    std::optional<std::string> deliverNote;
    std::optional<LastPaste> lastPaste;
    std::optional<IdleSend::Last> lastDictation;
    // The last paste no longer continues its field (it was deleted).
    void forgetLastPaste();
    // A key the user typed, heard where the desktop tells the keys: after Return or a deleting
    // key the field in front may be on a fresh line or empty, so the next dictation there no
    // longer continues the last paste with a space.
    void keyTyped(uint16_t keyCode);

private:
    // The delay before the paste: 0, or refocusDelay when the target had to be brought back.
    double refocusTarget(const std::optional<appkit::RunningApplication>& front);
    void holdOnClipboard(const std::string& text);
    // Holds the text on the clipboard for the user to paste by hand, and offers it again when a
    // clipboard manager puts the earlier copy back a moment later (Plasma's Klipper may): checked
    // 1 s and 3 s on; a copy of something else by then is the user's and stays.
    void keepOnClipboard(const std::string& text);
    void showStage(std::string stage);

    // The last paste into each app, so a dictation back in an app after one elsewhere still
    // continues that app's text.
    std::map<int32_t, std::chrono::system_clock::time_point> pastesByApp_;

    Desktop desktop_;
    Paster& paster_;
    BrowserFocus& browserFocus_;
    std::function<void(const std::string&)> log_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // a paste's late answer holds it weakly
};

}  // namespace quendra
