/*
 * Records the dictation shortcut from the next key, modifier or mouse button pressed. start()
 * installs a local event monitor that passes events to handle; the verdict reached there or in a
 * judge method goes to act, which saves a choice, keeps a refusal's text or stops. A refusal
 * leaves the monitor in place, so the user can try again, while an accepted choice, Esc or the
 * loss of focus ends in stop().
 */
#include "Sources/Quendra/Hotkey/ShortcutRecorder.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "Platform/AppKit/Application.hpp"
#include "Platform/AppKit/Events.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Hotkey/ModifierKeys.hpp"

namespace quendra {
namespace {

// Follows a reason that is a clause without a full stop: "Tab moves between fields" becomes "Tab
// moves between fields, so it can't be the dictation shortcut."
constexpr std::string_view kEnding = ", so it can't be the dictation shortcut. Press another key, or Esc to cancel.";

struct Reason {
    int64_t code;
    std::string_view text;
};
constexpr std::array<Reason, 15> kReasons{{
    {49, "Space types a space"},
    {36, "Return starts a new line"},
    {76, "Enter starts a new line"},
    {48, "Tab moves between fields"},
    {51, "Delete erases text"},
    {117, "Delete erases text"},
    {57, "Caps Lock switches capitals on and off and can't be held"},
    {123, "The arrow keys move the cursor"},
    {124, "The arrow keys move the cursor"},
    {125, "The arrow keys move the cursor"},
    {126, "The arrow keys move the cursor"},
    {115, "Home moves the cursor"},
    {119, "End moves the cursor"},
    {116, "Page Up scrolls"},
    {121, "Page Down scrolls"},
}};

std::optional<std::string_view> reasonFor(int64_t code) {
    auto found = std::find_if(kReasons.begin(), kReasons.end(), [&](auto& r) { return r.code == code; });
    return found == kReasons.end() ? std::nullopt : std::optional<std::string_view>(found->text);
}

ShortcutRecorder::Refuse refusalFor(std::string_view reason) { return {std::string(reason) + std::string(kEnding)}; }

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

ShortcutRecorder::ShortcutRecorder(appkit::KeyboardEvents& keyboard, foundation::NotificationCenter& applicationCenter,
                                   std::function<void(HotkeyChoice)> save)
    : keyboard_(keyboard), applicationCenter_(applicationCenter), save_(std::move(save)) {}

ShortcutRecorder::~ShortcutRecorder() { stop(); }

void ShortcutRecorder::start() {
    // The monitor marks a running recording, so a second start() adds no second monitor or
    // observers.
    if (monitor_) return;
    recording_ = true;
    refusal_.reset();
    isActive = true;
    using appkit::EventType;
    monitor_ = keyboard_.addLocalMonitor(
        appkit::eventMask(EventType::keyDown) | appkit::eventMask(EventType::flagsChanged) |
            appkit::eventMask(EventType::otherMouseDown),
        [this](const appkit::Event& event) -> std::optional<appkit::Event> {
            // Nullopt swallows the event, so a key pressed to be recorded does not also type or
            // trigger something.
            if (handle(event)) return std::nullopt;
            return event;
        });
    for (const char* name : {appkit::applicationDidResignActiveNotification, appkit::windowDidResignKeyNotification})
        observers_.push_back(applicationCenter_.addObserver(name, [this](const foundation::Notification&) { stop(); }));
    changes_.notify();
}

foundation::Subscription ShortcutRecorder::subscribeChanges(std::function<void()> observer) {
    return changes_.subscribe(std::move(observer), foundation::Delivery::immediate);
}

void ShortcutRecorder::stop() {
    monitor_.reset();
    observers_.clear();
    // Read before the fields are reset, so that stopping an idle recorder, as the destructor may,
    // notifies nobody.
    const bool changed = recording_ || refusal_;
    if (recording_) isActive = false;
    recording_ = false;
    refusal_.reset();
    if (changed) changes_.notify();
}

bool ShortcutRecorder::handle(const appkit::Event& event) {
    switch (event.type) {
    case appkit::EventType::keyDown:
        act(judgeKeyDown(event.keyCode, event.charactersIgnoringModifiers, event.isARepeat));
        return true;
    case appkit::EventType::otherMouseDown:
        if (event.buttonNumber >= 2 && event.buttonNumber <= 31) act(Accept{HotkeyChoice::mouse(event.buttonNumber)});
        else act(refusalFor("That button"));
        return true;
    // Modifier changes pass on even when accepted, so the application does not lose track of which
    // modifiers are held.
    case appkit::EventType::flagsChanged: act(judgeModifier(event.keyCode, event.modifierFlags)); return false;
    default: return false;
    }
}

void ShortcutRecorder::act(const Verdict& verdict) {
    if (auto* accept = std::get_if<Accept>(&verdict)) {
        appLog("dictation shortcut recorded: " + accept->choice.storageValue());
        // Stops first, so save_ runs with the monitor gone and isActive cleared.
        stop();
        save_(accept->choice);
    } else if (auto* refuse = std::get_if<Refuse>(&verdict)) {
        refusal_ = refuse->reason;
        changes_.notify();
    } else if (std::holds_alternative<StopWithoutChoice>(verdict)) {
        stop();
    }
}

ShortcutRecorder::Verdict ShortcutRecorder::judgeKeyDown(int64_t code, std::string_view characters, bool isRepeat) {
    // A key held down repeats; ignoring the repeats keeps the first press's refusal as it is.
    if (isRepeat) return Ignore{};
    if (code == appkit::KeyCode::escape) return StopWithoutChoice{};
    // The allowed keys are asked for before the table and the typed text, so those two just
    // explain a refusal.
    if (HotkeyChoice::isAllowed(HotkeyChoice::Kind::key, code)) return Accept{HotkeyChoice::key(code)};
    if (auto reason = reasonFor(code)) return refusalFor(*reason);
    auto typed = unicode::characters(characters);
    if (typed.empty()) return refusalFor("That key");
    std::u32string first = unicode::codePoints(typed.front());
    // typed is not empty here, so front() has a character, judged by its first code point.
    if (unicode::isLetter(first.front())) return refusalFor("Letter keys type text");
    if (unicode::isNumber(first.front())) return refusalFor("Number keys type text");
    // Blanks and control characters would show as nothing between the quotation marks below.
    bool blank = std::any_of(first.begin(), first.end(), [](char32_t c) { return unicode::isWhitespace(c) || isControl(c); });
    if (blank) return refusalFor("That key");
    return refusalFor("That key types “" + typed.front() + "”");
}

ShortcutRecorder::Verdict ShortcutRecorder::judgeModifier(int64_t code, uint64_t flags) {
    // flagsChanged comes for a release as well as a press; the release is ignored.
    if (!modifierKeyIsDown(code, flags)) return Ignore{};
    // Caps Lock counts as down at each change, so it ends here with its own reason.
    if (auto reason = reasonFor(code)) return refusalFor(*reason);
    if (HotkeyChoice::isAllowed(HotkeyChoice::Kind::modifier, code)) return Accept{HotkeyChoice::modifier(code)};
    return Ignore{};
}

}  // namespace quendra
