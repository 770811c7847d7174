/*
 * Delivers text by typing it, by lending a pasteboard and posting the paste key, or, where neither
 * can work, by reporting it as not delivered. paste picks the route from what the keyboard and
 * pasteboard can do, and typing can still fall back to the clipboard when its outcome arrives.
 * Return and Command-Z run later on a serial key queue, so their waiting does not hold up the
 * caller. The selection read is separate from all this and shares only the desktop services and
 * the accessibility switches.
 */
#include "Sources/Quendra/Insertion/Paster.hpp"

#include "Platform/AppKit/ShortcutTable.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Insertion/ClipboardLoan.hpp"

#include <cctype>

namespace quendra {

namespace Attribute = accessibility::Attribute;
namespace AXError = accessibility::AXError;
namespace ModifierFlag = appkit::ModifierFlag;

namespace {

// Command is left out here, so holding it does not delay a paste; Return and Command-Z wait for it
// as well.
constexpr uint64_t modifiersBeforePaste = ModifierFlag::shift | ModifierFlag::control | ModifierFlag::option;
constexpr uint64_t modifiersBeforeKey = modifiersBeforePaste | ModifierFlag::command;
constexpr double pasteModifierWait = 1.0;
constexpr double keyModifierWait = 1.5;
constexpr double modifierPoll = 0.02;
constexpr double keyGap = 0.01;

// An empty text counts as blank. The loop reads unsigned char because std::isspace is undefined
// for negative values, which bytes of UTF-8 text can be where char is signed.
bool blankOnly(const std::string& text) {
    for (unsigned char c : text)
        if (!std::isspace(c)) return false;
    return true;
}

}  // namespace

// keyQueue_ is made from the member desktop_, which works because desktop_ is declared first in
// the class; members are initialised in declaration order.
Paster::Paster(InsertionDesktop desktop, EnhancedAccessibility& enhanced, std::function<void(const std::string&)> log)
    : desktop_(std::move(desktop)),
      enhanced_(enhanced),
      log_(std::move(log)),
      keyQueue_(desktop_.dispatcher.makeSerialQueue("Quendra.keys")) {}

// Polls until no key in the mask is held. The limit is checked before each sleep, so a wait can
// overrun it by about one poll: a limit of 1.0 s ends by roughly 1.02 s. The callers here ignore
// the result and go ahead with the key even after a timeout.
bool Paster::waitForModifiersUp(uint64_t mask, double limit) {
    foundation::Clock& clock = desktop_.dispatcher.clock();
    const double start = clock.monotonicSeconds();
    while (desktop_.keyboard.modifierFlags() & mask) {
        if (clock.monotonicSeconds() - start >= limit) return false;
        desktop_.sleep(modifierPoll);
    }
    return true;
}

// The key up is posted even when the key down failed, so that a key is not left pressed; success
// needs both.
bool Paster::postKeyPair(std::optional<int32_t> pid, uint16_t keyCode, uint64_t flags) {
    const bool down = desktop_.keyboard.postKey(pid, keyCode, true, flags);
    desktop_.sleep(keyGap);
    const bool up = desktop_.keyboard.postKey(pid, keyCode, false, flags);
    return down && up;
}

bool Paster::canPostKeys() const { return desktop_.keyboard.canPostEvents(); }

// Typing is asked about first, so a desktop that types does so even if its clipboard is shared. On
// that route true means only that typing was started; the outcome reaches the caller through
// taken.
bool Paster::paste(const std::string& text, Taken taken) {
    if (desktop_.keyboard.typesText()) {
        typeInstead(text, std::move(taken));
        return true;
    }
    if (!desktop_.pasteboard.reachesOtherApps()) {
        notDelivered(text, "the clipboard is this process's own, which no app reads",
                     "this desktop lets no app type or paste for Quendra", std::move(taken));
        return false;
    }
    return pasteThroughClipboard(text, std::move(taken));
}

void Paster::notDelivered(const std::string& text, const std::string& why, const std::string& whyForUser,
                          Taken taken) {
    // Where a clipboard reaches other apps, the text waits there too.
    const bool onClipboard = desktop_.pasteboard.reachesOtherApps();
    if (onClipboard) desktop_.pasteboard.setString(text);
    log_("paste: not typed: " + why + (onClipboard ? "; the text is on the clipboard and in History" : "; the text is in History"));
    // Posted rather than called, so that the callback does not run inside the caller's own call to
    // paste.
    if (taken) desktop_.dispatcher.mainLoop().post([taken = std::move(taken), whyForUser] { taken(false, whyForUser); });
}

void Paster::typeInstead(const std::string& text, Taken taken) {
    waitForModifiersUp(modifiersBeforePaste, pasteModifierWait);
    // The callback uses this, so the Paster must outlive the typing. It takes the text by value
    // because the caller's string may be gone by the time the outcome arrives.
    desktop_.keyboard.typeText(text, [this, text, taken = std::move(taken)](const appkit::TypingOutcome& outcome) {
        using Case = appkit::TypingOutcome::Case;
        switch (outcome.value) {
        case Case::typed:
            // Counted in characters, not bytes: "Grüße" is 5 characters but 7 bytes in UTF-8.
            log_("paste: typed " + std::to_string(unicode::characterCount(text)) +
                 " characters as keys; the clipboard is untouched");
            if (taken) taken(true, {});
            return;
        case Case::untypable:
            // A shared clipboard can still carry a character the layout lacks, so the whole text
            // is pasted. Over a private clipboard a paste key would insert something else, so the
            // text is reported instead.
            if (desktop_.pasteboard.reachesOtherApps()) {
                log_("paste: the keyboard layout cannot type \"" + outcome.untypable + "\"; pasting instead");
                pasteThroughClipboard(text, taken);
                return;
            }
            return notDelivered(text, "the keyboard layout cannot type \"" + outcome.untypable + "\"",
                                "your keyboard layout has no key for \u201C" + outcome.untypable + "\u201D", taken);
        case Case::notAllowed:
            return notDelivered(text, "the desktop did not allow typing (" + outcome.reason + ")",
                                "typing was not allowed in the desktop's dialog; the next dictation asks again", taken);
        case Case::unavailable:
            return notDelivered(text, "this desktop cannot type text", "this desktop lets no app type text", taken);
        }
    });
}

// The order matters: the text is lent first, then held modifiers are waited out, and only then is
// the key posted, so the app finds the text when it acts on the key.
bool Paster::pasteThroughClipboard(const std::string& text, Taken taken) {
    appkit::KeyboardEvents& keyboard = desktop_.keyboard;
    const bool primary =
        desktop_.primarySelection && keyboard.pasteSource() == appkit::PasteSource::primarySelection;
    // The loan's outcome line names the selection it was made on.
    auto loanLog = !primary ? log_ : [log = log_](const std::string& line) {
        // Only a line that starts with this prefix is changed: "paste: clipboard cleared ..."
        // becomes "paste: primary selection cleared ...", and others pass through as they are.
        const std::string clipboard = "paste: clipboard ";
        log(line.rfind(clipboard, 0) == 0 ? "paste: primary selection " + line.substr(clipboard.size()) : line);
    };
    auto loan = ClipboardLoan::lend(
        primary ? *desktop_.primarySelection : desktop_.pasteboard, text,
        [&keyboard] { return keyboard.modifierFlags(); }, std::move(loanLog),
        desktop_.dispatcher);
    // Text nobody read goes on the clipboard, unless the user copied something meanwhile.
    loan->whenFinished([&clipboard = desktop_.pasteboard, log = log_, text, taken = std::move(taken)](
                           ClipboardLoan::Ending ending) {
        // The text goes to the general clipboard even if the primary selection was lent. With
        // leftAlone set the clipboard is not touched, yet taken still hears false, since it
        // depends on read alone.
        if (!ending.read && !ending.leftAlone) {
            clipboard.setString(text);
            log("paste: no app read the text; it is on the clipboard");
        }
        if (taken) taken(ending.read, {});
    });
    waitForModifiersUp(modifiersBeforePaste, pasteModifierWait);
    // The front app is looked up after the wait, so the key goes to whichever app is in front by
    // then. Without one, front stays empty and the chord is chosen for an ordinary application.
    std::optional<int32_t> front;
    appkit::KeyTarget target = appkit::KeyTarget::application;
    if (auto app = desktop_.workspace.frontmostApplication()) {
        front = app->processIdentifier;
        if (app->bundleIdentifier) target = appkit::keyTargetOf(*app->bundleIdentifier);
    }
    // This only tells the loan which chord the app will see; the key posted below is still
    // Command-V.
    if (const auto chord = appkit::linuxChord(appkit::KeyCode::v, ModifierFlag::command, target))
        loan->setPasteChord(*chord);
    // Must come before the key down, because the app may already read the text in the 0.01 s
    // before the key up, ahead of begin.
    loan->keyPosting();
    if (!postKeyPair(front, appkit::KeyCode::v, ModifierFlag::command)) {
        // The caller learns of this failure from the return value, so the loan gets an empty
        // handler before it is told to keep the text.
        loan->whenFinished({});
        loan->keepText();
        // keepText concerns the selection that was lent, so after a primary loan the general
        // clipboard needs the text separately.
        if (primary) desktop_.pasteboard.setString(text);
        return false;
    }
    loan->begin(desktop_.dispatcher.clock().monotonicSeconds());
    return true;
}

// Runs on the key queue. The front app is looked up after the modifier wait, and without one no
// key is posted. Only Return writes a log line; Command-Z stays silent either way.
void Paster::pressKey(uint16_t keyCode, uint64_t flags, bool isReturn) {
    waitForModifiersUp(modifiersBeforeKey, keyModifierWait);
    auto front = desktop_.workspace.frontmostApplication();
    const bool posted = front && postKeyPair(front->processIdentifier, keyCode, flags);
    if (!isReturn) return;
    if (posted) log_("pressed Return (send after dictating)");
    else if (!front) log_("Return not pressed (send after dictating): no app in front");
    else log_("Return not pressed (send after dictating): the key could not be posted");
}

void Paster::pressReturn(double delay) {
    sendKey([this] { pressKey(appkit::KeyCode::returnKey, 0, true); }, delay);
}

void Paster::undo(double delay) {
    sendKey([this] { pressKey(appkit::KeyCode::z, ModifierFlag::command, false); }, delay);
}

void Paster::sendKey(std::function<void()> keyPress, double delay) {
    // The queue is serial, so one key press, including its modifier wait, ends before the next
    // begins.
    keyQueue_->postAfter(delay, std::move(keyPress));
}

Paster::SelectionRead Paster::readSelection(float timeout) {
    auto front = desktop_.workspace.frontmostApplication();
    if (!front) return {};
    accessibility::AccessibilityService& ax = desktop_.accessibility;
    const int32_t pid = front->processIdentifier;
    bool firstTime;
    {
        std::lock_guard lock(manualLock_);
        // insert reports true only for a pid not seen before, so the switches are set once per
        // process. The lock covers just the set and is released before the slower accessibility
        // requests.
        firstTime = manualAccessibilityPids_.insert(pid).second;
    }
    if (firstTime) {
        ax.setAttributeValue(ax.applicationElement(pid), Attribute::manualAccessibility, accessibility::Value{true});
        // The result is ignored: this read goes on at once without waiting for the app's tree to
        // settle, so a first read may find no selection.
        enhanced_.enable(pid, desktop_.dispatcher.clock().monotonicSeconds());
    }
    auto systemWide = ax.systemWideElement();
    ax.setMessagingTimeout(systemWide, timeout);
    auto focused = ax.copyAttributeValue(systemWide, Attribute::focusedUIElement);
    if (focused.error != AXError::success) return selectionResult(focused.error, std::nullopt, std::nullopt);
    if (!focused.value || !focused.value->element()) return {};
    const accessibility::Element element = *focused.value->element();
    // The timeout is set on this element too, as the next request goes to it and not to the
    // system-wide one. With 0.25 s each, the two reads can take about 0.5 s together.
    ax.setMessagingTimeout(element, timeout);
    auto selected = ax.copyAttributeValue(element, Attribute::selectedText);
    std::optional<std::string> text;
    if (selected.value && selected.value->text()) text = *selected.value->text();
    return selectionResult(AXError::success, selected.error, text);
}

// Timeouts are tested first, so a slow app is told apart from one with nothing selected. An empty
// selectionError means the selection was never asked for. Blank text counts as none, while other
// text is returned with its outer spaces and line breaks intact.
Paster::SelectionRead Paster::selectionResult(int32_t focusError, std::optional<int32_t> selectionError,
                                              const std::optional<std::string>& text) {
    using Case = SelectionRead::Case;
    if (focusError == AXError::cannotComplete) return {Case::timedOut, {}};
    if (selectionError && *selectionError == AXError::cannotComplete) return {Case::timedOut, {}};
    if (focusError != AXError::success || !selectionError || *selectionError != AXError::success || !text)
        return {Case::none, {}};
    if (blankOnly(*text)) return {Case::none, {}};
    return {Case::text, *text};
}

std::string Paster::diagnostics() const {
    auto front = desktop_.workspace.frontmostApplication();
    // A missing app, a missing name and an empty name all show as "?".
    std::string name = front && front->localizedName && !front->localizedName->empty() ? *front->localizedName : "?";
    return std::string("ax=") + (desktop_.accessibility.isProcessTrusted(false) ? "true" : "false") +
           " postEvent=" + (desktop_.keyboard.canPostEvents() ? "true" : "false") + " front=" + name;
}

}  // namespace quendra
