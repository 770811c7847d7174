/*
 * Gets a finished text into the app it belongs to, or leaves it on the clipboard with a note when
 * it can't be pasted. insertText first rules out the cases that must not paste, then settles the
 * receiving process and the leading space, and queues pasteIntoApp on the main loop. lastPaste and
 * pastesByApp_ remember pastes that were not sent, by process, and decide the space where the
 * field can't be read. Return, a deleting key or a paste that no app read can end such a memory.
 */
#include "Sources/Quendra/Dictation/Delivery.hpp"

#include "Platform/AppKit/Events.hpp"
#include "Platform/AppKit/ShortcutTable.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Vocabulary/BrowserURL.hpp"

namespace quendra {

std::optional<AppProfile> targetProfile(const Settings& settings, const std::optional<appkit::RunningApplication>& app) {
    return settings.appProfile(app ? app->bundleIdentifier : std::nullopt);
}

namespace {

// How long one read of the field before the caret may take.
constexpr float kFieldReadSeconds = 0.25f;
// The longest field text read to find the character before the caret.
constexpr int64_t kLongestFieldRead = 20000;

// An empty name counts as missing, so a log line never shows a blank in its place.
std::string nameOr(const std::optional<appkit::RunningApplication>& app, const std::string& missing) {
    return app && app->localizedName && !app->localizedName->empty() ? *app->localizedName : missing;
}

// A text that must not be parted from the one before by a space: it starts with white space, or
// with punctuation that closes or continues ("," "." ")" "…"), not with an opening one.
bool startsAttached(const std::string& text) {
    // Only the first character matters, and eight bytes hold any UTF-8 character whole; cutting a
    // later one does no harm. An empty text counts as attached and so gets no space.
    const std::u32string points = unicode::codePoints(text.substr(0, 8));
    if (points.empty()) return true;
    const char32_t first = points.front();
    if (unicode::isWhitespace(first)) return true;
    static const std::u32string openers = U"([{\"'\u00AB\u00BF\u00A1\u2018\u201C\u201E";
    return unicode::isPunctuation(first) && openers.find(first) == std::u32string::npos;
}

}  // namespace

Delivery::Delivery(Desktop desktop, Paster& paster, BrowserFocus& browserFocus,
                   std::function<void(const std::string&)> log)
    : desktop_(std::move(desktop)), paster_(paster), browserFocus_(browserFocus), log_(std::move(log)) {}

void Delivery::holdOnClipboard(const std::string& text) { desktop_.pasteboard.setString(text); }

void Delivery::keepOnClipboard(const std::string& text) {
    // Has to be read before the text overwrites it, as the later checks compare against it.
    const std::optional<std::string> before = desktop_.pasteboard.string();
    holdOnClipboard(text);
    for (const double seconds : takenBackChecks)
        desktop_.dispatcher.mainLoop().postAfter(seconds, [this, alive = std::weak_ptr(alive_), text, before] {
            // With "A" on the clipboard before and "B" as the text, finding "A" again puts "B"
            // back, while finding "B" or a newer "C" changes nothing. If both were equal there is
            // nothing to restore.
            if (alive.expired() || desktop_.pasteboard.string() != before || before == text) return;
            holdOnClipboard(text);
            log_("paste: the clipboard manager put the earlier copy back; the text is on the clipboard again");
        });
}

void Delivery::showFormattingStage() { showStage("formatting"); }
void Delivery::showRewritingStage() { showStage("rewriting"); }

void Delivery::showStage(std::string stage) {
    // The task owns its copy of the stage, so it does not depend on the calling thread's string.
    desktop_.dispatcher.mainLoop().post([this, stage = std::move(stage)] {
        if (desktop_.showProcessingStage) desktop_.showProcessingStage(stage);
    });
}

// Returns 0 both when no refocus is needed and when it fails; only a target actually brought back
// gives a delay. Callers therefore read a delay above 0 as "the target, not the earlier front app,
// receives the text".
double Delivery::refocusTarget(const std::optional<appkit::RunningApplication>& front) {
    // Where the desktop does not tell which app was in front, or cannot bring it back, the text
    // goes to whatever has the focus now; the log says so.
    const std::string skipped = "paste: refocus skipped: ";
    const std::string fallback = "; pasting where the focus is";
    if (!targetApp) {
        log_(skipped + "the app in front when the dictation started is unknown" + fallback);
        return 0;
    }
    if (targetApp->processIdentifier == desktop_.ownProcessIdentifier) return 0;
    if (front && front->processIdentifier == targetApp->processIdentifier) return 0;
    auto running = desktop_.workspace.runningApplication(targetApp->processIdentifier);
    if (!running || running->isTerminated) {
        log_(skipped + nameOr(targetApp, "the target") + " is not among the running apps" + fallback);
        return 0;
    }
    auto element = desktop_.accessibility.applicationElement(targetApp->processIdentifier);
    // The workspace is asked only when the accessibility request does not succeed.
    const bool broughtBack = desktop_.accessibility.setAttributeValue(element, accessibility::Attribute::frontmost,
                                                                      accessibility::Value{true}) ==
                                 accessibility::AXError::success ||
                             desktop_.workspace.activate(targetApp->processIdentifier);
    if (!broughtBack) {
        log_(skipped + nameOr(targetApp, "the target") + " could not be brought back (focus is on " +
             nameOr(front, "?") + ")" + fallback);
        return 0;
    }
    log_("refocused " + nameOr(targetApp, "?") + " (focus had moved to " + nameOr(front, "?") + ")");
    return refocusDelay;
}

// Each read that fails ends in no answer, which sends joinsPrevious to its record of pastes; U'\0'
// is a real answer and means no space.
std::optional<char32_t> Delivery::characterBeforeCaret(int32_t receiver) const {
    using namespace accessibility;
    auto& ax = desktop_.accessibility;
    if (receiver == 0 || !ax.isProcessTrusted(false)) return std::nullopt;
    const Element application = ax.applicationElement(receiver);
    ax.setMessagingTimeout(application, kFieldReadSeconds);
    const AttributeResult focused = ax.copyAttributeValue(application, Attribute::focusedUIElement);
    if (focused.error != AXError::success || !focused.value->element()) return std::nullopt;
    const Element field = *focused.value->element();
    ax.setMessagingTimeout(field, kFieldReadSeconds);
    const AttributeResult range = ax.copyAttributeValue(field, Attribute::selectedTextRange);
    if (range.error != AXError::success || !range.value->range()) return std::nullopt;
    const int64_t caret = range.value->range()->location;
    if (caret == 0) return U'\0';
    // A long document is not copied over for one character: the last paste decides there.
    const AttributeResult count = ax.copyAttributeValue(field, Attribute::numberOfCharacters);
    // A field that does not tell its length is read all the same; only a known length above the
    // limit stops here.
    const int64_t* characters = count.error == AXError::success ? std::get_if<int64_t>(&count.value->content) : nullptr;
    if (characters && *characters > kLongestFieldRead) return std::nullopt;
    const AttributeResult value = ax.copyAttributeValue(field, Attribute::value);
    if (value.error != AXError::success || !value.value->text()) return std::nullopt;
    const std::u32string points = unicode::codePoints(*value.value->text());
    // Keeps the index below in range: caret 3 in "abc" reads index 2, the "c", and a caret beyond
    // the text gives no answer.
    if (caret < 0 || static_cast<size_t>(caret) > points.size()) return std::nullopt;
    return points[static_cast<size_t>(caret) - 1];
}

bool Delivery::joinsPrevious(const std::string& text, bool mayJoin, int32_t receiver) const {
    if (!mayJoin || startsAttached(text)) return false;
    // An answer from the field overrules the record: after "word" a space is added, while at the
    // field's start or after a line break none is, even if this app got a paste before.
    if (const auto before = characterBeforeCaret(receiver)) return *before != U'\0' && !unicode::isWhitespace(*before);
    return pastesByApp_.contains(receiver);
}

bool Delivery::insertText(const std::string& text, bool mayJoin, bool send, Unread unread) {
    log_("paste: " + paster_.diagnostics());
    if (!paster_.canPostKeys()) {
        holdOnClipboard(text);
        statusNote = noKeyPostingNote;
        if (desktop_.updateMenu) desktop_.updateMenu();
        return false;
    }
    const auto front = desktop_.workspace.frontmostApplication();
    deliverNote.reset();
    // The desktop itself takes no text: a paste there would reach the shell, not a field.
    const auto& aimedAt =
        targetApp && targetApp->processIdentifier != desktop_.ownProcessIdentifier ? targetApp : front;
    if (aimedAt && aimedAt->bundleIdentifier && appkit::isDesktopShell(*aimedAt->bundleIdentifier)) {
        keepOnClipboard(text);
        deliverNote = desktopFocusNote;
        log_("paste: held, the desktop (" + nameOr(aimedAt, *aimedAt->bundleIdentifier) + ") has the focus" +
             (send ? " (not sent)" : "") + "; text on the clipboard");
        return false;
    }
    // Must be asked before refocusTarget, which may take the key state away from the settings
    // window.
    const bool settingsWasKey = desktop_.isSettingsWindowKey && desktop_.isSettingsWindowKey();
    const double delay = refocusTarget(front);

    // Asked only when no refocus took place: after one, `front` is the app just left, and its
    // field says nothing about the target's.
    if (delay == 0 && front && front->bundleIdentifier && BrowserURL::browsers().count(*front->bundleIdentifier) &&
        browserFocus_.check(front->processIdentifier, front->bundleIdentifier) == BrowserFocus::Kind::notTextBox) {
        holdOnClipboard(text);
        deliverNote = noTextBoxNote;
        log_("paste: held, no text box in focus in " + nameOr(front, "the browser") + (send ? " (not sent)" : "") +
             "; text on the clipboard");
        return false;
    }

    // 0 stands for an unknown app; its field is not read, and pastes into unknown apps share that
    // one entry.
    int32_t receiver = 0;
    if (delay > 0) receiver = targetApp->processIdentifier;
    else if (front) receiver = front->processIdentifier;
    const auto now = desktop_.dispatcher.clock().now();
    // Must come before this paste is recorded below, or the text would seem to continue itself.
    const bool join = joinsPrevious(text, mayJoin, receiver);

    auto step = [this, join, text, send, settingsWasKey, delay, unread = std::move(unread)] {
        pasteIntoApp(join, text, send, settingsWasKey, delay, unread);
    };
    // Even without a delay the paste waits for a later turn of the loop, so the records below are
    // in place when pasteIntoApp copies lastPaste.
    if (delay > 0) desktop_.dispatcher.mainLoop().postAfter(delay, step);
    else desktop_.dispatcher.mainLoop().post(step);

    // A sent text leaves nothing to continue, so the receiver's entry goes. An unsent one replaces
    // it, and entries of other apps stay.
    if (send) {
        lastPaste.reset();
        pastesByApp_.erase(receiver);
    } else {
        lastPaste = LastPaste{receiver, now};
        pastesByApp_[receiver] = now;
    }
    // Kept for sent texts too, unlike lastPaste.
    lastDictation = IdleSend::Last{receiver, now, send};
    return true;
}

void Delivery::pasteAgain(const std::string& text, double delay) {
    const auto front = desktop_.workspace.frontmostApplication();
    const int32_t receiver = front ? front->processIdentifier : 0;
    // Settled now for the app in front now, before the entry below makes this paste its own
    // predecessor.
    const bool join = joinsPrevious(text, true, receiver);
    desktop_.dispatcher.mainLoop().postAfter(delay, [this, alive = std::weak_ptr(alive_), join, text] {
        if (!alive.expired()) pasteIntoApp(join, text, false, false, 0);
    });
    const auto now = desktop_.dispatcher.clock().now();
    lastPaste = LastPaste{receiver, now};
    pastesByApp_[receiver] = now;
}

void Delivery::keyTyped(uint16_t keyCode) {
    constexpr uint16_t keypadEnter = 76, backspace = 51, forwardDelete = 117;
    if (keyCode != appkit::KeyCode::returnKey && keyCode != keypadEnter && keyCode != backspace &&
        keyCode != forwardDelete)
        return;
    const auto front = desktop_.workspace.frontmostApplication();
    if (!front) {
        // Without a known app in front the key may have gone to any of them, so every entry is
        // dropped. A missing space is then possible where a field can't be read.
        pastesByApp_.clear();
        lastPaste.reset();
        return;
    }
    pastesByApp_.erase(front->processIdentifier);
    if (lastPaste && lastPaste->pid == front->processIdentifier) lastPaste.reset();
}

// Removes only the entry of the app that got the last paste, so a dictation back in another app
// can still continue there.
void Delivery::forgetLastPaste() {
    if (lastPaste) pastesByApp_.erase(lastPaste->pid);
    lastPaste.reset();
}

void Delivery::pasteIntoApp(bool join, std::string text, bool send, bool settingsWasKey, double delay,
                            Unread unread) {
    if (join) text = " " + text;
    // Copied so that a late answer can tell whether a newer paste has been recorded since; the
    // time in it tells two pastes into the same app apart.
    const std::optional<LastPaste> delivered = lastPaste;
    paster_.paste(text, [this, alive = std::weak_ptr(alive_), delivered, unread = std::move(unread)](bool taken,
                                                                                                 const std::string& whyNot) {
        // The expiry check has to precede any use of members, as the answer may come after this
        // object is gone.
        if (taken || alive.expired()) return;
        // Nothing continues a text that never arrived.
        if (lastPaste == delivered) forgetLastPaste();
        if (unread) unread(whyNot);
    });
    if (send) paster_.pressReturn(returnDelay);
    // The window comes back only if a refocus took the focus from it. A sent text gets 0.6 s,
    // longer than the 0.35 s set for Return, so that the key is not meant to meet the settings
    // window.
    if (settingsWasKey && delay > 0 && desktop_.raiseSettingsWindow)
        desktop_.dispatcher.mainLoop().postAfter(send ? 0.6 : 0.2, desktop_.raiseSettingsWindow);
}

}  // namespace quendra
