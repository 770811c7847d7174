#pragma once
// Puts finished text into the app in front: lends the clipboard (ClipboardLoan; the primary
// selection to the apps whose paste key reads that), posts the paste key (the backend turns
// Command-V into the app's chord, ShortcutTable: Ctrl+V, Ctrl+Shift+V in a terminal) and lets the loan give the clipboard back. A
// paste that no app read leaves the text on the clipboard and says so to its caller. Where the
// desktop types text instead (no clipboard other apps read, GNOME on Wayland), the keys type it
// and the clipboard is left alone; the paste key is never posted over a clipboard of this
// process only, and text that cannot be typed there is told to the caller as not taken. Only the
// desktop's key backend is needed: accessibility serves the selection read alone. Also presses Return after a dictation that is sent, sends Command-Z, reads the
// focused element's selection and reports the two permissions in one line.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "Sources/Quendra/Insertion/EnhancedAccessibility.hpp"
#include "Sources/Quendra/Insertion/InsertionDesktop.hpp"

namespace quendra {

class Paster {
public:
    struct SelectionRead {
        enum class Case { text, none, timedOut };
        Case value = Case::none;
        std::string text;  // the selection as the app gave it, for Case::text
        bool operator==(const SelectionRead&) const = default;
    };

    // `log` receives the log lines (the application log in the app).
    Paster(InsertionDesktop desktop, EnhancedAccessibility& enhanced, std::function<void(const std::string&)> log);

    // Lends the general pasteboard (or the primary selection) and posts Command-V to the front
    // app (with none, to whatever has the keyboard); returns once the key is posted, the
    // clipboard comes back later on the main loop. False when the key could not be posted: the
    // text then stays on the clipboard. `taken` hears on the main loop, once the loan is over,
    // whether an app read the text; when none did, the text is on the clipboard (or, where no
    // clipboard reaches other apps, only in History), and `whyNot` says why in the user's words
    // ("your keyboard layout has no key for “ж”"; empty when the app just did not read it).
    using Taken = std::function<void(bool taken, const std::string& whyNot)>;
    bool paste(const std::string& text, Taken taken = {});
    // Whether the desktop lets this process post keys.
    bool canPostKeys() const;
    // A dictation has begun: the desktop is asked now for what its paste will need.
    void prepareToPaste() { desktop_.keyboard.preparePosting(); }
    // Return, or Command-Z, `delay` seconds from now, once no modifier is held (at most 1.5 s).
    void pressReturn(double delay);
    void undo(double delay);
    // Runs `keyPress` on the key queue after `delay` seconds.
    void sendKey(std::function<void()> keyPress, double delay);

    // The focused element's selected text; `timeout` bounds each accessibility request.
    SelectionRead readSelection(float timeout);
    static SelectionRead selectionResult(int32_t focusError, std::optional<int32_t> selectionError,
                                         const std::optional<std::string>& text);

    // "ax=<true|false> postEvent=<true|false> front=<name|?>".
    std::string diagnostics() const;
    // The enhanced-interface switch it sets, shared with the other readers of the focused field.
    EnhancedAccessibility& enhancedAccessibility() const { return enhanced_; }

private:
    // The loan of the clipboard and the paste key.
    bool pasteThroughClipboard(const std::string& text, Taken taken);
    // Where the desktop types text (no clipboard other apps read): its keys, the whole text or
    // nothing.
    void typeInstead(const std::string& text, Taken taken);
    void notDelivered(const std::string& text, const std::string& why, const std::string& whyForUser, Taken taken);
    bool waitForModifiersUp(uint64_t mask, double limit);
    bool postKeyPair(std::optional<int32_t> pid, uint16_t keyCode, uint64_t flags);
    void pressKey(uint16_t keyCode, uint64_t flags, bool isReturn);

    InsertionDesktop desktop_;
    EnhancedAccessibility& enhanced_;
    std::function<void(const std::string&)> log_;
    std::shared_ptr<foundation::Executor> keyQueue_;
    std::mutex manualLock_;
    std::set<int32_t> manualAccessibilityPids_;
};

}  // namespace quendra
