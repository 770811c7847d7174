/*
 * Turns the application's state into a snapshot, the snapshot into a log line, and such a line
 * back into a snapshot. `logLine` and `settingsLinePattern` are two halves of one format: a change
 * of wording or order in one needs the same change in the other, and new groups shift the numbers
 * `parseLogLine` uses. The wake phrase is not part of the line.
 */
#include "Sources/Quendra/Help/LiveSettings.hpp"

#include "Platform/NaturalLanguage/Regex.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Capture/MicRouter.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"

#include <algorithm>

namespace quendra {
namespace {

const char* onOff(bool on) { return on ? "on" : "off"; }

// Besides the control ranges this takes U+2028 and U+2029, the line and paragraph separators,
// which lie outside them but also break lines.
bool isControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// A device name as one line: every control character (line breaks included) becomes a blank.
std::string oneLine(std::string_view name) {
    // Works on code points, not bytes: UTF-8 continuation bytes fall in 0x80 to 0x9F too, so a
    // byte-wise test would damage letters such as "À" (C3 80). Each control character becomes its
    // own blank, so "\r\n" gives two.
    std::u32string points = unicode::codePoints(name);
    for (char32_t& c : points)
        if (isControl(c)) c = U' ';
    return unicode::utf8(points);
}

LiveSettings::Model liveModel(const ModelStatus& status) {
    switch (status.kind) {
    case ModelStatus::Kind::ready: return LiveSettings::Model::ready;
    case ModelStatus::Kind::failed: return LiveSettings::Model::failed;
    case ModelStatus::Kind::loading: break;
    }
    return LiveSettings::Model::loading;
}

// Groups: 1 listening, 2 the optional Power clause, 3 the microphone used in place of a missing
// one, 4 a present microphone, 5 the word none, 6 accessibility, 7 model, 8 sounds. The lazy names
// grow until the rest of the line fits, so a name may hold commas. The pattern is compiled on
// first use and kept.
const naturallanguage::Regex& settingsLinePattern() {
    static const naturallanguage::Regex pattern = *naturallanguage::Regex::compile(
        "^(?:\\[[^\\]]*\\] )?settings: (?:wake word|power) listening=(on|off)(?:, commands must start with Power=(on|off))?, "
        "mic=(?:chosen one missing, using (.+?)|(.+?) \\(present\\)|(none)), accessibility=(on|off), "
        "model=(ready|loading|failed), sounds=(on|off)$");
    return pattern;
}

}  // namespace

std::string rawValue(LiveSettings::Model model) {
    switch (model) {
    case LiveSettings::Model::ready: return "ready";
    case LiveSettings::Model::loading: return "loading";
    case LiveSettings::Model::failed: return "failed";
    }
    return "loading";
}

// Compares against `rawValue` itself, so the words written and the words read cannot drift apart;
// the match is exact, and "Ready" gives nothing.
std::optional<LiveSettings::Model> liveModelFromRawValue(std::string_view text) {
    for (auto model : {LiveSettings::Model::ready, LiveSettings::Model::loading, LiveSettings::Model::failed})
        if (rawValue(model) == text) return model;
    return std::nullopt;
}

// An empty choice is first replaced by the default's UID, then looked up like any other. With no
// inputs connected, `none_of` is true, so a named choice counts as missing.
bool LiveSettings::choiceMissing(const std::string& choice, const std::optional<std::string>& defaultUID,
                                 const std::vector<MicInput>& inputs) {
    if (choice == "auto") return false;
    std::string wanted = choice;
    if (wanted.empty()) {
        if (!defaultUID) return false;
        wanted = *defaultUID;
    }
    return std::none_of(inputs.begin(), inputs.end(), [&](const MicInput& input) { return input.uid == wanted; });
}

LiveSettings LiveSettings::current(const Settings& settings, const MicRouter* router, bool accessibilityTrusted) {
    LiveSettings live;
    live.powerListening = settings.listenTest;
    live.wakePhrase = settings.wakePhrase;
    // A router without a dictation input leaves `mic` unset, which is written as "none".
    if (router && router->dictation()) live.mic = router->dictation()->name;
    // Without the router nothing is known about the inputs, so no choice counts as missing.
    live.chosenMicMissing = router && choiceMissing(settings.microphoneUID, router->defaultUID(), router->inputs());
    live.accessibility = accessibilityTrusted;
    live.model = liveModel(settings.modelStatus);
    live.playSounds = settings.playSounds;
    return live;
}

std::string LiveSettings::logLine() const {
    // Logs before the wake word had its name said "power listening"; the reader takes both.
    std::string line = std::string("settings: wake word listening=") + onOff(powerListening);
    if (commandsMustStartWithPower) line += std::string(", commands must start with Power=") + onOff(*commandsMustStartWithPower);
    line += ", mic=";
    // Tested before `mic`, because a missing choice can still come with a microphone in use as its
    // replacement; testing `mic` first would report that one as "(present)".
    if (chosenMicMissing) line += "chosen one missing, using " + (mic ? oneLine(*mic) : std::string("none"));
    else if (mic) line += oneLine(*mic) + " (present)";
    else line += "none";
    line += std::string(", accessibility=") + onOff(accessibility);
    line += ", model=" + rawValue(model);
    line += std::string(", sounds=") + onOff(playSounds);
    return line;
}

std::string LiveSettings::summaryLine() const {
    return std::string("Wake word listening: ") + onOff(powerListening) + " \u00B7 Mic: " + mic.value_or("none") +
           (chosenMicMissing ? " (chosen one missing)" : "") + " \u00B7 Accessibility: " + onOff(accessibility);
}

std::optional<LiveSettings> LiveSettings::parseLogLine(std::string_view line) {
    auto match = settingsLinePattern().firstMatch(line);
    if (!match) return std::nullopt;
    // Group n is stored at n - 1, and a group in an untaken branch has no value: for "mic=none"
    // groups 3 and 4 are both unset, so `mic` stays empty.
    auto took = [&](size_t index) { return match->groups.size() >= index && match->groups[index - 1].has_value(); };
    auto group = [&](size_t index) { return std::string(match->group(line, index)); };
    LiveSettings live;
    live.powerListening = group(1) == "on";
    // Without the clause the field stays unset, which is not the same as "off" when snapshots are
    // compared.
    if (took(2)) live.commandsMustStartWithPower = group(2) == "on";
    live.chosenMicMissing = took(3);
    if (took(3)) live.mic = group(3);
    else if (took(4)) live.mic = group(4);
    // "using none" reaches group 3 as if it were a name; clearing it gives back the unset
    // microphone that was written.
    if (live.mic == "none") live.mic.reset();
    live.accessibility = group(6) == "on";
    live.model = liveModelFromRawValue(group(7)).value_or(Model::loading);
    live.playSounds = group(8) == "on";
    // Taken from the command word in force at reading time, so an old line gets the present word.
    live.wakePhrase = unicode::lowercased(commandWordDisplay(CommandWord::current()));
    return live;
}

}  // namespace quendra
