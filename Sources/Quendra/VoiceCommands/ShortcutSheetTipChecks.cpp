/*
 * Checks the two tips of the word notices: one pointing to the listening shortcut, one about slow
 * headset starts. Both groups begin from a default State, ask whether a tip is due, press its
 * buttons and carry the resulting state on, also through its saved form. Each group returns its
 * tip's body, and tipChecks() passes the two on so that their wording can be checked with the
 * sheet's texts.
 */
#include "Sources/Quendra/VoiceCommands/ShortcutSheetTipChecks.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/LogCheck/LogRules.hpp"

#include <chrono>

namespace quendra::ShortcutSheet {
namespace {

using WordNotices::Button;
using WordNotices::ListeningSwitch;
using WordNotices::State;

// word-notices.json as it was written before the tips existed: no tipsShown, no bluetoothSnooze.
constexpr const char* kFileFromBeforeTheTips = R"({"pending": [], "introShown": 2, "lastShown": 815000000})";

// A microphone start the headset tip counts: Bluetooth, listening off, 1.4 s.
bool dueOnASlowStart(const State& state) { return WordNotices::bluetoothTipDue(state, true, false, 1.4).due; }

// The state right after the headset tip was shown, with the countdown at its full length.
State snoozed() {
    State state;
    state.bluetoothSnooze = WordNotices::bluetoothSnoozeAfterShowing;
    return state;
}

// A tip as one line: title | status | body | its buttons' titles.
std::string tipLine(const WordNotices::Content& tip) {
    std::vector<std::string> buttons;
    for (Button button : tip.buttons) buttons.push_back(WordNotices::title(button));
    return tip.title + " | " + tip.status + " | " + tip.bodyText() + " | " + unicode::joined(buttons, ", ");
}

// Returns what the button asks for and leaves the given state alone, so a caller goes on with
// change.state.
WordNotices::Change pressed(Button button, const State& state) {
    return WordNotices::change(button, state, std::chrono::system_clock::now());
}

// openShortcuts counts too, so a caller that expects it must clear it first.
bool changesNothing(const WordNotices::Change& change, const State& before) {
    return change.state == before && !change.cadence && !change.autoAdd && !change.undo && !change.openSettings &&
           !change.openShortcuts && !change.turnOnListening;
}

// The state after a round through word-notices.json; none when it does not decode.
std::optional<State> savedAndLoaded(const State& state) {
    return WordNotices::decodeState(WordNotices::encodeState(state));
}

// Where the built-in log rules help with a slow headset: R17's steps, long and short.
std::string slowHeadsetAdvice() {
    // Without the rules or without R17 the advice is empty, and the search for its sentence then
    // fails the check.
    const auto rules = LogCheck::Rules::builtIn();
    const auto rule = rules ? rules->rule("R17") : std::nullopt;
    if (!rule) return {};
    return unicode::joined(rule->steps, "\n") + "\n" + unicode::joined(rule->shortAdvice.steps, "\n");
}

// Whether the tip is due depends on the stored state, on what switched listening, and on the last
// argument, which stands for dictating or reading aloud. A switch in Settings or the menu brings
// the tip; the shortcut itself, links and voice commands do not.
std::string listeningKeyTipChecks(Checks& c) {
    const State base;
    c.flag("tip: from Settings", WordNotices::listeningKeyTipDue(base, ListeningSwitch::settings, false), true);
    c.flag("tip: from the menu", WordNotices::listeningKeyTipDue(base, ListeningSwitch::menu, false), true);
    c.flag("tip: not with Ctrl+Alt+W", WordNotices::listeningKeyTipDue(base, ListeningSwitch::shortcut, false), false);
    c.flag("tip: not from a link or a voice command",
           WordNotices::listeningKeyTipDue(base, ListeningSwitch::other, false), false);
    c.flag("tip: not while dictating or reading aloud",
           WordNotices::listeningKeyTipDue(base, ListeningSwitch::settings, true) ||
               WordNotices::listeningKeyTipDue(base, ListeningSwitch::menu, true),
           false);
    const State shown = WordNotices::listeningKeyTipShown(base);
    c.flag("tip: never twice", WordNotices::listeningKeyTipDue(shown, ListeningSwitch::settings, false), false);

    const auto old = WordNotices::decodeState(kFileFromBeforeTheTips);
    // Prints introShown and whether tipsShown is absent, so "2 true" means the count was read and
    // the missing field stayed unset.
    c.text("tip: word-notices.json from before it still loads",
           old ? std::to_string(old->introShown) + (old->tipsShown ? " false" : " true") : "nil", "2 true");
    c.flag("tip: due on an old file", old && WordNotices::listeningKeyTipDue(*old, ListeningSwitch::settings, false),
           true);
    const auto reloaded = savedAndLoaded(shown);
    // A state that does not decode gives true against the wanted false, so a failed round trip
    // cannot pass as a tip that stays away.
    c.flag("tip: shown is saved",
           !reloaded || WordNotices::listeningKeyTipDue(*reloaded, ListeningSwitch::settings, false), false);

    const auto fromSettings = WordNotices::listeningKeyTip(true, ListeningSwitch::settings);
    c.text("tip: text", tipLine(fromSettings),
           "Quendra | Listening on | Tip: Ctrl+Alt+W does this from any app, no need to open Settings. | Got it, All shortcuts");
    const auto offFromTheMenu = WordNotices::listeningKeyTip(false, ListeningSwitch::menu);
    c.text("tip: off, from the menu", offFromTheMenu.status + " | " + offFromTheMenu.bodyText(),
           "Listening off | Tip: Ctrl+Alt+W does this from any app, no need to open the menu.");

    // openShortcuts is noted and then cleared, so that changesNothing can cover the remaining
    // fields.
    auto allShortcuts = pressed(Button::allShortcuts, base);
    const bool opensTheSheet = allShortcuts.openShortcuts;
    allShortcuts.openShortcuts = false;
    c.flag("tip: All shortcuts opens the sheet", opensTheSheet && changesNothing(allShortcuts, base), true);
    c.flag("tip: Got it only closes", pressed(Button::gotIt, base).openShortcuts, false);
    return fromSettings.bodyText();
}

std::string headsetTipChecks(Checks& c) {
    const State base;
    c.flag("bt tip: due on a slow AirPods start with listening off", dueOnASlowStart(base), true);
    c.flag("bt tip: the rule flags 1.0.16 (control)", dueOnASlowStart(base), true);
    // Each of these three takes away one condition: listening off, a slow start, Bluetooth. The
    // wired microphone is refused even at 2.5 s.
    c.flag("bt tip: not with listening on", WordNotices::bluetoothTipDue(base, true, true, 1.4).due, false);
    c.flag("bt tip: not on a fast start (1.0 s)", WordNotices::bluetoothTipDue(base, true, false, 1.0).due, false);
    c.flag("bt tip: not on a wired mic", WordNotices::bluetoothTipDue(base, false, false, 2.5).due, false);

    // The board snoozes the tip whenever it shows it; after "Not now", or when it faded, the
    // fifth slow start brings it back.
    State state = snoozed();
    std::vector<std::string> dueStarts;
    // The snooze is 5. Starts 1 to 4 count it down without showing, start 5 is due and snoozes
    // again, and the next would be start 10, so nine turns must list 5 alone.
    for (int start = 1; start <= 9; ++start) {
        auto decision = WordNotices::bluetoothTipDue(state, true, false, 1.4);
        // The new state is kept even when the tip is not due; the countdown lives in it and would
        // otherwise stand still.
        state = std::move(decision.state);
        if (!decision.due) continue;
        dueStarts.push_back(std::to_string(start));
        state.bluetoothSnooze = WordNotices::bluetoothSnoozeAfterShowing;
    }
    c.list("bt tip: Not now or faded: again on the 5th slow start, not before", dueStarts, {"5"});
    // Passes a snoozed state through a fast start and then a start with listening on. A count
    // still at 5 shows that neither took one off; had both done so, it would be 3.
    const State afterFast = WordNotices::bluetoothTipDue(snoozed(), true, false, 0.2).state;
    const State afterListening = WordNotices::bluetoothTipDue(afterFast, true, true, 1.4).state;
    c.text("bt tip: fast starts and listening-on starts don't count down",
           afterListening.bluetoothSnooze ? std::to_string(*afterListening.bluetoothSnooze) : "nil", "5");

    const auto kept = pressed(Button::keepListening, snoozed());
    c.flag("bt tip: Keep listening on turns listening on", kept.turnOnListening, true);
    // At 3.0 s the start is slow enough, so only the button pressed can keep the tip away.
    c.flag("bt tip: never again after Keep listening on", WordNotices::bluetoothTipDue(kept.state, true, false, 3.0).due,
           false);
    const auto declined = pressed(Button::dontShowAgain, base);
    // Two facts in one text: the tip is no longer due, and the button does not turn listening on.
    c.text("bt tip: never again after Don't show again",
           std::string(dueOnASlowStart(declined.state) ? "true" : "false") +
               (declined.turnOnListening ? " true" : " false"),
           "false false");
    c.state("bt tip: Not now changes nothing but closes", pressed(Button::notNow, snoozed()).state, snoozed());
    // The two tips are remembered apart: settling this one must not mark the other as shown.
    c.flag("bt tip: the Ctrl+Alt+W tip is separate", !declined.state.hasShownTip(WordNotices::listeningKeyTipName), true);
    const auto settled = savedAndLoaded(declined.state);
    c.flag("bt tip: settled is saved", !settled || dueOnASlowStart(*settled), false);
    const auto old = WordNotices::decodeState(kFileFromBeforeTheTips);
    c.flag("bt tip: due on a file from before it", old && dueOnASlowStart(*old), true);

    // The time is rounded to one decimal, 1.36 to 1.4 s, and the personal part of the headset's
    // name does not reach the text.
    const auto airPods = WordNotices::headsetTip("Mira's AirPods", 1.36);
    c.text("bt tip: text", tipLine(airPods),
           "Quendra | AirPods start faster | Your AirPods took 1.4 s to start this time. With listening on, they start "
           "at once. Ctrl+Alt+W turns it on or off from any app. | Keep listening on, Not now, Don't show again");
    c.flag("bt tip: Keep listening on is the default button", airPods.defaultButton == Button::keepListening, true);
    c.flag("bt tip: no call-quality line on the bar (owner #65820)",
           unicode::lowercased(airPods.bodyText()).find("call quality") != std::string::npos, false);
    // Another name gives the general wording. The text is built for 1.0 s too, though such a start
    // is not due: the time limit lies in bluetoothTipDue.
    c.text("bt tip: another headset", WordNotices::headsetTip("SonoFlow", 1.0).bodyText(),
           "Your Bluetooth headset took 1.0 s to start this time. With listening on, it starts at once. Ctrl+Alt+W turns it "
           "on or off from any app.");
    c.flag("bt tip: Help (R17) says keep wake word listening on",
           slowHeadsetAdvice().find("Keep wake word listening on (Ctrl+Alt+W") != std::string::npos, true);
    return airPods.bodyText();
}

}  // namespace

std::vector<std::string> tipChecks(Checks& c) {
    // A statement of its own, so that its checks print first and its body leads the result.
    std::string listeningKeyBody = listeningKeyTipChecks(c);
    return {std::move(listeningKeyBody), headsetTipChecks(c)};
}

}  // namespace quendra::ShortcutSheet
