// Checks 39 to 78 of the auto-add suite: notice cadence, button presses, notice texts, the
// feature's settings, and the "skip" lines of the bar's checks when no bar is given.
#include "Platform/Foundation/Calendar/Calendar.hpp"
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/Learner/AutoAddChecks.hpp"
#include "Sources/Quendra/Learner/AutoAddSelfTestText.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Sounds/WordNotices.hpp"

#include "Platform/Foundation/RawValue.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

namespace quendra::DictionaryAutoAdd {

namespace {

using namespace WordNotices;
using Cadence = NewWordNotices;

// Checks when notices about added words come due, what the buttons change, how the notices read
// and which settings apply when nothing or something odd is saved. The cadence checks carry a
// notice state along: record queues words, dueNotice says what to show at a given time, and shown
// marks it as told before the next step. The button checks then start from the state those steps
// left. Times are offsets from the suite's fixed time, so the day and week limits don't depend on
// when the suite runs.
constexpr auto day = std::chrono::seconds(86400);

// An empty argument is zero seconds, so at({}) is the fixed time itself.
foundation::Date at(std::chrono::seconds after) { return selfTestNow() + after; }
AddedWord word(std::string term, std::string heard = "", foundation::Date when = selfTestNow()) {
    return {std::move(term), std::move(heard), when};
}

// A press that leaves the cadence alone returns no value, which prints as "unchanged" so it can't
// be mistaken for a real choice.
std::string cadenceName(std::optional<Cadence> cadence) {
    return cadence ? std::string(foundation::rawValue(*cadence)) : "unchanged";
}

std::string joinedTitles(const std::vector<Button>& buttons, const std::string& separator) {
    std::vector<std::string> titles;
    for (auto button : buttons) titles.push_back(title(button));
    return unicode::joined(titles, separator);
}

std::vector<std::string> titles(const std::vector<Button>& buttons) {
    std::vector<std::string> out;
    for (auto button : buttons) out.push_back(title(button));
    return out;
}

// Most rows depend on the state left by the row before, so moving or dropping a step changes what
// the later rows see.
void cadenceChecks(int& failures) {
    const auto calendar = foundation::Calendar::current();
    const AddedWord K = word("Kubernetes", "cooper netties"), S = word("Snaplens", "snaplands");
    const AddedWord K0 = word("Kubernetes"), S0 = word("Snaplens"), B0 = word("Brannoch"), G0 = word("Grafana");
    // Asking what is due doesn't change the state, so the same state can be asked about at several
    // times. Only the separate calls to shown move it on.
    auto due = [&](const State& state, Cadence cadence, foundation::Date when, bool busy = false) {
        return noticeDigest(dueNotice(state, cadence, busy, when, calendar));
    };

    State state = record({K}, {}, Cadence::everyTime);
    // The same state and time give a notice in the next check, so being busy is the one thing that
    // holds it back here.
    selfTestCheck("cadence: not while dictating or reading aloud", due(state, Cadence::everyTime, at({}), true), "nothing",
                  failures);
    selfTestCheck("cadence: first word ever", due(state, Cadence::everyTime, at({})), "first Kubernetes", failures);
    // Marks the notice as shown, or the word would still be waiting in the next check. If nothing
    // was due, the state stays as it was and the checks that follow report it.
    if (auto notice = dueNotice(state, Cadence::everyTime, false, at({}), calendar)) state = shown(state, *notice, at({}));
    selfTestCheck("cadence: nothing waiting, nothing shown", due(state, Cadence::everyTime, at(std::chrono::seconds(60))),
                  "nothing", failures);
    // The first two notices are special: the first introduces the feature, the second asks for a
    // cadence. This one comes 120 seconds after the first, so the wait for the next day doesn't
    // apply to it.
    state = record({S}, state, Cadence::everyTime);
    selfTestCheck("cadence: second word, the same day, asks how to tell you",
                  due(state, Cadence::everyTime, at(std::chrono::seconds(120))), "choose Snaplens", failures);
    if (auto notice = dueNotice(state, Cadence::everyTime, false, at(std::chrono::seconds(120)), calendar))
        state = shown(state, *notice, at(std::chrono::seconds(120)));
    // The inner call runs first, so Brannoch is queued before Grafana, the order the batch is
    // expected to name them in.
    state = record({G0}, record({B0}, state, Cadence::everyTime), Cadence::everyTime);
    selfTestCheck("cadence: every time, a third word the same day waits",
                  due(state, Cadence::everyTime, at(std::chrono::seconds(600))), "nothing", failures);
    // The two words held back at 600 seconds are still waiting a day later and come together in
    // one notice.
    selfTestCheck("cadence: every time, the next day the day's words come in one notice",
                  due(state, Cadence::everyTime, at(day)), "batch Brannoch+Grafana", failures);
    if (auto notice = dueNotice(state, Cadence::everyTime, false, at(day), calendar)) state = shown(state, *notice, at(day));
    selfTestCheck("cadence: told words don't come again", std::to_string(state.pending.size()), "0", failures);
    // Kept for the button checks below, with both introductory notices shown and no words waiting.
    const State cadenceState = state;

    State weekly;
    // Two means both introductory notices count as shown, so the weekly rows meet only digests.
    weekly.introShown = 2;
    weekly.lastDigest = selfTestNow();
    // Eight days is past the week, so it is the lack of waiting words, not the time, that stops
    // the digest.
    selfTestCheck("weekly: nothing added that week, no digest", due(weekly, Cadence::weekly, at(8 * day)), "nothing", failures);
    weekly = record({K0, S0, B0}, weekly, Cadence::weekly);
    selfTestCheck("weekly: not before 7 days", due(weekly, Cadence::weekly, at(6 * day)), "nothing", failures);
    // The limit includes the seventh day itself: nothing at 6 days, a digest at exactly 7.
    selfTestCheck("weekly: after 7 days, one digest", due(weekly, Cadence::weekly, at(7 * day)),
                  "digest Kubernetes+Snaplens+Brannoch", failures);
    selfTestCheck("weekly: not while dictating", due(weekly, Cadence::weekly, at(7 * day), true), "nothing", failures);
    // Showing the digest moves the start of the next week to day 7.
    if (auto notice = dueNotice(weekly, Cadence::weekly, false, at(7 * day), calendar)) weekly = shown(weekly, *notice, at(7 * day));
    weekly = record({word("Grafana", "", at(8 * day))}, weekly, Cadence::weekly);
    // Day 13 is 13 days after the first start but only 6 after the last digest, so nothing may
    // come. Had the start not moved, Grafana's digest would be due.
    selfTestCheck("weekly: the next one a week after the last", due(weekly, Cadence::weekly, at(13 * day)), "nothing", failures);
    // Starts from an empty state, so the 2 comes from recording under the weekly cadence, which
    // skips both introductory notices.
    selfTestCheck("weekly chosen before any word: no first-time notices",
                  std::to_string(record({K0}, {}, Cadence::weekly).introShown), "2", failures);
    State settled;
    settled.introShown = 2;
    // Under never, the word isn't queued at all. The second value asks 30 days later, well past
    // the weekly limit, to show that waiting doesn't bring a notice.
    auto never = record({K0}, settled, Cadence::never);
    selfTestCheck("never: nothing waits, nothing shown",
                  valueList({std::to_string(never.pending.size()),
                             dueNotice(never, Cadence::never, false, at(30 * day), calendar) ? "1" : "0"}),
                  "[0, 0]", failures);
    // The dictionary passed in is empty, as after the user removed the word, so the queued word is
    // dropped.
    selfTestCheck("a word removed before its notice isn't announced",
                  std::to_string(dropRemoved(record({K}, {}, Cadence::everyTime), {}).pending.size()), "0", failures);

    // Buttons, pressed on the state the cadence rows left.
    auto weeklyPress = change(Button::weekly, cadenceState, at(day));
    // The press sets the last digest to the moment of the press, though none was shown. The week
    // is counted from there, so a press on day 1 puts the first digest at day 8 at the earliest.
    selfTestCheck("press Once a week: the setting, and the first digest a week on",
                  valueList({boolText(weeklyPress.cadence == Cadence::weekly),
                             boolText(weeklyPress.state.lastDigest == at(day))}),
                  "[true, true]", failures);
    // The result holds an optional value: empty means the press doesn't touch the setting, false
    // means it turns auto-add off. Printing "unchanged" for the empty case keeps the two apart.
    auto approve = change(Button::approveEach, cadenceState, at({}));
    selfTestCheck("press Let me approve each one: auto-add off",
                  approve.autoAdd ? boolText(*approve.autoAdd) : "unchanged", "false", failures);
    selfTestCheck("press Every time / Never",
                  textList({cadenceName(change(Button::everyTime, cadenceState, at({})).cadence),
                            cadenceName(change(Button::never, cadenceState, at({})).cadence)}),
                  "[\"everyTime\", \"never\"]", failures);
    // For these buttons the result is read for its flags, not for a new cadence.
    selfTestCheck("press Undo / See my words / the link",
                  valueList({boolText(change(Button::undo, cadenceState, at({})).undo),
                             boolText(change(Button::seeWords, cadenceState, at({})).openSettings),
                             boolText(change(Button::settingsLink, cadenceState, at({})).openSettings)}),
                  "[true, true, true]", failures);
}

// Builds one notice of each kind and compares its texts word for word, so a change of wording in
// the notices has to be made here too.
void textChecks(int& failures) {
    const AddedWord K = word("Kubernetes", "cooper netties"), S = word("Snaplens", "snaplands");
    const std::vector<AddedWord> digestWords{word("Kubernetes"), word("Snaplens"), word("Brannoch")};
    const auto first = newWordsNotice({Kind::first, {K}});
    const auto choose = newWordsNotice({Kind::choose, {S}});
    const auto digest = newWordsNotice({Kind::digest, digestWords});
    const auto batch = newWordsNotice({Kind::batch, {word("Brannoch"), word("Grafana")}});
    selfTestCheck("screen 1 text", first.status + " | " + first.bodyText(),
                  "Word added | I added Kubernetes to your dictionary, since you corrected \u201Ccooper netties\u201D twice. "
                  "I keep learning as you use Quendra.",
                  failures);
    selfTestCheck("screen 1 buttons", textList(titles(first.buttons)), "[\"See my words\", \"Undo\"]", failures);
    // A missing question or link prints as an empty string, so it shows up as a mismatch in the
    // list.
    selfTestCheck("screen 2 text",
                  textList({choose.bodyText(), choose.ask.value_or(""), choose.link ? title(*choose.link) : ""}),
                  "[\"I added Snaplens to your dictionary.\", \"From now on, how should I tell you about new words?\", "
                  "\"You can change this anytime in Settings > Dictionary\"]",
                  failures);
    // The default button and the inline undo are appended to the button titles, so one comparison
    // covers all three. That is why "Every time" stands in the expected list twice: as the first
    // button and as the default.
    auto chooseButtons = titles(choose.buttons);
    chooseButtons.push_back(choose.defaultButton ? title(*choose.defaultButton) : "");
    chooseButtons.push_back(boolText(choose.inlineUndo));
    selfTestCheck("screen 2 buttons, Every time the default, Undo by the word", textList(chooseButtons),
                  "[\"Every time\", \"Once a week\", \"Never\", \"Let me approve each one\", \"Every time\", \"true\"]",
                  failures);
    selfTestCheck("screen 3 text", digest.status + " | " + digest.bodyText() + " | " + joinedTitles(digest.buttons, ""),
                  "3 words this week | This week I added Kubernetes, Snaplens and Brannoch to your dictionary. | See my words",
                  failures);
    // With two words the body says "them" and leaves out what was heard, unlike the notice for a
    // single first word.
    selfTestCheck("every time, two words in one notice", batch.status + " | " + batch.bodyText(),
                  "2 words added | I added Brannoch and Grafana to your dictionary, since you corrected them twice.",
                  failures);
    // Seven words are more than the notice lists: it names the first 4 and counts the other 7 - 4
    // = 3.
    std::vector<AddedWord> seven;
    for (int i = 1; i <= 7; ++i) seven.push_back(word("W" + std::to_string(i)));
    selfTestCheck("a long list ends with how many more", newWordsNotice({Kind::digest, seven}).bodyText(),
                  "This week I added W1, W2, W3, W4 and 3 more to your dictionary.", failures);
    // Collects the offending texts themselves, not just a count, so a failure shows which text has
    // the dash.
    std::vector<std::string> dashed;
    for (const auto* content : {&first, &choose, &digest, &batch}) {
        std::vector<std::string> texts{content->status, content->bodyText(), content->ask.value_or("")};
        for (auto& t : titles(content->buttons)) texts.push_back(t);
        for (auto& t : texts)
            if (t.find("\u2014") != std::string::npos) dashed.push_back(t);
    }
    selfTestCheck("no em dashes in the notices", textList(dashed), "[]", failures);
}

void settingChecks(int& failures, SettingsIndexLines indexLines) {
    // Without a value the key is never written, which is a different case from a saved false. Each
    // call returns a new store, so no check sees what another saved.
    auto storeWith = [](std::optional<foundation::DefaultsValue> value, const char* key) {
        MemoryStore store;
        if (value) store.set(value, key);
        return store;
    };
    selfTestCheck("setting: Add corrected words automatically, on unless saved off (every build)",
                  boolText(Settings::storedAutoAddWords(storeWith(std::nullopt, "autoAddWords"))), "true", failures);
    selfTestCheck("setting: saved on stays on", boolText(Settings::storedAutoAddWords(storeWith(true, "autoAddWords"))),
                  "true", failures);
    // Held in a variable so the check and the skip line use the same name.
    const std::string search = "setting: Settings search finds Add corrected words automatically (every build)";
    // Without an index to ask, the check prints a skip line and leaves the failure count alone.
    if (indexLines)
        selfTestCheck(search, textList(indexLines("dictionary.autoAdd")), "[\"Add corrected words automatically dictionary\"]",
                      failures);
    else
        SelfTest::print("skip auto-add: " + search + ": the settings search index is not here\n");
    selfTestCheck("setting: saved off stays off", boolText(Settings::storedAutoAddWords(storeWith(false, "autoAddWords"))),
                  "false", failures);
    // Reads the cadence back through Settings and prints its raw value, so the checks compare the
    // same words that are saved.
    auto stored = [&](std::optional<foundation::DefaultsValue> value) {
        return cadenceName(Settings::storedNewWordNotices(storeWith(std::move(value), "newWordNotices")));
    };
    selfTestCheck("setting: Tell me about new words, Every time by default", stored(std::nullopt), "everyTime", failures);
    selfTestCheck("setting: a saved choice is kept", stored("weekly"), "weekly", failures);
    // A saved text that matches no cadence gives the same result as no saved value.
    selfTestCheck("setting: an unknown value is Every time", stored("hourly"), "everyTime", failures);
    selfTestCheck("setting: the menu",
                  textList({newWordNoticesTitle(Cadence::everyTime), newWordNoticesTitle(Cadence::weekly),
                            newWordNoticesTitle(Cadence::never)}),
                  "[\"Every time\", \"Once a week\", \"Never\"]", failures);
}

}  // namespace

// Prints one line for each bar check by name, so the output shows they weren't run. It takes no
// failure count, so skipping can't fail the suite.
void skipBarChecks() {
    for (const char* name : {"bar: recording bar is click-through", "bar: another notice is click-through",
                             "bar: a dictionary notice takes clicks", "bar: dictating over it, click-through again",
                             "bar: hiding it, click-through at once"})
        SelfTest::print(std::string("skip auto-add: ") + name + ": no recording bar to check\n");
}

// Only the settings checks need the index lines, which may be empty.
void noticeChecks(int& failures, SettingsIndexLines indexLines) {
    cadenceChecks(failures);
    textChecks(failures);
    settingChecks(failures, indexLines);
}

}  // namespace quendra::DictionaryAutoAdd
