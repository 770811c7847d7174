#pragma once
// What each Get Help card view shows, as plain values the widgets are built from: the rows of
// the fix box, the evidence summary, the lead's count line, the found card's kicker, the how-to
// card's fitted texts, the option rows of a choice, the settings card's button and hint, the
// share card's texts and whether Copy can run, the chips of "Did you mean". Pure functions.
#include "Sources/Quendra/Help/AnswerCards.hpp"
#include "Sources/Quendra/Help/CardTexts.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendra::GetHelp {

// The fix box: one row per step; the action's button goes on the row of its step, and a step
// that only repeats the button's label (one final period dropped, letter case ignored) shows the
// button alone.
struct StepRow {
    int number = 0;  // from 1; the first row's circle is filled
    std::optional<std::string> text;
    std::optional<std::string> button;
    bool first() const { return number == 1; }
    bool operator==(const StepRow&) const = default;
};
std::vector<StepRow> fixBoxRows(const std::vector<std::string>& steps,
                                const std::optional<LogCheck::Short::Action>& action);

// The seen line, then " Checked on this Mac in <n> ms." when the check's time is known (n
// rounded, halves away from zero, at least 1).
std::string evidenceSummary(const LogCheck::Finding& finding, std::optional<double> ms);
// "3 more: ask below." beside Not now; none without further findings.
std::optional<std::string> leadMoreText(int64_t more);

// "Found the cause" for a certain finding, "Likely cause" for any other.
std::string foundKicker(std::string_view certainty);
std::string infoBullet(const LogCheck::Finding& finding);
std::string alsoFoundLabel(const LogCheck::Finding& finding);

// The how-to card: title, phrase and steps carry the user's command word; keys, the button and
// the back link stay as stored.
struct HowToContent {
    std::string title;
    std::optional<std::string> say;  // between curly quotation marks
    std::optional<std::string> keys;
    std::vector<std::string> steps;  // with their bullets
    std::optional<OpenPage> open;
    bool operator==(const HowToContent&) const = default;
};
HowToContent howToContent(const HowTo& entry, std::string_view commandWord);
// The back link: "‹ " and the kicker of the choice it leads back to.
std::string backLinkTitle(std::string_view text);

// A choice's option row: its label, and its keys or "›" at the end.
struct OptionRow {
    std::string label;
    std::string trailing;
    bool operator==(const OptionRow&) const = default;
};
std::vector<OptionRow> optionRows(const Choice& choice);

std::string fixButtonTitle(SettingsFix fix);

// The share card. Without a result there is nothing to copy: Copy is disabled and there is no
// preview.
struct ShareCardContent {
    std::string kicker, title, body;
    std::optional<ShareCardText> texts;
    std::optional<std::string> note;  // the trimmed question, when there is one
    bool canCopy() const { return texts.has_value(); }
    bool operator==(const ShareCardContent&) const = default;
};
ShareCardContent shareCardContent(bool stuck, const LogCheck::Result* result, std::string_view asked);

// A "Did you mean" chip: the answer's title and "?".
std::string chipTitle(std::string_view answerID);

}  // namespace quendra::GetHelp
