// The settings group of the log checker's suite: which settings cards a question gets for a
// snapshot, which questions are about wake word listening, the "Right now" line, and the settings
// line of the log with its read-back.
#include "Sources/Quendra/Help/CardContent.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/Help/GetHelpSelfTest.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"

#include <functional>

namespace quendra::GetHelp::SelfTestGroups {
namespace {

std::string buttonLabel(const std::optional<SettingsFix>& fix) { return fix ? fixButtonTitle(*fix) : "no button"; }

// Lowercased, so the phrase in the snapshots and the one given to settingsTopic have the same
// form.
std::string wakeInForce() { return unicode::lowercased(commandWordDisplay(CommandWord::current())); }

// The healthy snapshot that the others are made from: on its own it must give no settings card for
// the questions asked below. The wake phrase follows the command word in force instead of being a
// literal.
LiveSettings base() {
    LiveSettings live;
    live.powerListening = true;
    live.wakePhrase = wakeInForce();
    live.commandsMustStartWithPower = false;
    live.mic = "AirPods Pro";
    live.accessibility = true;
    live.model = LiveSettings::Model::ready;
    live.playSounds = true;
    return live;
}

// Changes a fresh copy of base(), so a variant differs from the healthy snapshot only in what its
// lambda sets, and a card that appears can be put down to that change.
LiveSettings with(const std::function<void(LiveSettings&)>& change) {
    LiveSettings live = base();
    change(live);
    return live;
}

// Keeps list order, so the checks see both which settings cards appear and which comes first.
// Other kinds of card are dropped: an empty result means no settings card, not no cards at all.
std::vector<std::string> settingsCardIDs(const LiveSettings& live, const std::string& question) {
    std::vector<std::string> ids;
    for (const Card& card : cards(nullptr, question, &live, nullptr, nullptr))
        if (const auto* setting = std::get_if<Cards::Setting>(&card)) ids.push_back(setting->finding.id);
    return ids;
}

std::string firstSettingsCard(const LiveSettings& live, const std::string& question) {
    // The list stays in a local because setting and f below refer into it.
    std::vector<Card> list = cards(nullptr, question, &live, nullptr, nullptr);
    // Only the front card counts. A settings card further down gives "no settings card" too, and
    // the empty test keeps front() from being called on an empty list.
    const auto* setting = list.empty() ? nullptr : std::get_if<Cards::Setting>(&list.front());
    if (!setting) return "no settings card";
    const SettingsFinding& f = setting->finding;
    // One string holds all four parts, with words for the absent ones. A finding with a button but
    // no hint ends in "Choose a Microphone | no hint".
    return f.title + " | " + f.why + " | " + buttonLabel(f.fix) + " | " + f.hint.value_or("no hint");
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

// Builds one snapshot per fault, then checks cards, topics, the summary line and the log line in
// that order. The same failures counter goes into each check and is the return value.
int settingsCardChecks() {
    int failures = 0;
    const LiveSettings fine = base();
    const LiveSettings off = with([](LiveSettings& s) { s.powerListening = false; });
    const LiveSettings axOff = with([](LiveSettings& s) { s.accessibility = false; });
    // Two faults at once, which is what lets the order of the cards be checked.
    const LiveSettings bothOff = with([](LiveSettings& s) { s.powerListening = false; s.accessibility = false; });
    const LiveSettings micMissing = with([](LiveSettings& s) { s.mic = "MacBook Pro Microphone"; s.chosenMicMissing = true; });
    const LiveSettings noMic = with([](LiveSettings& s) { s.mic.reset(); });
    const LiveSettings mustStart = with([](LiveSettings& s) { s.commandsMustStartWithPower = true; });
    // Empty means the setting doesn't exist, which is not the same as off. Neither gives a card,
    // but the log line has to keep them apart.
    const LiveSettings noSuchSetting = with([](LiveSettings& s) { s.commandsMustStartWithPower.reset(); });
    const LiveSettings soundsOff = with([](LiveSettings& s) { s.playSounds = false; });
    const LiveSettings modelFailed = with([](LiveSettings& s) { s.model = LiveSettings::Model::failed; });
    const LiveSettings modelLoading = with([](LiveSettings& s) { s.model = LiveSettings::Model::loading; });

    const std::string typedIt = "I said power and it just typed it";
    const std::string hotkey = "how do I change the hotkey";
    const std::string gibberish = "it types gibberish";
    const std::string cancel = "how do I cancel a dictation";
    const std::string pressKey = "nothing happens when I press the key";
    const std::string cutOff = "my first words get cut off";
    const std::string send = "I said send and it typed send";
    const std::string noSound = "I don't hear a sound when it starts";
    using Ids = std::vector<std::string>;

    // Compares the full wording of the front card, while ids below compares only which settings
    // cards appear and in what order. Use this one when title, reason, button or hint matter.
    auto first = [&](const std::string& name, const LiveSettings& live, const std::string& question, const std::string& want) {
        SelfTest::expectString(name, firstSettingsCard(live, question), want, failures);
    };
    auto ids = [&](const std::string& name, const LiveSettings& live, const std::string& question, const Ids& want) {
        SelfTest::expectString(name, printedList(settingsCardIDs(live, question)), printedList(want), failures);
    };

    first("get help settings: listening off, " + quoted(typedIt) + ": first card", off, typedIt,
          "Wake word listening is off | Quendra only hears \u201CPower\u201D while listening is on. | Turn on wake word listening | "
          "Shortcut: Ctrl+Alt+W");
    ids("get help settings: listening on, " + quoted(typedIt) + ": no settings card", fine, typedIt, {});
    // Compares the whole card list, not just the settings cards: with a healthy snapshot and no
    // log, NoLog must be the only card.
    SelfTest::expectString("get help settings: listening on, nothing else wrong, no log: the log answers as before",
                           printed(cards(nullptr, typedIt, &fine, nullptr, nullptr)), printed(std::vector<Card>{Cards::NoLog{}}),
                           failures);
    // Listening being off matters only to a question about it. Accessibility, two checks down, is
    // reported whatever was asked.
    ids("get help settings: listening off, an unrelated question: no Power card", off, hotkey, {});
    ids("get help settings: Accessibility off, a typing question", axOff, gibberish, {"accessibility-off"});
    ids("get help settings: Accessibility off, shown even when not asked", axOff, cancel, {"accessibility-off"});
    first("get help settings: Accessibility off, its button", axOff, pressKey,
          "Accessibility is off for Quendra | Quendra needs Accessibility access to hear your hotkey and type your text. | "
          "Open Accessibility Settings | Then switch Quendra on in the list.");
    ids("get help settings: Accessibility on, a typing question: no card", fine, gibberish, {});
    // Both cards are due, one because the question is about listening and one because it is shown
    // regardless. The card that answers the question must lead.
    ids("get help settings: listening and Accessibility off: the asked one first", bothOff, typedIt,
        {"power-off", "accessibility-off"});
    first("get help settings: chosen mic missing, a mic question", micMissing, cutOff,
          "Your chosen microphone isn't connected | Quendra is using MacBook Pro Microphone until it's back. | "
          "Choose a Microphone | no hint");
    ids("get help settings: chosen mic present, a mic question: no card", fine, cutOff, {});
    // The question is about cancelling, so this card appears unasked, as the Accessibility one
    // does.
    ids("get help settings: no microphone at all, shown even when not asked", noMic, cancel, {"mic-missing"});
    // This and the next three checks cover the optional setting: on gives a card for a command
    // question, off and absent give none, and on with an unrelated question gives none either.
    ids("get help settings: commands must start with Power on, a command not working", mustStart, send,
        {"commands-need-power"});
    ids("get help settings: commands must start with Power off: no card", fine, send, {});
    ids("get help settings: no such setting (public build): no card", noSuchSetting, send, {});
    ids("get help settings: commands must start with Power on, an unrelated question: no card", mustStart, gibberish, {});
    ids("get help settings: sounds off, " + quoted("no sound"), soundsOff, noSound, {"sounds-off"});
    ids("get help settings: sounds on: no card", fine, noSound, {});
    // A failed model is also reported unasked, since the question here is about cancelling. The
    // loading state below is checked with a typing question.
    first("get help settings: model failed", modelFailed, cancel,
          "The speech model didn't load | Nothing can be typed until it loads. | Try Again | no hint");
    ids("get help settings: model loading", modelLoading, gibberish, {"model-not-ready"});
    ids("get help settings: model ready: no card", fine, cancel, {});

    // The topic comes from the wording and the wake phrase alone, with no snapshot. "the wake word
    // doesn't seem to be listening" never says the phrase and still has to count.
    for (const char* question : {"I said power and it just typed it", "I said power and it typed it",
                                 "I said power and it wasn't detected", "the wake word doesn't seem to be listening",
                                 "power isn't working", "it doesn't hear me say power"})
        SelfTest::expectBool("get help topic: " + quoted(question) + " is about Power",
                             settingsTopic(question, wakeInForce()).count(Topic::power) > 0, true, failures);
    // Naming the wake word isn't enough: the last question names it but asks how to turn it off,
    // so it must not bring up the listening card.
    for (const char* question : {"my first words get cut off", "it types gibberish", "how do I change the hotkey",
                                 "how do I turn off the wake word"})
        SelfTest::expectBool("get help topic: " + quoted(question) + " isn't about Power",
                             settingsTopic(question, wakeInForce()).count(Topic::power) > 0, false, failures);
    // The phrase is passed as "Oberon" and the question says "oberon", so the match has to ignore
    // case.
    SelfTest::expectBool("get help topic: a custom wake phrase counts as Power",
                         settingsTopic("I said oberon and it typed it", "Oberon").count(Topic::power) > 0, true, failures);

    // The summary covers listening, microphone and Accessibility only; the model and the sounds
    // appear just in the log line.
    SelfTest::expectString("get help: the Right now line", off.summaryLine(),
                           "Wake word listening: off \u00B7 Mic: AirPods Pro \u00B7 Accessibility: on", failures);
    SelfTest::expectString("get help: the Right now line, chosen mic missing", micMissing.summaryLine(),
                           "Wake word listening: on \u00B7 Mic: MacBook Pro Microphone (chosen one missing) \u00B7 Accessibility: on",
                           failures);
    // Serves as expected output in the next check and as parser input in the two after it, so
    // writer and parser are held to the same text.
    const std::string offLine = "settings: wake word listening=off, commands must start with Power=off, mic=AirPods Pro (present), "
                                "accessibility=on, model=ready, sounds=on";
    SelfTest::expectString("get help: the settings log line", off.logLine(), offLine, failures);
    // The line carries no wake phrase, yet the parsed snapshot must still compare equal to off,
    // which has one.
    SelfTest::expectBool("get help: the settings log line reads back", LiveSettings::parseLogLine(offLine) == off, true, failures);
    // Lines in the log start with a timestamp, so the parser has to find the settings text behind
    // it.
    SelfTest::expectBool("get help: the settings log line reads back from the log",
                         LiveSettings::parseLogLine("[2026-10-31T09:00:00Z] " + offLine) == off, true, failures);
    // Writes each snapshot out and reads it back, so no state may be lost on the way. The set
    // includes pairs that are easily confused, such as a missing chosen mic and no mic at all.
    for (const LiveSettings* live : {&micMissing, &noMic, &modelFailed, &modelLoading, &soundsOff, &noSuchSetting, &bothOff})
        SelfTest::expectBool("get help: the settings log line reads back: " + live->logLine(),
                             LiveSettings::parseLogLine(live->logLine()) == *live, true, failures);
    // The mic value itself contains a comma here, so a parser that split the line at every comma
    // would cut it in two.
    SelfTest::expectString("get help: the settings log line, chosen mic missing", micMissing.logLine(),
                           "settings: wake word listening=on, commands must start with Power=off, mic=chosen one missing, using "
                           "MacBook Pro Microphone, accessibility=on, model=ready, sounds=on",
                           failures);
    // The "settings:" prefix isn't enough. A line that doesn't fit must come back empty, not as a
    // snapshot filled with defaults.
    SelfTest::expectBool("get help: not a settings line", !LiveSettings::parseLogLine("settings: power listening=maybe"), true,
                         failures);
    return failures;
}

}  // namespace quendra::GetHelp::SelfTestGroups
