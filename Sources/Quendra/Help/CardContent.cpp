/*
 * Turns findings, how-to entries, choices and questions into the strings and rows the cards
 * display. Each function depends on its arguments and on the shared text helpers, so a card can be
 * rebuilt at any time.
 */
#include "Sources/Quendra/Help/CardContent.hpp"

#include "Sources/Quendra/Help/AnswerIds.hpp"
#include "Sources/Quendra/Help/QuestionMatching.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <cmath>

namespace quendra::GetHelp {
namespace {

// Drops one final period from the step, never from the label, then compares in lowercase: "Open
// Troubleshooting." repeats "open troubleshooting".
bool repeatsButton(std::string_view step, std::string_view label) {
    if (step.ends_with('.')) step.remove_suffix(1);
    return unicode::lowercased(step) == unicode::lowercased(label);
}

}  // namespace

std::vector<StepRow> fixBoxRows(const std::vector<std::string>& steps,
                                const std::optional<LogCheck::Short::Action>& action) {
    std::vector<StepRow> rows;
    for (size_t index = 0; index < steps.size(); ++index) {
        StepRow row;
        row.number = static_cast<int>(index) + 1;
        // Steps count from 1, so an action with step 0 or a step past the end puts its button on
        // no row.
        const bool hasButton = action && action->step == row.number;
        if (hasButton) row.button = action->label;
        // Text is left out only where a button replaces it, so no row ends up with neither.
        if (!hasButton || !repeatsButton(steps[index], action->label)) row.text = steps[index];
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string evidenceSummary(const LogCheck::Finding& finding, std::optional<double> ms) {
    std::string line = seenLine(finding);
    if (!ms) return line;
    // The floor of 1 keeps a very fast check from reading as 0 ms: 0.3 rounds to 0 and shows as 1.
    const double rounded = std::max(1.0, std::round(*ms));  // std::round takes halves away from zero
    return line + " Checked on this computer in " + std::to_string(static_cast<long long>(rounded)) + " ms.";
}

std::optional<std::string> leadMoreText(int64_t more) {
    if (more < 1) return std::nullopt;
    return std::to_string(static_cast<long long>(more)) + " more: ask below.";
}

// The match is exact, so "Certain" with a capital counts as merely likely.
std::string foundKicker(std::string_view certainty) { return certainty == "certain" ? "Found the cause" : "Likely cause"; }

std::string infoBullet(const LogCheck::Finding& finding) { return "\u2022 " + finding.title; }

std::string alsoFoundLabel(const LogCheck::Finding& finding) { return "Also in your log: " + finding.title; }

HowToContent howToContent(const HowTo& entry, std::string_view commandWord) {
    const std::optional<std::string> word{std::string(commandWord)};
    HowToContent content;
    content.title = wakePhraseMention(entry.title, word);
    if (entry.say) content.say = "\u201C" + wakePhraseMention(*entry.say, word) + "\u201D";
    // Copied without the command word, because a key combination must read the same whatever word
    // the user chose.
    content.keys = entry.keys;
    if (entry.steps)
        for (const std::string& step : *entry.steps) content.steps.push_back("\u2022 " + wakePhraseMention(step, word));
    content.open = entry.open;
    return content;
}

std::string backLinkTitle(std::string_view text) { return "\u2039 " + std::string(text); }

std::vector<OptionRow> optionRows(const Choice& choice) {
    std::vector<OptionRow> rows;
    // An option without keys ends with an arrow instead.
    for (const Option& option : choice.options) rows.push_back({option.label, option.keys.value_or("\u203A")});
    return rows;
}

std::string fixButtonTitle(SettingsFix fix) {
    switch (fix) {
    case SettingsFix::turnOnPower: return "Turn on wake word listening";
    case SettingsFix::openAccessibility: return "Open Accessibility Settings";
    case SettingsFix::chooseMicrophone: return "Choose a Microphone";
    case SettingsFix::showCommandsSetting: return "Show the Setting";
    case SettingsFix::turnOnSounds: return "Turn on Sounds";
    case SettingsFix::retryModel: return "Try Again";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new fix lacks a title.
    return {};
}

ShareCardContent shareCardContent(bool stuck, const LogCheck::Result* result, std::string_view asked) {
    ShareCardContent content;
    content.kicker = stuck ? "Still stuck" : "No known problem";
    content.title = stuck ? "Our team can look at it." : "We couldn't find the cause.";
    content.body = "Copy your log, then paste it on our support page to send it to our team. What you dictated is "
                   "left out.";
    // Without a result the texts stay unset, which is what turns Copy off. The question goes in
    // untrimmed because shareCardText trims it itself.
    if (result) content.texts = shareCardText(*result, asked);
    // A question of nothing but whitespace leaves the note unset rather than empty.
    if (std::string trimmed = unicode::trimmedWhitespace(asked); !trimmed.empty()) content.note = std::move(trimmed);
    return content;
}

std::string chipTitle(std::string_view answerID) { return answerLabel(answerID) + "?"; }

}  // namespace quendra::GetHelp
