/*
 * Runs the cleaner against scripted models that echo, correct, fail, stall or spoil their answers,
 * and checks the text, the ok flag, the note and the prompts sent. A test gives a formatter to a
 * ScriptedLanguageModel, puts a Cleaner over it and calls clean(), cleanLines() or edit(). Where
 * an answer is rejected, the expected text is often applyRules() of the input, so the rules' own
 * wording is not fixed here. The time limit and test formatter are settings outside the cleaner
 * object; the CleanerTest fixture resets them after each test, and the SpokenEdit tests leave them
 * alone.
 */
#include "Sources/Quendra/Finishing/Cleaner.hpp"

#include "Sources/Quendra/Finishing/testdata/RewritePrompts.hpp"
#include "Sources/Quendra/Finishing/testdata/TwelveSentences.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Finishing/RulePass.hpp"
#include "Sources/Quendra/Finishing/StandardErrorCapture.hpp"

namespace quendra {
namespace {

using foundationmodels::ScriptedLanguageModel;
using Clock = std::chrono::steady_clock;

using testdata::correction;
using testdata::dictationOf;

// Returns the dictation part of the prompt unchanged, so whatever differs in the result was done
// by the cleaner and not by the model.
ScriptedLanguageModel::Formatter echo() {
    return [](const std::string&, const std::string& prompt) { return dictationOf(prompt); };
}

// The correction applied, as a model should.
ScriptedLanguageModel::Formatter corrected() {
    // "Tuesday, no wait, Thursday" comes back as "Thursday".
    return [](const std::string&, const std::string& prompt) {
        return unicode::replacingOccurrences(dictationOf(prompt), "Tuesday, no wait, ", "");
    };
}

// The settings reset here outlive a single cleaner, so one left behind would change the tests that
// follow. TearDown also runs after a failed ASSERT.
class CleanerTest : public ::testing::Test {
protected:
    // A limit of five seconds keeps a stalled call from holding up the run; tests about time set
    // their own.
    void SetUp() override { setTimeLimitOverride(5.0); }
    void TearDown() override {
        setTimeLimitOverride(std::nullopt);
        Cleaner::setTestFormatter({});
        Cleaner::setWholeTextOnly(false);
    }
};


// Any change of wording in the instructions, even a single space, fails here, so the texts cannot
// change unnoticed.
TEST_F(CleanerTest, InstructionTextsHaveTheirExactSizes) {
    EXPECT_EQ(Cleaner::plainInstructions().size(), 1202u);
    // The formatting text shares the plain text's first eleven lines, up to "Output only the cleaned text."
    const std::string& plain = Cleaner::plainInstructions();
    // The offset of the line feed that ends the shared opening. The comparisons below use shared +
    // 1 to take in that line feed, and the formatting text has to go on with its own heading right
    // after it.
    size_t shared = plain.find("\nKeep the text");
    // This has to be an ASSERT: the offsets below mean nothing if the text was not found.
    ASSERT_NE(shared, std::string::npos);
    EXPECT_EQ(Cleaner::formattingInstructions().substr(0, shared + 1), plain.substr(0, shared) + "\n");
    EXPECT_EQ(Cleaner::formattingInstructions().substr(shared + 1, 8), "Format:\n");
    EXPECT_EQ(Cleaner::formattingInstructions().size(), 2494u);
    // Called without an argument, editInstructions() gives the longer text with the list sentence,
    // as the next check spells out.
    EXPECT_EQ(Cleaner::editInstructions().size(), 397u);
    EXPECT_EQ(Cleaner::editInstructions(false) + " If the instruction asks for a list, put each item on its own line "
                                                  "starting with \"- \" and a capital letter.",
              Cleaner::editInstructions());
    EXPECT_EQ(Cleaner::prompt("Notes", "Hi."), "App: Notes\n\nDictation:\nHi.");
    EXPECT_EQ(Cleaner::secondsText(2), "2.0");
    EXPECT_EQ(Cleaner::secondsText(3.5), "3.5");
}

// At the literal level even the fillers stay. At the light level "um hello there" gets the rules,
// but nothing in it calls for the model, so no prompt is sent in either case.
TEST_F(CleanerTest, LiteralAndNoReasonNeverCallTheModel) {
    ScriptedLanguageModel model(echo());
    Cleaner cleaner(model);
    EXPECT_EQ(cleaner.clean("um so uh hello", CleanupLevel::literal, "Notes", false),
              (CleanResult{"um so uh hello", false, std::nullopt}));
    auto plain = cleaner.clean("um hello there", CleanupLevel::light, "Notes", false);
    EXPECT_EQ(plain, (CleanResult{applyRules("um hello there"), false, std::nullopt}));
    EXPECT_TRUE(model.prompts().empty());
}

// For clean() a missing model is no failure: the rules text comes back without a note. edit() has
// no such fallback and has to say why there is no text.
TEST_F(CleanerTest, UnavailableModelGivesTheRulesTextWithoutANote) {
    Cleaner cleaner;  // the system model: unavailable here
    EXPECT_EQ(cleaner.clean(correction, CleanupLevel::light, "Notes", false),
              (CleanResult{applyRules(correction), false, std::nullopt}));
    EXPECT_EQ(cleaner.edit("Some text.", "make it shorter"), (EditResult{std::nullopt, "no language model"}));
}

// The dictation has a reason for the model, and the note names the words that gave it. The text is
// still the rules text.
TEST_F(CleanerTest, BusyComputerSkipsTheModelAndSaysWhy) {
    ScriptedLanguageModel model(echo());
    Cleaner cleaner(model);
    auto result = cleaner.clean(correction, CleanupLevel::light, "Notes", true);
    EXPECT_EQ(result.note, "skipped, computer busy; wanted for \"no wait\"");
    EXPECT_EQ(result.text, applyRules(correction));
    EXPECT_TRUE(model.prompts().empty());
}

// The slow model holds its answer until it is released, which does not happen here, so the time
// limit alone can end the wait.
TEST_F(CleanerTest, AModelThatNeverAnswersTimesOutAtTheLimit) {
    setTimeLimitOverride(2.0);
    ScriptedLanguageModel model(echo(), ScriptedLanguageModel::Behaviour::slow);
    Cleaner cleaner(model);
    int progressRuns = 0;
    auto started = Clock::now();
    auto result = cleaner.clean(correction, CleanupLevel::light, "Notes", false, [&] { ++progressRuns; });
    double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    EXPECT_EQ(result, (CleanResult{applyRules(correction), false, "timed out after 2.0 s"}));
    // The lower bound leaves a little room for clock rounding under the 2 s limit. The upper one
    // leaves room for a loaded machine, yet stays below the fixture's 5 s, so an override that had
    // no effect would show.
    EXPECT_GE(seconds, 1.9);
    EXPECT_LT(seconds, 4.0);
    // One wait means one call of the progress callback, however long the wait lasts.
    EXPECT_EQ(progressRuns, 1);
}

TEST_F(CleanerTest, NoLimitAwaitsTheAnswerHoweverLong) {
    // Zero means no limit, not an immediate timeout.
    setTimeLimitOverride(0.0);
    ScriptedLanguageModel model(corrected(), ScriptedLanguageModel::Behaviour::slow);
    Cleaner cleaner(model);
    // clean() blocks this thread, so another one has to release the model, here after 300 ms.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        model.release();
    });
    auto result = cleaner.clean(correction, CleanupLevel::light, "Notes", false);
    // The thread uses the model by reference and must be joined before either goes out of scope;
    // destroying a thread that is still joinable ends the program.
    releaser.join();
    EXPECT_TRUE(result.ok);
    EXPECT_FALSE(result.note);
}

// Each case spoils the answer in its own way. A null formatter marks the case where the call
// itself fails.
TEST_F(CleanerTest, RepairsAndTheFactGuardJudgeTheAnswer) {
    struct Case {
        const char* name;
        ScriptedLanguageModel::Formatter formatter;
        bool ok;
        std::optional<std::string> note;
    };
    // The request holds no digits, so the "12 eggs" of the second case is plainly a number the
    // speaker did not say.
    const std::string listRequest = "Make a list of eggs, milk and bread for the shop.";
    std::vector<Case> cases{
        {"echoed label", [](const std::string&, const std::string& p) { return "Dictation: " + dictationOf(p); },
         true, std::nullopt},
        {"added number",
         [](const std::string&, const std::string& p) {
             return unicode::replacingOccurrences(dictationOf(p), "eggs", "12 eggs");
         },
         false, "facts changed (number)"},
        {"failing model", nullptr, false, "failed: The scripted model failed to answer."},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The failing case still needs a formatter for the constructor, so it gets echo(); its
        // behaviour makes the call fail.
        ScriptedLanguageModel model(testCase.formatter ? testCase.formatter : echo(),
                                    testCase.formatter ? ScriptedLanguageModel::Behaviour::answers
                                                       : ScriptedLanguageModel::Behaviour::fails);
        Cleaner cleaner(model);
        auto result = cleaner.clean(listRequest, CleanupLevel::light, "Notes", false);
        EXPECT_EQ(result.ok, testCase.ok);
        EXPECT_EQ(result.note, testCase.note);
        // Holds for all three cases: the echoed label is stripped in the first, and the other two
        // fall back to the rules text.
        EXPECT_EQ(result.text.find("Dictation"), std::string::npos) << result.text;
        if (!testCase.ok) {
            EXPECT_EQ(result.text, applyRules(listRequest));
        }
    }
}

// Expects two prewarms, one for plain and one for formatting instructions, and then checks that a
// list request is sent with the formatting ones.
TEST_F(CleanerTest, APrewarmWarmsBothKindsOfRewrite) {
    std::vector<std::string> instructionsSeen;
    std::mutex seenLock;
    ScriptedLanguageModel model([&](const std::string& instructions, const std::string& prompt) {
        // The formatter may run on a thread other than the test's, so the list is filled under a
        // lock.
        std::lock_guard guard(seenLock);
        instructionsSeen.push_back(instructions);
        return dictationOf(prompt);
    });
    Cleaner cleaner(model);
    cleaner.prewarm("Notes");
    EXPECT_EQ(model.prewarmCount(), 2);
    Cleaner::setWholeTextOnly(true);
    // With windows off and whole text only, the request goes out as a single call, which the size
    // check below relies on.
    setEditWindowsDisabled(true);
    cleaner.clean("Make a list of eggs, milk and bread for the shop.", CleanupLevel::light, "Notes", false);
    // The fixture does not reset this setting. It is put back before the ASSERT, which would
    // otherwise leave the test early with windows still disabled.
    setEditWindowsDisabled(false);
    ASSERT_EQ(instructionsSeen.size(), 1u);
    EXPECT_EQ(instructionsSeen[0], Cleaner::formattingInstructions());
}

// The model adds a real list of three lines. No line feed may reach a terminal, whether the answer
// is taken or the rules text is used.
TEST_F(CleanerTest, ATerminalGetsOneLine) {
    ScriptedLanguageModel model([](const std::string&, const std::string& p) {
        return dictationOf(p) + "\n- Eggs\n- Milk\n- Bread";
    });
    Cleaner cleaner(model);
    auto result = cleaner.clean("Make a list of eggs, milk and bread for the shop.", CleanupLevel::light,
                                "Terminal", false);
    EXPECT_EQ(result.text.find('\n'), std::string::npos) << result.text;
}

using testdata::twelveSentences;

// Waits for work on other threads, with room for a loaded machine; false when it never came.
template <class Predicate>
bool waitFor(Predicate done) {
    // Looks every 5 ms for up to 30 s, so the common case ends quickly. The steady clock keeps a
    // change of the system time from cutting the wait short.
    const auto giveUp = Clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (Clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The order matters: clear the counts, prefetch, wait for both background calls, then clean the
// same text at the same level for the same app. A different level or app would give other cache
// keys and no reuse.
TEST_F(CleanerTest, PrefetchedChunksAreReusedAtTheEnd) {
    ScriptedLanguageModel model(echo());
    Cleaner cleaner(model);
    cleaner.paragraphCache().reset();
    std::string text = twelveSentences();
    cleaner.prefetch(text, CleanupLevel::smart, "Notes");
    // Two of the three chunks are prefetched. Waiting for both makes the counts below exact; going
    // on at once would let them depend on timing.
    ASSERT_TRUE(waitFor([&] { return cleaner.paragraphCache().stats().background == 2; }));
    auto result = cleaner.clean(text, CleanupLevel::smart, "Notes", false);
    EXPECT_EQ(cleaner.paragraphCache().stats().summary(),
              "3 chunks, 2 reused, 1 at end, 2 in background, 0 failed, 0 fact guard");
    EXPECT_TRUE(result.ok);
    EXPECT_FALSE(result.note);
    // Two prompts from the prefetch and one at the end: a reused chunk is not sent again.
    EXPECT_EQ(model.prompts().size(), 3u);
    // Three chunks have two joins of two line feeds each, which makes four.
    EXPECT_EQ(std::count(result.text.begin(), result.text.end(), '\n'), 4);  // blank lines at smart
    EXPECT_EQ(cleaner.aiReasonUsed(), "long dictation, 3 paragraphs, 2 reused");
}

// The changed phrase stands in the second chunk only. Its 9 is a number the speaker did not say,
// so that chunk falls back while the answers for the first and third are kept.
TEST_F(CleanerTest, AFactChangeInOneChunkKeepsThatChunksRulesText) {
    ScriptedLanguageModel model([](const std::string&, const std::string& prompt) {
        std::string text = dictationOf(prompt);
        return unicode::replacingOccurrences(text, "falcon garden", "falcon 9 garden");
    });
    Cleaner cleaner(model);
    std::string text = twelveSentences();
    auto smart = cleaner.clean(text, CleanupLevel::smart, "Notes", false);
    EXPECT_EQ(smart.note, "chunk 2 facts changed (number)");
    // ok stays true because other chunks had their answers accepted, so ok and a note can come
    // together.
    EXPECT_TRUE(smart.ok);
    EXPECT_EQ(smart.text.find("falcon 9"), std::string::npos);
    // The fallback must still hold the chunk's words, not drop the chunk.
    EXPECT_NE(smart.text.find("falcon"), std::string::npos);
}

// The first two chunks answer at once and the third takes 2 s against a limit of 1 s, so the note
// names the third alone.
TEST_F(CleanerTest, ASlowLastChunkAloneFallsBack) {
    setTimeLimitOverride(1.0);
    ScriptedLanguageModel model(echo());
    Cleaner cleaner(model);
    Cleaner::setTestFormatter([](const std::string& text) {
        // The word picks out the last chunk. The delay sits in the test formatter, which runs in
        // place of the scripted model.
        if (text.find("meadow") != std::string::npos) std::this_thread::sleep_for(std::chrono::seconds(2));
        return text;
    });
    auto result = cleaner.clean(twelveSentences(), CleanupLevel::smart, "Notes", false);
    EXPECT_EQ(result.note, "chunk 3 timed out after 1.0 s");
    EXPECT_TRUE(result.ok);
    // The 1 s limit and this 1.1 s add up to 2.1 s, just past the 2 s delay. Without the pause,
    // the call could still be running while the model and cleaner are destroyed.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // let the late call end
}

TEST_F(CleanerTest, CleanLinesKeepsMarksAndSkipsPunctuationOnlyLines) {
    // Applies the correction and drops the brackets.
    ScriptedLanguageModel model([](const std::string& instructions, const std::string& prompt) {
        std::string text = corrected()(instructions, prompt);
        return unicode::replacingOccurrences(unicode::replacingOccurrences(text, "(", ""), ")", "");
    });
    Cleaner cleaner(model);
    PowerWords::Formatted formatted;
    // The first line has a correction that calls for the model, a placeholder for a comma, and two
    // marks that must survive. The second has no letter or number and so skips the model.
    formatted.lines = {{"Tuesday, no wait, Thursday \xEE\x80\x80 ok (yes)", {"(", ")"}}, {"!", {}}};
    // Two lines need one break between them.
    formatted.breaks = {"\n"};
    auto result = cleaner.cleanLines(formatted, CleanupLevel::light, "Notes", false);
    EXPECT_EQ(result.note, "model dropped a Power word");
    // The model answered, but its answer was thrown away for the lost brackets, so it does not
    // count as a success.
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.text.find("(yes)"), std::string::npos) << result.text;
    // The last two characters show both that the break was put back and that the "!" line came
    // through as it was.
    EXPECT_EQ(result.text.substr(result.text.size() - 2), "\n!");
}

TEST_F(CleanerTest, DebugOutputShowsDictatedWordsOnlyWhenTheyMayBeLogged) {
    ScriptedLanguageModel model([](const std::string&, const std::string& prompt) {
        return "Dictation: " + dictationOf(prompt);
    });
    const std::string listRequest = "Make a list of eggs, milk and bread for the shop.";
    ::setenv("QUENDRA_DEBUG", "", 1);
    // The heading has to appear in both rounds, so debug output is on each time; only the dictated
    // words depend on the callback.
    for (bool logged : {true, false}) {
        Cleaner cleaner(model, [logged] { return logged; });
        std::string written = standardErrorOf([&] { cleaner.clean(listRequest, CleanupLevel::light, "Notes", false); });
        EXPECT_NE(written.find("model output ("), std::string::npos) << written;
        // "milk" comes from the dictation, so it may show up exactly when logging is allowed.
        EXPECT_EQ(written.find("milk") != std::string::npos, logged) << written;
    }
    ::unsetenv("QUENDRA_DEBUG");
    // With the variable unset nothing is written, even though this cleaner may log dictated words.
    Cleaner quiet(model, [] { return true; });
    EXPECT_EQ(standardErrorOf([&] { quiet.clean(listRequest, CleanupLevel::light, "Notes", false); }), "");
}

// The rows sit close to the line between command and sentence. "Make it formal" is an instruction
// while "Make sure the door is locked" is not; openings such as "Okay so can you please" and "Um,
// just" are passed over; "Fixing" does not count as "fix".
TEST(SpokenEdit, InstructionsAreToldFromOrdinarySentences) {
    struct Case {
        const char* dictation;
        bool instruction;
    };
    // The loop keeps the temporary vector alive until it ends, so the bindings may refer into it.
    for (const auto& [dictation, instruction] : std::vector<Case>{
             {"Okay so can you please make this shorter", true},
             {"Make sure the door is locked", false},
             {"Make it formal", true},
             {"Shorten.", true},
             {"Translate to German", true},
             {"Hello there", false},
             {"", false},
             {"Um, just fix the typos", true},
             {"Fixing the typos now", false},
             {"make", true}}) {
        EXPECT_EQ(Cleaner::isEditInstruction(dictation), instruction) << dictation;
    }
}

// Maps the wording of an instruction to the facts its answer must keep. Shortening or a new tone
// leaves the default set on, while a reply is a new text and turns all four listed flags off. The
// last row asks for two things and gets a set that differs from both the translation row and the
// summary row.
TEST(SpokenEdit, EachInstructionSaysWhichFactChecksHold) {
    using Checks = Cleaner::EditChecks;
    const Checks all, translation{true, true, true, true}, addition{true, true, true, false},
        change{true, false, true, false}, none{false, false, false, false};
    for (const auto& [instruction, checks] : std::vector<std::pair<const char*, Checks>>{
             {"make this shorter", all},
             {"make it more formal", all},
             {"fix the grammar", all},
             {"turn this into a list", all},
             {"translate it into French", translation},
             {"rewrite it in German", translation},
             {"add a line about the budget", addition},
             {"expand this", addition},
             {"summarize this", change},
             {"remove the last sentence", change},
             {"change Tuesday to Friday", change},
             {"write a reply", none},
             {"translate this and summarize it", {true, false, true, true}}}) {
        EXPECT_EQ(Cleaner::editChecks(instruction), checks) << instruction;
        // editKeepsContent() has to agree with the checks: true exactly where the set equals the
        // default one.
        EXPECT_EQ(Cleaner::editKeepsContent(instruction), checks == all) << instruction;
    }
}

// Takes the whole edit() path with a model that gives a fixed answer whatever it is asked, so the
// verdict depends on the instruction, the selection and that answer alone.
TEST(SpokenEdit, AnAnswerIsHeldToTheChecksItsInstructionLeavesOn) {
    struct Case {
        const char* instruction;
        const char* selection;
        const char* answer;
        const char* note;  // nullptr: taken
    };
    // Holds two names, a day, a time and a room number, so one sentence can test losing, changing
    // or keeping each. Turning 305 into 306 is reported as a number, and losing Bram along with
    // the digits as "number, name".
    const char* room = "Elena presents on Friday at 10:30 in room 305, then Bram takes questions.";
    for (const auto& [instruction, selection, answer, note] : std::vector<Case>{
             {"make it shorter", "Meet on Tuesday.", "Meet on Friday.", "facts changed (day)"},
             // A translation keeps the digits and the names; days and new capitals are its own words.
             {"translate it into Spanish", room,
              "Elena presenta el viernes a las 10:30 en la sala 305, luego Bram responde preguntas.", nullptr},
             {"translate it into German", room,
              "Elena präsentiert am Freitag um 10:30 Uhr in Raum 305, danach beantwortet Bram Fragen.", nullptr},
             {"translate it into Spanish", room, "Elena es en la entración de la entración.",
              "facts changed (number, name)"},
             {"translate it into Spanish", room,
              "Elena presenta el viernes a las 10:30 en la sala 306, luego Bram responde preguntas.",
              "facts changed (number)"},
             {"translate it into French", "Meet on Tuesday with three guests.", "Rendez-vous mardi avec 3 invités.",
              nullptr},
             // What the instruction names may come and go; nothing else.
             {"change Tuesday to Friday", "Meet on Tuesday at 3.", "Meet on Friday at 3.", nullptr},
             {"change Tuesday to Friday", "Meet on Tuesday at 3.", "Meet Anna on Friday at 3.", "facts changed (name)"},
             {"add that Anna joins", "Meet on Tuesday at 3.", "Meet on Tuesday at 3. Anna joins.", nullptr},
             {"add that Anna joins", "Meet on Tuesday at 3.", "Meet on Tuesday. Anna joins.", "facts changed (number)"},
             {"summarize this", room, "Elena presents on Friday.", nullptr},
             {"summarize this", room, "Elena presents on Friday in room 12.", "facts changed (number)"},
             {"write a reply", room, "Thanks Elena, see you at 11.", nullptr}}) {
        ScriptedLanguageModel model([answer](const std::string&, const std::string&) { return std::string(answer); });
        Cleaner cleaner(model);
        const EditResult result = cleaner.edit(selection, instruction);
        // Both fields are compared: a refused answer must leave no text behind, and an accepted
        // one no note.
        if (note)
            EXPECT_EQ(result, (EditResult{std::nullopt, std::string(note)})) << instruction << ": " << answer;
        else
            EXPECT_EQ(result, (EditResult{std::string(answer), std::nullopt})) << instruction << ": " << answer;
    }
}

// Covers answers that change no fact but are still no use as an edit: an announcement with nothing
// after it, a list nobody asked for, the same text again, or a longer one when a shorter was
// wanted.
TEST(SpokenEdit, AnAnswerThatIsNoEditSaysWhy) {
    struct Case {
        const char* instruction;
        const char* answer;
        std::optional<std::string> note;  // none: taken
    };
    // This is 43 characters long, which the "not shorter" row clearly exceeds while keeping the
    // same items and day.
    const char* selection = "We need eggs, milk and bread before Friday.";
    // The same three-item list is refused for "make it shorter" and taken for "make this a list",
    // so the instruction decides and not the shape of the answer.
    for (const auto& [instruction, answer, note] : std::vector<Case>{
             {"make it shorter", "Here's the edited text:", "refused: the answer held no text"},
             {"make it shorter", "Here is the edited text:\n\n", "refused: the answer held no text"},
             {"make it shorter", "- Eggs\n- Milk\n- Bread before Friday",
              "refused: a list the instruction did not ask for"},
             {"make it more formal", "1. We require eggs, milk and bread before Friday.",
              "refused: a list the instruction did not ask for"},
             {"make this a list", "- Eggs\n- Milk\n- Bread before Friday", std::nullopt},
             {"turn it into bullet points", "- Eggs\n- Milk\n- Bread before Friday", std::nullopt},
             {"make it shorter", "Eggs, milk, bread before Friday.", std::nullopt},
             {"make it more formal", "We need eggs, milk and bread before Friday.",
              "refused: the text came back unchanged"},
             {"make it shorter", "Before Friday, we will need to buy some eggs, some milk and some bread.",
              "refused: the answer is not shorter"},
             {"make it more formal", "Before Friday, we shall require eggs, milk and bread.", std::nullopt}}) {
        ScriptedLanguageModel model([answer](const std::string&, const std::string&) { return std::string(answer); });
        Cleaner cleaner(model);
        const EditResult result = cleaner.edit(selection, instruction);
        EXPECT_EQ(result.note, note) << instruction << ": " << answer;
        // Text and note exclude each other: an answer is either taken or explained.
        EXPECT_EQ(result.text.has_value(), !note) << instruction << ": " << answer;
    }
    // "number the steps" asks for a list without using the word, so a search for "list" would not
    // be enough.
    EXPECT_FALSE(Cleaner::editAsksForList("make it shorter"));
    EXPECT_TRUE(Cleaner::editAsksForList("number the steps"));
}

// The wrappers go and the text inside stays: an announcement, a code fence with its language tag,
// the "Text:" label of the prompt, outer spaces. Quotes around the whole answer are removed when
// the selection has none and kept when it starts with one, since they may then belong to the text.
TEST(SpokenEdit, AnswersAreTidied) {
    struct Case {
        const char* answer;
        const char* selection;
        const char* tidied;
    };
    for (const auto& [answer, selection, tidied] : std::vector<Case>{
             {"Here is the edited text:\n\nShort text.", "Long text.", "Short text."},
             {"Here\u2019s the shorter version:\nShort.", "Long.", "Short."},
             {"```markdown\n- One\n- Two\n```", "one two", "- One\n- Two"},
             {"\u201CQuoted answer\u201D", "plain", "Quoted answer"},
             {"\u201CQuoted answer\u201D", "\u201Cquoted", "\u201CQuoted answer\u201D"},
             {"Text:\nShort.", "Long.", "Short."},
             {"  \n plain \n", "x", "plain"}}) {
        EXPECT_EQ(Cleaner::tidyEditAnswer(answer, selection), tidied) << answer;
    }
}

TEST_F(CleanerTest, EditSendsTheInstructionAndTextAndCapsTheSelection) {
    std::vector<std::string> instructionsSeen;
    ScriptedLanguageModel model([&](const std::string& instructions, const std::string& prompt) {
        instructionsSeen.push_back(instructions);
        // The 6 is the length of "Text:\n", so the answer is the selection between an
        // announcement, which has to be stripped, and one added word, which has to stay.
        return "Here is the edited text:\n\n" + prompt.substr(prompt.find("Text:\n") + 6) + " Shorter.";
    });
    Cleaner cleaner(model);
    EXPECT_EQ(cleaner.edit("Long words.", "make it formal"), (EditResult{"Long words. Shorter.", std::nullopt}));
    // The prompt holds the instruction and the selection under their labels; the system text is
    // checked apart, through instructionsSeen.
    EXPECT_EQ(model.prompts().back(), "Instruction: make it formal\n\nText:\nLong words.");
    // Only an instruction that asks for a list hears how lists are written.
    cleaner.edit("Long words.", "make this a list");
    // The first edit asked for a formal tone and the second for a list. The order of the two
    // entries shows that each call got its own instructions.
    EXPECT_EQ(instructionsSeen, (std::vector<std::string>{Cleaner::editInstructions(false), Cleaner::editInstructions()}));
    // One character over the cap is refused before the model is called.
    EXPECT_EQ(cleaner.edit(std::string(6001, 'a'), "make it shorter"),
              (EditResult{std::nullopt, "selection over 6000 characters"}));
    // Exactly 6000 is still sent. This answer may be refused for another reason, as it comes back
    // longer than the selection, so only the cap's note is ruled out.
    EXPECT_NE(cleaner.edit(std::string(6000, 'a'), "make it shorter").note, "selection over 6000 characters");
    // The two short edits and the one at the cap make three prompts; the selection of 6001 sent
    // none.
    EXPECT_EQ(model.prompts().size(), 3u);
}

}  // namespace
}  // namespace quendra
