/*
 * Decides when newly added words and the two tips are announced, writes their texts and turns a
 * pressed button into a new state and requests. The functions take a state and hand back a new
 * one, with the time and busyness passed in, so the caller must keep each result. Words enter
 * through record, dropRemoved prunes them, dueNotice picks a notice and newWordsNotice words it;
 * shown must then take them off the pending list, or they stay due. The tips rest on two marks in
 * the state: the names of settled tips and the headset snooze.
 */
#include "Sources/Quendra/Sounds/WordNotices.hpp"

#include "Platform/AppKit/Events.hpp"
#include "Platform/Foundation/Calendar/Calendar.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Commands/ShortcutSheet.hpp"
#include "Sources/Quendra/Settings/GlobalKeys.hpp"

#include <algorithm>
#include <chrono>

namespace quendra {

std::string newWordNoticesTitle(NewWordNotices cadence) {
    switch (cadence) {
        case NewWordNotices::everyTime: return "Every time";
        case NewWordNotices::weekly: return "Once a week";
        case NewWordNotices::never: return "Never";
    }
    return {};
}

namespace WordNotices {

namespace {

// Seven times 86400 seconds of elapsed time; dueNotice compares it without the calendar.
constexpr auto week = std::chrono::seconds(604800);
const std::string dictionaryTitle = "Dictionary";
const std::string productName = "Quendra";

std::string listeningShortcut() { return GlobalKeys::text(GlobalKeys::toggleListening); }

Run text(std::string value) { return {Run::Style::text, std::move(value)}; }
Run word(std::string value) { return {Run::Style::word, std::move(value)}; }

// "w1, w2 and w3"; more than five words name four and "n more".
std::vector<Run> wordList(const std::vector<AddedWord>& words) {
    std::vector<Run> items;
    // Five words are all named, and six become four names and "2 more", so the text never says "1
    // more".
    const size_t named = words.size() > 5 ? 4 : words.size();
    for (size_t i = 0; i < named; ++i) items.push_back(word(words[i].term));
    if (words.size() > 5) items.push_back(text(std::to_string(words.size() - 4) + " more"));
    std::vector<Run> runs;
    for (size_t i = 0; i < items.size(); ++i) {
        // The "n more" item counts as the last one, giving "a, b, c, d and 2 more"; two items are
        // joined by " and " alone.
        if (i > 0) runs.push_back(text(i + 1 == items.size() ? " and " : ", "));
        runs.push_back(items[i]);
    }
    return runs;
}

// A single word quotes what was heard in its place, unless that is empty and the quotes would hold
// nothing. The empty list is tested before front() is read.
std::string reason(const std::vector<AddedWord>& words) {
    if (words.size() > 1) return "since you corrected them twice.";
    if (words.empty() || words.front().heard.empty()) return "since you corrected it twice.";
    return "since you corrected \u201C" + words.front().heard + "\u201D twice.";
}

std::vector<Run> sentence(std::string opening, const std::vector<AddedWord>& words, std::string closing) {
    std::vector<Run> runs{text(std::move(opening))};
    for (auto& run : wordList(words)) runs.push_back(std::move(run));
    runs.push_back(text(std::move(closing)));
    return runs;
}

// A missing list is taken as empty, and a name already there is not added again, so recording a
// tip twice changes nothing.
void recordTip(State& state, const std::string& tip) {
    auto tips = state.tipsShown.value_or(std::vector<std::string>{});
    if (std::find(tips.begin(), tips.end(), tip) == tips.end()) tips.push_back(tip);
    state.tipsShown = std::move(tips);
}

// The recorded name is enough to stop the tip in bluetoothTipDue, so the countdown has no more use
// and goes.
void settleHeadsetTip(State& state) {
    state.bluetoothSnooze.reset();
    recordTip(state, bluetoothTipName);
}

}  // namespace

bool State::hasShownTip(const std::string& tip) const {
    return tipsShown && std::find(tipsShown->begin(), tipsShown->end(), tip) != tipsShown->end();
}

std::string title(Button button) {
    switch (button) {
        case Button::seeWords: return "See my words";
        case Button::undo: return "Undo";
        case Button::everyTime: return "Every time";
        case Button::weekly: return "Once a week";
        case Button::never: return "Never";
        case Button::approveEach: return "Let me approve each one";
        case Button::settingsLink: return "You can change this anytime in Settings > Dictionary";
        case Button::gotIt: return "Got it";
        case Button::allShortcuts: return "All shortcuts";
        case Button::keepListening: return "Keep listening on";
        case Button::notNow: return "Not now";
        case Button::dontShowAgain: return "Don't show again";
    }
    return {};
}

// Runs are joined with nothing between them, so the spaces around words must be part of the text
// runs.
std::string Content::bodyText() const {
    std::string out;
    for (const auto& run : body) out += run.text;
    return out;
}

// Both the term and what was heard must match, ignoring case. One term corrected from two
// different hearings therefore counts as two words.
bool holdsWord(const std::vector<AddedWord>& list, const AddedWord& word) {
    return std::any_of(list.begin(), list.end(), [&](const AddedWord& held) {
        return unicode::equalIgnoringCase(held.term, word.term) && unicode::equalIgnoringCase(held.heard, word.heard);
    });
}

State record(const std::vector<AddedWord>& added, State state, NewWordNotices cadence) {
    // Another cadence than everyTime means the question of the choose notice is settled. Raising
    // the count to 2 keeps both introductory notices away if the user later goes back to
    // everyTime.
    if (cadence != NewWordNotices::everyTime) state.introShown = std::max<int64_t>(state.introShown, 2);
    // Words added under never are not queued, so a later change of cadence does not announce them;
    // those already pending stay.
    if (cadence == NewWordNotices::never) return state;
    // Each word is compared with the list as it grows, which also catches a duplicate within the
    // added words.
    for (const auto& word : added)
        if (!holdsWord(state.pending, word)) state.pending.push_back(word);
    return state;
}

State dropRemoved(State state, const std::vector<DictionaryEntry>& dictionary) {
    std::erase_if(state.pending,
                  [&](const AddedWord& word) { return !DictionaryAutoAdd::isStillInDictionary(word, dictionary); });
    return state;
}

// The state is only read here, so a notice stays due on later calls until shown has been applied.
std::optional<Notice> dueNotice(const State& state, NewWordNotices cadence, bool busy, foundation::Date now,
                                const foundation::Calendar& calendar) {
    if (busy || state.pending.empty() || cadence == NewWordNotices::never) return std::nullopt;
    if (cadence == NewWordNotices::weekly) {
        // The maximum is just a starting point for the search: pending is not empty here, so
        // without an earlier digest the week runs from the oldest waiting word. If that was added
        // on day 1, the digest is due on day 8.
        foundation::Date start = state.lastDigest.value_or(foundation::Date::max());
        if (!state.lastDigest)
            for (const auto& word : state.pending) start = std::min(start, word.at);
        if (now - start >= week) return Notice{Kind::digest, state.pending};
        return std::nullopt;
    }
    // The two introductory notices come before the once-a-day test, so both can appear on the same
    // day.
    if (state.introShown == 0) return Notice{Kind::first, state.pending};
    if (state.introShown == 1) return Notice{Kind::choose, state.pending};
    // This goes by calendar day, not by 24 hours: after a notice at 23:50 the next may come at
    // 00:10. The time is set by notices of every kind, so a choose notice also holds back a batch
    // for the rest of its day.
    if (state.lastShown && calendar.isDateInSameDay(*state.lastShown, now)) return std::nullopt;
    return Notice{Kind::batch, state.pending};
}

State shown(State state, const Notice& notice, foundation::Date now) {
    // Removes just the words this notice held; one recorded after the notice was built stays
    // pending for the next.
    std::erase_if(state.pending, [&](const AddedWord& word) { return holdsWord(notice.words, word); });
    state.lastShown = now;
    // The first notice takes the count from 0 to 1 and the choose notice from 1 to 2, after which
    // dueNotice moves on to batches.
    if (notice.kind == Kind::first || notice.kind == Kind::choose) state.introShown += 1;
    if (notice.kind == Kind::digest) state.lastDigest = now;
    return state;
}

Content newWordsNotice(const Notice& notice) {
    const auto& words = notice.words;
    const std::string count = std::to_string(words.size());
    Content content;
    content.title = dictionaryTitle;
    switch (notice.kind) {
        case Kind::first:
            content.status = "Word added";
            // The space at the end separates this sentence from the dim one, which follows as a
            // run of its own.
            content.body = sentence("I added ", words, " to your dictionary, " + reason(words) + " ");
            content.body.push_back({Run::Style::dim, "I keep learning as you use " + productName + "."});
            content.buttons = {Button::seeWords, Button::undo};
            break;
        case Kind::choose:
            content.status = "Word added";
            content.body = sentence("I added ", words, " to your dictionary.");
            content.ask = "From now on, how should I tell you about new words?";
            content.buttons = {Button::everyTime, Button::weekly, Button::never, Button::approveEach};
            content.defaultButton = Button::everyTime;
            content.link = Button::settingsLink;
            // The four buttons all answer the question, so undo is offered through this flag
            // instead.
            content.inlineUndo = true;
            content.hold = 15;
            break;
        case Kind::batch:
            content.status = words.size() == 1 ? "Word added" : count + " words added";
            content.body = sentence("I added ", words, " to your dictionary, " + reason(words));
            content.buttons = {Button::seeWords, Button::undo};
            break;
        case Kind::digest:
            content.status = words.size() == 1 ? "1 word this week" : count + " words this week";
            content.body = sentence("This week I added ", words, " to your dictionary.");
            content.buttons = {Button::seeWords};
            break;
    }
    return content;
}

Content listeningKeyTip(bool on, WordNoticeBoard::ListeningSwitch source) {
    Content content;
    content.title = productName;
    content.status = on ? "Listening on" : "Listening off";
    // Any source but the menu gets the Settings wording; listeningKeyTipDue accepts just these
    // two.
    const bool fromMenu = source == WordNoticeBoard::ListeningSwitch::menu;
    content.body = {text("Tip: "), word(listeningShortcut()),
                    text(std::string(" does this from any app, no need to open ") + (fromMenu ? "the menu" : "Settings") + ".")};
    content.buttons = {Button::gotIt, Button::allShortcuts};
    return content;
}

Content headsetTip(const std::string& name, double seconds) {
    // Lower-casing lets any spelling of the name match. The name selects the wording, plural or
    // singular, and does not appear in the text.
    const bool airPods = unicode::lowercased(name).find("airpods") != std::string::npos;
    const std::string figure = foundation::fixedDecimal(seconds, 1);
    Content content;
    content.title = productName;
    content.status = airPods ? "AirPods start faster" : "Headsets start faster";
    content.body = {text(std::string("Your ") + (airPods ? "AirPods" : "Bluetooth headset") + " took " + figure +
                         " s to start this time. With listening on, " + (airPods ? "they start" : "it starts") +
                         " at once. "),
                    word(listeningShortcut()), text(" turns it on or off from any app.")};
    content.buttons = {Button::keepListening, Button::notNow, Button::dontShowAgain};
    content.defaultButton = Button::keepListening;
    content.hold = 10;
    return content;
}

bool listeningKeyTipDue(const State& state, ListeningSwitch source, bool busy) {
    const bool fromAView = source == ListeningSwitch::settings || source == ListeningSwitch::menu;
    return fromAView && !busy && !state.hasShownTip(listeningKeyTipName);
}

State listeningKeyTipShown(State state) {
    recordTip(state, listeningKeyTipName);
    return state;
}

// The returned state must be kept even when the tip is not due, since the countdown moves on in
// it.
TipDecision bluetoothTipDue(State state, bool bluetooth, bool listeningOn, double seconds) {
    // Written as a negated comparison so that a duration that is not a number is refused too; such
    // a start leaves the snooze alone.
    if (!bluetooth || listeningOn || !(seconds > 1.0) || state.hasShownTip(bluetoothTipName)) return {false, state};
    // With a snooze of 5, four slow starts lower it to 1 and the fifth is due. The snooze is
    // cleared then, so whoever shows the tip must set it again to space out the next one.
    if (!state.bluetoothSnooze || *state.bluetoothSnooze < 2) {
        state.bluetoothSnooze.reset();
        return {true, std::move(state)};
    }
    *state.bluetoothSnooze -= 1;
    return {false, std::move(state)};
}

Change change(Button button, const State& state, foundation::Date now) {
    // Starts from the unchanged state with nothing asked for; each case adds what its button
    // means, for the caller to carry out.
    Change result{state, std::nullopt, std::nullopt};
    switch (button) {
        case Button::seeWords:
        case Button::settingsLink: result.openSettings = true; break;
        case Button::undo: result.undo = true; break;
        case Button::everyTime: result.cadence = NewWordNotices::everyTime; break;
        case Button::weekly:
            result.cadence = NewWordNotices::weekly;
            // The week starts at the choice. Otherwise it would run from an older digest or the
            // oldest pending word, and a digest could follow at once.
            result.state.lastDigest = now;
            break;
        case Button::never:
            result.cadence = NewWordNotices::never;
            // Empties the waiting list, so that these words are not announced if the cadence is
            // changed back later.
            result.state.pending.clear();
            break;
        case Button::approveEach: result.autoAdd = false; break;
        case Button::gotIt:
        // The state stays as it is, so a snoozed headset tip can come back.
        case Button::notNow: break;
        case Button::allShortcuts: result.openShortcuts = true; break;
        case Button::keepListening:
            result.turnOnListening = true;
            // Having listening on holds the tip back just while it lasts; settling it keeps the
            // tip away after listening is turned off again.
            settleHeadsetTip(result.state);
            break;
        case Button::dontShowAgain: settleHeadsetTip(result.state); break;
    }
    return result;
}

}  // namespace WordNotices
}  // namespace quendra
