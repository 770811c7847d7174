/*
 * Decides which problems in a settings snapshot Get Help shows for a question. The question is
 * matched against one word pattern per topic, and the resulting topics select among the rules
 * whose `bad` test holds. Rules that were asked about come first, followed by those whose `always`
 * test lets them show unasked. Each chosen rule then builds its own card text from the snapshot.
 */
#include "Sources/Quendra/Help/SettingsFindings.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Help/QuestionMatching.hpp"
#include "Sources/Quendra/Settings/GlobalKeys.hpp"

#include <algorithm>

namespace quendra::GetHelp {
namespace {

std::string quoted(const std::string& text) { return "\u201C" + text + "\u201D"; }

// The wake phrase with its first character upper-cased, the rest as it is.
std::string capitalizedWake(const LiveSettings& live) {
    // Splitting by code points keeps a first letter of several bytes whole. "power" becomes
    // "Power", and an empty phrase stays empty.
    std::u32string points = unicode::codePoints(live.wakePhrase);
    if (points.empty()) return {};
    return unicode::uppercased(unicode::utf8(points.substr(0, 1))) + unicode::utf8(points.substr(1));
}

std::string lowerWake(const LiveSettings& live) { return unicode::lowercased(live.wakePhrase); }

// The `always` test of rules that show only when the question, or the extra topic, is about them.
bool never(const LiveSettings&) { return false; }

// Both cases share one id, because they come from the same rule. The missing chosen microphone is
// tested first, and since there may be no other microphone either, the name falls back to the
// system default input.
SettingsFinding micCard(const LiveSettings& live) {
    if (live.chosenMicMissing)
        return {"mic-missing", "Your chosen microphone isn't connected",
                "Quendra is using " + live.mic.value_or("the system default input") + " until it's back.",
                SettingsFix::chooseMicrophone, std::nullopt};
    return {"mic-missing", "No microphone found",
            "Quendra can't find a microphone it can use, so it records from the system default input.",
            SettingsFix::chooseMicrophone, std::nullopt};
}

// Called only while the model is not ready, so whatever has not failed is described as loading.
// That card offers no fix, as there is nothing to do but wait.
SettingsFinding modelCard(const LiveSettings& live) {
    if (live.model == LiveSettings::Model::failed)
        return {"model-not-ready", "The speech model didn't load", "Nothing can be typed until it loads.",
                SettingsFix::retryModel, std::nullopt};
    return {"model-not-ready", "The speech model is still loading",
            "Nothing can be typed until it's ready. The first time, it downloads about 0.6 GB.", std::nullopt, std::nullopt};
}

// With the wake text "computer", "power|wake|listen|{wake}" ends in "|computer". With an empty one
// the placeholder goes together with its bar, so no empty alternative remains. The placeholder is
// replaced only after a bar, so it must not open a group.
std::string withWake(const std::string& group, const std::string& wakeText) {
    return unicode::replacingOccurrences(group, "|{wake}", wakeText.empty() ? "" : "|" + wakeText);
}

}  // namespace

std::string rawValue(Topic topic) {
    switch (topic) {
    case Topic::power: return "power";
    case Topic::typing: return "typing";
    case Topic::mic: return "mic";
    case Topic::command: return "command";
    case Topic::sounds: return "sounds";
    }
    // The switch has no default, so compilers can warn when a new topic lacks a case; this return
    // covers values outside the enum.
    return "power";
}

// Reverses `rawValue` by comparing with the name of each topic, so the two cannot drift apart. The
// match is exact, including case.
std::optional<Topic> topicFromRawValue(std::string_view text) {
    for (Topic topic : kAllTopics)
        if (rawValue(topic) == text) return topic;
    return std::nullopt;
}

std::string rawValue(SettingsFix fix) {
    switch (fix) {
    case SettingsFix::turnOnPower: return "turnOnPower";
    case SettingsFix::openAccessibility: return "openAccessibility";
    case SettingsFix::chooseMicrophone: return "chooseMicrophone";
    case SettingsFix::showCommandsSetting: return "showCommandsSetting";
    case SettingsFix::turnOnSounds: return "turnOnSounds";
    case SettingsFix::retryModel: return "retryModel";
    }
    return "turnOnPower";
}

std::optional<SettingsFix> settingsFixFromRawValue(std::string_view text) {
    // The fixes are listed by hand here: a new one must be added as well, or its name will not be
    // read back.
    for (SettingsFix fix : {SettingsFix::turnOnPower, SettingsFix::openAccessibility, SettingsFix::chooseMicrophone,
                            SettingsFix::showCommandsSetting, SettingsFix::turnOnSounds, SettingsFix::retryModel})
        if (rawValue(fix) == text) return fix;
    return std::nullopt;
}

// The table is built once and its order is the order of findings within each group. `bad` decides
// whether a rule applies at all; `always` only matters for a rule that the topics did not select.
const std::vector<SettingsRule>& settingsRules() {
    static const std::vector<SettingsRule> rules = {
        {"power-off", Topic::power, never, [](const LiveSettings& s) { return !s.powerListening; },
         [](const LiveSettings& s) {
             return SettingsFinding{"power-off", "Wake word listening is off",
                                    "Quendra only hears " + quoted(capitalizedWake(s)) + " while listening is on.",
                                    SettingsFix::turnOnPower, "Shortcut: " + GlobalKeys::text(GlobalKeys::toggleListening)};
         }},
        {"accessibility-off", Topic::typing, [](const LiveSettings&) { return true; },
         [](const LiveSettings& s) { return !s.accessibility; },
         [](const LiveSettings&) {
             return SettingsFinding{"accessibility-off", "Accessibility is off for Quendra",
                                    "Quendra needs Accessibility access to hear your hotkey and type your text.",
                                    SettingsFix::openAccessibility, "Then switch Quendra on in the list."};
         }},
        {"mic-missing", Topic::mic, [](const LiveSettings& s) { return !s.mic; },
         [](const LiveSettings& s) { return !s.mic || s.chosenMicMissing; }, micCard},
        {"commands-need-power", Topic::command, never,
         [](const LiveSettings& s) { return s.commandsMustStartWithPower.value_or(false); },
         [](const LiveSettings& s) {
             // With the wake phrase "Power" the example reads “power send”: this card uses the
             // lower-case form, the listening card the capitalized one.
             return SettingsFinding{"commands-need-power", "Commands must start with " + quoted(lowerWake(s)),
                                    "That setting is on, so a command only counts with " + quoted(lowerWake(s)) +
                                        " first, for example " + quoted(lowerWake(s) + " send") + ".",
                                    SettingsFix::showCommandsSetting, std::nullopt};
         }},
        {"sounds-off", Topic::sounds, never, [](const LiveSettings& s) { return !s.playSounds; },
         [](const LiveSettings&) {
             return SettingsFinding{"sounds-off", "Sounds are off",
                                    "Quendra plays no sound when recording starts and stops while this is off.",
                                    SettingsFix::turnOnSounds, std::nullopt};
         }},
        {"model-not-ready", std::nullopt, [](const LiveSettings&) { return true; },
         [](const LiveSettings& s) { return s.model != LiveSettings::Model::ready; }, modelCard},
    };
    return rules;
}

// All groups of a pattern must fit, and one alternative is enough for a group. Power, command and
// sounds therefore need a subject and a sign of trouble, while typing and microphone words suffice
// alone. The blanks after "key", "no" and "not" belong to the alternatives.
const std::vector<std::pair<Topic, Pattern>>& topicPatterns() {
    // Shared by the power and command patterns, and declared first because the table below is
    // built from it.
    static const std::string trouble = "doesn|didn|isn|wasn|won't|wont|not |never|nothing|typed|ignor";
    static const std::vector<std::pair<Topic, Pattern>> patterns = {
        {Topic::power, {"power|wake|listen|{wake}", trouble + "|detect|hear|heard|work|respond|miss|pick"}},
        {Topic::typing, {"type|typing|typed|paste|pasting|pasted|hotkey|key |shortcut|appear|nothing happens|text|keyboard"}},
        {Topic::mic,
         {"mic|hear|heard|audio|record|quiet|silent|silence|airpods|headset|headphones|bluetooth|cut off|nothing happens|"
          "pick up|picks up"}},
        {Topic::command,
         {"command|send|read aloud|switch to|scratch|go back|new tab|press enter|press return", trouble + "|work|respond|miss"}},
        {Topic::sounds,
         {"sound|beep|chime|ding|tone", "no |not |doesn|didn|isn|never|nothing|hear|gone|stopped|missing|silent|where"}},
    };
    return patterns;
}

std::set<Topic> settingsTopic(std::string_view question, std::string_view wakePhrase) {
    std::string normalized = normalizeQuestion(question);
    if (unicode::trimmedWhitespace(normalized).empty()) return {};
    // The wake phrase goes through the same normalization as the question, otherwise the two could
    // differ in form and not match. Trimming keeps blanks at its ends out of the alternative.
    std::string wakeText = unicode::trimmedWhitespace(normalizeQuestion(wakePhrase));
    std::set<Topic> topics;
    // "power isn't working" fits the power pattern through "power" in the first group and "work"
    // in the second. Several topics can fit one question, and all are kept.
    for (const auto& [topic, pattern] : topicPatterns()) {
        bool fits = std::all_of(pattern.begin(), pattern.end(),
                                [&](const std::string& group) { return groupFits(withWake(group, wakeText), normalized); });
        if (fits) topics.insert(topic);
    }
    return topics;
}

std::vector<SettingsFinding> settingsFindings(const LiveSettings& live, std::string_view question,
                                              std::optional<Topic> extraTopic) {
    std::set<Topic> topics = settingsTopic(question, live.wakePhrase);
    if (extraTopic) topics.insert(*extraTopic);
    // The pointers refer to the static rule table, so they stay valid.
    std::vector<const SettingsRule*> asked, anyway;
    for (const SettingsRule& rule : settingsRules()) {
        if (!rule.bad(live)) continue;
        // A rule enters one list at most. The model rule has no topic and can come only through
        // `always`. A missing chosen microphone shows only when asked about, as long as another
        // one is in use.
        if (rule.topic && topics.count(*rule.topic)) asked.push_back(&rule);
        else if (rule.always(live)) anyway.push_back(&rule);
    }
    std::vector<SettingsFinding> findings;
    // If accessibility and sounds are both off, "no beep" lists the sounds finding first, although
    // the accessibility rule stands earlier in the table.
    for (const auto* list : {&asked, &anyway})
        for (const SettingsRule* rule : *list) findings.push_back(rule->card(live));
    return findings;
}

}  // namespace quendra::GetHelp
