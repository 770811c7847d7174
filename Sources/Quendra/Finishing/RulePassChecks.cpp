// Inline cases of the rule pass.
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/Finishing/FinishingSelfTest.hpp"
#include "Sources/Quendra/Finishing/RulePass.hpp"

namespace quendra::SelfTest {
namespace {

// One row of a table: what goes in and the exact text that must come out. The rows hold pointers
// to string literals, so the tables can be constexpr.
struct TextCase {
    // Follows "rules: " or "paragraphs: " in the label of a check, so a name should be unique
    // within its table for a failure to point at one row.
    const char* name;
    const char* input;
    // The whole text, so blanks and line breaks count as much as the words.
    const char* want;
};

constexpr TextCase ruleCases[] = {
    {"repeats go, first spelling kept", "Yes, she's left left diligent. And And it happens happens.",
     "Yes, she's left diligent. And it happens."},
    {"allowed repeats stay", "Something around that that we offer, it had had a very very long run.",
     "Something around that that we offer, it had had a very very long run."},
    {"hyphenated and digit repeats stay", "We have two two-person teams and 3 3 rooms.",
     "We have two two-person teams and 3 3 rooms."},
    {"comma after a period goes", "that's done., next one", "That's done. Next one"},
    {"i.e. at the start stays lower case", "i.e., my personal name.", "i.e., my personal name."},
    {"e.g. keeps its comma and no capital", "use a headset, e.g., the AirPods.",
     "Use a headset, e.g., the AirPods."},
    {"opening filler and comma go", "um, so we ship it", "So we ship it"},
    {"fillers inside go", "we uh ship it, hmm, today", "We ship it today"},
    {"a filler between commas goes with both, an opening one with its comma",
     "Um, so, I think we should, uh, push the launch to next week.",
     "So, I think we should push the launch to next week."},
    {"a filler between commas before the last words", "the printer on the third floor is, um, broken again.",
     "The printer on the third floor is broken again."},
    {"a filler between commas after a conjunction", "up 12 percent and, uh, headcount stays at 48",
     "Up 12 percent and headcount stays at 48"},
    {"a sentence's first word keeps its comma", "Sure. Well, um, I think so.", "Sure. Well, I think so."},
    {"a filler opening a sentence goes with its comma", "I went home. Um, then I slept.", "I went home. Then I slept."},
    {"another language keeps its words", "Wir treffen uns um 9 Uhr.", "Wir treffen uns um 9 Uhr."},
    {"a word that begins like a filler stays", "ahead of time", "Ahead of time"},
    {"three-period ellipsis", "wait... then go", "Wait. Then go"},
    {"two-period ellipsis", "wait.. then go", "Wait. Then go"},
    {"period blank period", "wait. . then go", "Wait. Then go"},
    {"digit at a sentence start gets no capital", "done. 3 more to go", "Done. 3 more to go"},
    {"quote at a sentence start gets no capital", "done. \"ok\" she said", "Done. \"ok\" she said"},
    {"blank lines become one blank", "First part.\n\n\nSecond part.", "First part. Second part."},
    {"after Dr. no capital", "ask dr. smith today", "Ask dr. smith today"},
};

// Neighbouring literals join into one string, so a line break in the source is none in the text; a
// paragraph break is the "\n" written out, which takes the place of the blank between two
// sentences. Word counts matter when a row is edited: the row with a break after three sentences
// has 42 words, and three fewer would put it under the limit of 40, where the text comes back
// unchanged. In the topic shift row the first sentence has 12 words, just enough for "more than
// 11".
constexpr TextCase paragraphCases[] = {
    {"under 40 words unchanged", "Swap in the new app. Also, build the paragraphs option for me.",
     "Swap in the new app. Also, build the paragraphs option for me."},
    {"topic shifts after more than 11 words",
     "We moved the launch to next month because the build kept failing. Also, please check that "
     "the new installer works on the older machines in the lab before we send it out to everyone "
     "else. Also remember to book the big meeting room for Friday afternoon so the whole team can "
     "review the final release notes together.",
     "We moved the launch to next month because the build kept failing.\nAlso, please check that "
     "the new installer works on the older machines in the lab before we send it out to everyone "
     "else.\nAlso remember to book the big meeting room for Friday afternoon so the whole team can "
     "review the final release notes together."},
    {"a break after three sentences, none later",
     "The new plan starts with a short call. Everyone joins from their own desk. We review all the "
     "open bugs first. Then each owner picks one small bug. Nobody works on more than two bugs. The "
     "call ends before noon each day.",
     "The new plan starts with a short call. Everyone joins from their own desk. We review all the "
     "open bugs first.\nThen each owner picks one small bug. Nobody works on more than two bugs. The "
     "call ends before noon each day."},
    {"a short greeting stands on its own line",
     "Hi Sam, thanks a lot. I wanted to let you know that the new chairs for the office arrived "
     "this morning and the team has already started to unpack them and set them up in the meeting "
     "rooms on the second floor near the kitchen.",
     "Hi Sam, thanks a lot.\nI wanted to let you know that the new chairs for the office arrived "
     "this morning and the team has already started to unpack them and set them up in the meeting "
     "rooms on the second floor near the kitchen."},
    {"Dr., 3.5 and e.g. do not cut",
     "I talked to Dr. Miller about moving the whole office to version 3.5 of the tool and about "
     "the plugins we need, e.g. Photoshop and the two small helpers that the design team uses every "
     "day. Also, she wants the move done before the end of the month.",
     "I talked to Dr. Miller about moving the whole office to version 3.5 of the tool and about "
     "the plugins we need, e.g. Photoshop and the two small helpers that the design team uses every "
     "day.\nAlso, she wants the move done before the end of the month."},
};

}  // namespace

// Runs both tables to their end with the caller's count passed along; neither loop leaves early,
// so one run can report several broken rows.
void rulePassChecks(int& failures) {
    // The label starts as a std::string because two C strings cannot be joined with +.
    for (const TextCase& c : ruleCases)
        expectString(std::string("rules: ") + c.name, applyRules(c.input), c.want, failures);
    // The input goes straight to `addParagraphs` without the rules before it, so these texts must
    // already be punctuated and capitalized as the splitter is to see them.
    for (const TextCase& c : paragraphCases)
        expectString(std::string("paragraphs: ") + c.name, addParagraphs(c.input), c.want, failures);
}

}  // namespace quendra::SelfTest
