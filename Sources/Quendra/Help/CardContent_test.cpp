/*
 * Checks the display values of the cards against exact strings: fix box rows, the evidence
 * summary, short titles, how-to texts, option rows and the share card. Findings come from the
 * fixtures, which derive their texts from the rule id, as in "title of R9". Where a text depends
 * on other code, such as the seen line or the log share, the expectation is built from that code's
 * own output, so only the part added here is pinned.
 */
#include "Sources/Quendra/Help/CardContent.hpp"

#include "Sources/Quendra/Help/HelpFixtures.hpp"

#include <gtest/gtest.h>

namespace quendra::GetHelp {
namespace {

using Action = LogCheck::Short::Action;
using namespace quendra::testing::help;

TEST(FixBoxRows, PutTheButtonOnItsStepAndDropAStepThatOnlyRepeatsIt) {
    const std::vector<std::string> steps{"Open Troubleshooting.", "Press Test Microphone."};
    struct Case {
        const char* name;
        std::vector<std::string> steps;
        std::optional<Action> action;
        std::vector<StepRow> want;
    };
    // An action lists its label first and its step last. In the pair with "Try Again..", dropping
    // one period leaves "Try Again.", which equals the first label and hides the text, but differs
    // from "Try Again", so the second row shows both text and button.
    const std::vector<Case> cases{
        {"step 1 is the button", steps, Action{"open troubleshooting", std::nullopt, std::nullopt, 1},
         {{1, std::nullopt, "open troubleshooting"}, {2, "Press Test Microphone.", std::nullopt}}},
        {"button under step 2", steps, Action{"Test Microphone", std::nullopt, std::nullopt, 2},
         {{1, "Open Troubleshooting.", std::nullopt}, {2, "Press Test Microphone.", "Test Microphone"}}},
        {"only one period is dropped", {"Try Again.."}, Action{"Try Again.", std::nullopt, std::nullopt, 1},
         {{1, std::nullopt, "Try Again."}}},
        {"two periods are not the label without them", {"Try Again.."}, Action{"Try Again", std::nullopt, std::nullopt, 1},
         {{1, "Try Again..", "Try Again"}}},
        {"step 0 shows no button", steps, Action{"Go", std::nullopt, std::nullopt, 0},
         {{1, "Open Troubleshooting.", std::nullopt}, {2, "Press Test Microphone.", std::nullopt}}},
        {"beyond the steps shows no button", steps, Action{"Go", std::nullopt, std::nullopt, 3},
         {{1, "Open Troubleshooting.", std::nullopt}, {2, "Press Test Microphone.", std::nullopt}}},
        {"no action", steps, std::nullopt, {{1, "Open Troubleshooting.", std::nullopt}, {2, "Press Test Microphone.", std::nullopt}}},
    };
    // Adds the case name to a failure, since the compared rows alone don't tell which case broke.
    for (const Case& c : cases) EXPECT_EQ(fixBoxRows(c.steps, c.action), c.want) << c.name;
}

TEST(EvidenceSummary, EndsWithTheCheckTimeRoundedAndAtLeastOne) {
    const LogCheck::Finding found = finding("R5");
    // Taken from seenLine so that the time format of the machine running the test doesn't matter.
    const std::string seen = seenLine(found);
    EXPECT_EQ(evidenceSummary(found, std::nullopt), seen);
    // Covers both rounding rules: 0.3 would round to 0 and is raised to 1, and the half in 12.5
    // goes up to 13. The value 1234 also shows that no thousands separator is added.
    EXPECT_EQ(evidenceSummary(found, 0.3), seen + " Checked on this computer in 1 ms.");
    EXPECT_EQ(evidenceSummary(found, 12.5), seen + " Checked on this computer in 13 ms.");
    EXPECT_EQ(evidenceSummary(found, 12.4), seen + " Checked on this computer in 12 ms.");
    EXPECT_EQ(evidenceSummary(found, 1234.0), seen + " Checked on this computer in 1234 ms.");
}

TEST(CardTitles, NameTheLeadsCountTheCauseAndTheFixes) {
    EXPECT_EQ(leadMoreText(0), std::nullopt);
    EXPECT_EQ(leadMoreText(3), "3 more: ask below.");
    EXPECT_EQ(foundKicker("certain"), "Found the cause");
    EXPECT_EQ(foundKicker("likely"), "Likely cause");
    // Certainty is compared with case, so a capital letter is enough to lose the stronger wording.
    EXPECT_EQ(foundKicker("Certain"), "Likely cause");
    EXPECT_EQ(infoBullet(finding("R9")), "\u2022 title of R9");
    EXPECT_EQ(alsoFoundLabel(finding("R9")), "Also in your log: title of R9");
    EXPECT_EQ(fixButtonTitle(SettingsFix::turnOnPower), "Turn on wake word listening");
    EXPECT_EQ(fixButtonTitle(SettingsFix::retryModel), "Try Again");
    // The title comes from the how-to entry with this id; an id known nowhere is shown as it is,
    // with the question mark added.
    EXPECT_EQ(chipTitle("cancel"), "Cancel a dictation?");
    EXPECT_EQ(chipTitle("no-such-answer"), "no-such-answer?");
    EXPECT_EQ(backLinkTitle("Which shortcut?"), "\u2039 Which shortcut?");
}

TEST(HowToContent, CarriesTheCommandWordButNeverIntoTheKeys) {
    HowTo entry;
    entry.id = "send";
    entry.title = "Say Power send";
    entry.say = "power send";
    // The word "power" stands in the keys on purpose, to prove that they are not rewritten.
    entry.keys = "power Ctrl+\u21A9";
    entry.steps = std::vector<std::string>{"Say Power comma.", "Power listening stays as it is."};
    entry.open = OpenPage{"Open Power settings", "voice"};
    const HowToContent power = howToContent(entry, "Power");
    EXPECT_EQ(power.title, "Say Power send");
    EXPECT_EQ(power.say, "\u201Cpower send\u201D");
    EXPECT_EQ(power.steps, (std::vector<std::string>{"\u2022 Say Power comma.", "\u2022 Power listening stays as it is."}));
    // The new word follows the case of the one it replaces: "Power send" becomes "Quenny send" and
    // "power send" becomes "quenny send". "Power listening" stays, as it names a feature and not a
    // spoken command.
    const HowToContent quenny = howToContent(entry, "Quenny");
    EXPECT_EQ(quenny.title, "Say Quenny send");
    EXPECT_EQ(quenny.say, "\u201Cquenny send\u201D");
    EXPECT_EQ(quenny.keys, "power Ctrl+\u21A9");
    EXPECT_EQ(quenny.steps, (std::vector<std::string>{"\u2022 Say Quenny comma.", "\u2022 Power listening stays as it is."}));
    EXPECT_EQ(quenny.open, (OpenPage{"Open Power settings", "voice"}));
    // An entry with only an id and a title must give unset fields and no steps, not empty
    // quotation marks or a lone bullet.
    const HowToContent bare = howToContent(HowTo{"x", "Bare", {}, {}, {}, {}, {}}, "Quenny");
    EXPECT_FALSE(bare.say || bare.keys || bare.open);
    EXPECT_TRUE(bare.steps.empty());
}

TEST(OptionRows, EndWithTheKeysOrAnArrow) {
    Choice choice;
    choice.options = {Option{"Paste your last dictation again", "Ctrl+Alt+V", {}, {}, {}, {}},
                      Option{"A keyboard shortcut", std::nullopt, {}, {}, {}, {}}};
    // Keys take the place of the arrow; a row never shows both.
    EXPECT_EQ(optionRows(choice), (std::vector<OptionRow>{{"Paste your last dictation again", "Ctrl+Alt+V"},
                                                          {"A keyboard shortcut", "\u203A"}}));
}

TEST(ShareCardContent, CopiesTheTrimmedNoteAndTheLogOnlyWithAResult) {
    const LogCheck::Result log = result({finding("R5")});
    const ShareCardContent stuck = shareCardContent(true, &log, " why? ");
    EXPECT_EQ(stuck.kicker, "Still stuck");
    EXPECT_EQ(stuck.title, "Our team can look at it.");
    // Must be an ASSERT: it ends the test here if the texts are unset, before the next lines
    // dereference them.
    ASSERT_TRUE(stuck.canCopy());
    EXPECT_EQ(stuck.texts->copy, "Your note: why?\n\n" + stuck.texts->log);
    EXPECT_EQ(stuck.note, "why?");
    const ShareCardContent plain = shareCardContent(false, &log, " \n ");
    EXPECT_EQ(plain.kicker, "No known problem");
    EXPECT_EQ(plain.title, "We couldn't find the cause.");
    EXPECT_EQ(plain.body, stuck.body);
    // A note of only whitespace adds no "Your note" heading, so the copied text equals the log
    // text.
    EXPECT_EQ(plain.texts->copy, plain.texts->log);
    EXPECT_EQ(plain.note, std::nullopt);
    const ShareCardContent none = shareCardContent(true, nullptr, "why?");
    EXPECT_FALSE(none.canCopy());
}

}  // namespace
}  // namespace quendra::GetHelp
