// Inline cases of the decision to ask the language model, and of the windows it is sent.
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/Finishing/FinishingSelfTest.hpp"
#include "Sources/Quendra/Finishing/ModelPassDecision.hpp"

namespace quendra::SelfTest {
namespace {

// Names for the `atSmartLevel` argument, so that the calls below show which level they test.
constexpr bool light = false;
constexpr bool smart = true;

// 49 letter words without a cue, an ordinal, a list request or a restart.
constexpr const char* plainDictation =
    "The garden center called this morning about our order. They can deliver the soil on "
    "Wednesday but the young trees will take longer because the nursery ran short after the "
    "storm. I told them that was fine as long as we hear from them before the weekend ends.";

// Five sentences of ten words; the fourth is a correction.
constexpr const char* correctedDictation =
    "We planned the garden party for the whole street this summer. Everybody agreed to bring "
    "something small to eat and drink. The tables will stand on the lawn behind our house. I "
    "mean the lawn in front of the old garage. Music starts at noon and ends before the evening.";

std::string reasonText(const std::optional<std::string>& reason) { return reason.value_or("none"); }

// Joins the windows with " | ", so one expected string checks their number, order and exact ends.
// "whole text" stands for no windows at all.
std::string windowsText(std::string_view text, const std::optional<std::vector<TextRange>>& windows) {
    if (!windows) return "whole text";
    std::string out;
    for (const auto& window : *windows) {
        if (!out.empty()) out += " | ";
        out += text.substr(window.start, window.end - window.start);
    }
    return out;
}

// Self-corrections are counted here, unlike in the call editWindows makes.
void check(const char* name, std::string_view text, bool level, const char* want, int& failures) {
    expectString(std::string("model pass: ") + name, reasonText(aiReason(text, level, true)), want, failures);
}

// Runs at the light level on purpose: at the smart level the 50 words of correctedDictation would
// be a long dictation, and no windows would come back.
void checkWindows(const char* name, std::string_view text, const char* want, int& failures) {
    expectString(std::string("windows: ") + name, windowsText(text, editWindows(text, light)), want, failures);
}

}  // namespace

void modelPassDecisionChecks(int& failures) {
    // The same text at both levels, so only the level can explain the difference; 49 words are
    // over the smart level's threshold of 40.
    check("49 plain words at the light level", plainDictation, light, "none", failures);
    check("49 plain words at the smart level", plainDictation, smart, "long dictation", failures);
    check("a spoken correction", "Meet at five, no wait, six.", light, "\"no wait\"", failures);
    // "if you can" starts at word 3 and returns at word 9, six words on, the furthest distance
    // that still counts.
    check("a restarted phrase", "Actually I'm not if you can I'm not sure if you can grab it.", light,
          "restart", failures);
    // "songs that are" starts at word 2 and returns at word 11, past the last place searched, 8.
    // "pre-release" counts as two words, since the hyphen is no letter.
    check("a repeat nine words apart is no restart",
          "Ideally handling songs that are pre-release would be great, but songs that are just "
          "released is also useful.",
          light, "none", failures);
    // The words do repeat, but a triple and its return need six, so the search is not even begun.
    check("five words are never a restart", "go go go go go", light, "none", failures);

    // The question mark right after "number one" rules it out, and "number two" alone is not a
    // sign of a list.
    expectBool("formatting: a trailing number one is no list",
               wantsFormatting("Why are we opening a separate browser number one? And why are we "
                               "opening the editor in a separate window number two?"),
               false, failures);
    // The comma after "step one" is skipped by the lookahead, and the word after it shows that an
    // item follows.
    expectBool("formatting: step one, step two",
               wantsFormatting("Step one, open the app. Step two, choose a file."), true, failures);
    expectBool("formatting: two things, number one",
               wantsFormatting("Two things. Number one we ship Friday, number two we tell the team."),
               true, failures);

    // The cue is in the fourth sentence, which has enough words to stand without the next one, so
    // the window is the third and fourth sentences.
    checkWindows("a correction and the sentence before it", correctedDictation,
                 "The tables will stand on the lawn behind our house. I mean the lawn in front of "
                 "the old garage.",
                 failures);
    // Two sentences of ten words out of five. Should the windows be missing, the empty list would
    // give "sent 0 of 50 words in 0 windows" and the check would fail.
    expectString("windows: the note",
                 windowNote(correctedDictation, editWindows(correctedDictation, light).value_or(
                                                    std::vector<TextRange>{})),
                 "sent 20 of 50 words in 1 window", failures);
    // No sentence comes before the cue, so the window starts at the first one and, being long
    // enough, ends there too.
    checkWindows("a correction in the first sentence",
                 "I mean the red one is better here. The rest is fine. We go on.",
                 "I mean the red one is better here.", failures);
    // "No wait." has two words, under the four that let a correction stand alone, so the window
    // runs on to the sentence that holds the new wording.
    checkWindows("a short correction takes the next sentence",
                 "We start now. No wait. The meeting moved to the big room. Everything else stays.",
                 "We start now. No wait. The meeting moved to the big room.", failures);
    // The windows cover sentence 0 and sentences 4 to 5. The gap between them is too wide to
    // merge, so "One. Two. Three." is not sent.
    checkWindows("corrections far apart",
                 "Sorry, the red box goes left. One. Two. Three. Four. The blue box, no wait, the "
                 "green box goes right.",
                 "Sorry, the red box goes left. | Four. The blue box, no wait, the green box goes right.",
                 failures);
    // The cues give sentences 0 to 1 and 1 to 2, which overlap and become a single window.
    checkWindows("corrections in neighbouring sentences",
                 "We begin today. Sorry, we begin on the next day. I mean the day after that one. "
                 "Then we rest.",
                 "We begin today. Sorry, we begin on the next day. I mean the day after that one.",
                 failures);
    // "Make a list" is a reason of its own, so no windows are cut although "Sorry," is there as
    // well.
    checkWindows("another reason sends the whole text",
                 "Make a list of the tools. Sorry, the tools and the paint. Then we go home.",
                 "whole text", failures);
}

}  // namespace quendra::SelfTest
