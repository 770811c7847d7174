#pragma once
// The notices about words added to the dictionary by themselves, and the two one-time tips
// shown in the same place: the remembered state (word-notices.json), which notice is due under
// each cadence, the notices' contents with their texts, the buttons and what a press changes.
// Pure values and functions (the state and its file: WordNoticeState.hpp); the word-notice
// board does the timing and the presenting.
#include "Platform/Foundation/Dates.hpp"
#include "Sources/Quendra/Learning/DictionaryAutoAdd.hpp"
#include "Sources/Quendra/Settings/DictionaryEntry.hpp"
#include "Sources/Quendra/Settings/SoundStyle.hpp"
#include "Sources/Quendra/Sounds/WordNoticeBoard.hpp"
#include "Sources/Quendra/Sounds/WordNoticeState.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace foundation { class Calendar; }

namespace quendra {

std::string newWordNoticesTitle(NewWordNotices cadence);  // "Every time", "Once a week", "Never"

namespace WordNotices {

// The tips' names in `State::tipsShown`.
inline constexpr const char* listeningKeyTipName = "listeningKey";
inline constexpr const char* bluetoothTipName = "bluetoothStart";
// Slow headset starts let pass after the headset tip showed, before it may come again.
inline constexpr int64_t bluetoothSnoozeAfterShowing = 5;

using ListeningSwitch = WordNoticeBoard::ListeningSwitch;

enum class Kind { first, choose, batch, digest };
struct Notice {
    Kind kind;
    std::vector<AddedWord> words;
    bool operator==(const Notice&) const = default;
};

enum class Button {
    seeWords, undo, everyTime, weekly, never, approveEach, settingsLink, gotIt, allShortcuts, keepListening,
    notNow, dontShowAgain
};
std::string title(Button button);

struct Run {
    enum class Style { text, word, dim };
    Style style = Style::text;
    std::string text;
    bool operator==(const Run&) const = default;
};

struct Content {
    std::string status;
    std::vector<Run> body;
    bool inlineUndo = false;
    std::optional<std::string> ask;
    std::vector<Button> buttons;
    std::optional<Button> defaultButton;
    std::optional<Button> link;
    double hold = 8;  // seconds on the bar
    std::string title;
    std::string bodyText() const;
};

struct Change {
    State state;
    std::optional<NewWordNotices> cadence;
    std::optional<bool> autoAdd;
    bool undo = false, openSettings = false, openShortcuts = false, turnOnListening = false;
};

bool holdsWord(const std::vector<AddedWord>& list, const AddedWord& word);
// The state with newly added words waiting (none under never); weekly and never skip the
// introductory notices.
State record(const std::vector<AddedWord>& added, State state, NewWordNotices cadence);
// Only the waiting words still in the dictionary, in order.
State dropRemoved(State state, const std::vector<DictionaryEntry>& dictionary);
std::optional<Notice> dueNotice(const State& state, NewWordNotices cadence, bool busy, foundation::Date now,
                                const foundation::Calendar& calendar);
// The state after `notice` was shown at `now`.
State shown(State state, const Notice& notice, foundation::Date now);
Content newWordsNotice(const Notice& notice);
Content listeningKeyTip(bool on, WordNoticeBoard::ListeningSwitch source);
Content headsetTip(const std::string& name, double seconds);

// Whether the listening-key tip is due: listening switched from Settings or the menu (never by
// its own shortcut, a link or a voice command), nothing under way, and the tip never shown.
bool listeningKeyTipDue(const State& state, ListeningSwitch source, bool busy);
// The state with the listening-key tip recorded as shown.
State listeningKeyTipShown(State state);

struct TipDecision {
    bool due = false;
    State state;  // the state after this start
};
// One microphone start and the headset tip: only a Bluetooth start with listening off that took
// more than 1.0 s counts, and never once the tip was settled; a counting start brings the tip
// when no snooze is left (below 2, and clears it), else lowers the snooze by one.
TipDecision bluetoothTipDue(State state, bool bluetooth, bool listeningOn, double seconds);
Change change(Button button, const State& state, foundation::Date now);

}  // namespace WordNotices
}  // namespace quendra
