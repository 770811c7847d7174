/*
 * Checks the paragraph and correction benchmarks from record selection to printed summary. Most
 * tests write a history or recordings into a temporary home, run a benchmark with a scripted model
 * and compare the collected output, matching timings only by pattern since they vary. The scripted
 * models decide what the fact guard and the failure counts see, so the expected counts follow from
 * the text and the script. The last two tests start the real program, which gets its history and
 * settings from files in the temporary home and its model from a local server address.
 */
#include "Sources/Quendra/Shell/ParagraphBench.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include <nlohmann/json.hpp>

#include "Platform/AVFoundation/testdata/AudioFixtures.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/Process.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"
#include "Sources/Quendra/Finishing/Cleaner.hpp"
#include "Sources/Quendra/Finishing/testdata/TwelveSentences.hpp"
#include "Sources/Quendra/Shell/CommandLineSupport.hpp"
#include "tools/fakechat/FakeChatServer.hpp"

namespace quendra::ParagraphBench {
namespace {

using foundationmodels::ScriptedLanguageModel;

// The text after "Dictation:\n" of a rewrite prompt.
std::string dictationOf(const std::string& prompt) {
    // The marker is 11 characters long including its line break. A prompt without it comes back
    // whole.
    auto at = prompt.find("Dictation:\n");
    return at == std::string::npos ? prompt : prompt.substr(at + 11);
}

std::string record(const std::string& id, const std::string& raw, bool command = false) {
    // dump() without an indent writes one line and escapes line breaks inside the text, which the
    // line-by-line history file depends on.
    return nlohmann::json{{"id", id}, {"raw", raw}, {"command", command}}.dump();
}

// Gives each test its own home folder, an output buffer and two scripted models. The environments
// made here point at the models and at this fixture, so they must not outlive the test.
class ParagraphBenchTest : public ::testing::Test {
protected:
    // A benchmark changes settings that are not held in its environment, such as the time limit
    // override that run() leaves in place. Resetting them here keeps one test from influencing the
    // next, also after a failed assertion.
    void TearDown() override {
        setTimeLimitOverride(std::nullopt);
        setEditWindowsDisabled(false);
        Cleaner::setWholeTextOnly(false);
    }

    // Printed text is appended to `output`, so a test with several runs has to clear it between
    // them or expect the texts joined. The settle time of zero takes the pauses out of the tests.
    Environment environment(foundationmodels::LanguageModel& model) {
        Environment environment;
        environment.model = &model;
        environment.applicationFolder = home.root();
        environment.print = [this](const std::string& text) { output += text; };
        environment.settleSeconds = 0;
        return environment;
    }
    // Writes the records in the order given, which the loader reads as oldest first. An empty list
    // still creates the file, and that differs from having no history at all.
    void writeHistory(const std::vector<std::string>& lines) {
        std::string bytes;
        for (const auto& line : lines) bytes += line + "\n";
        foundation::writeFileAtomically(home.root() / "history.jsonl", bytes);
    }

    testing::TemporaryHome home;
    std::string output;
    // Returns the dictation unchanged, so both paths give the same words and no fact differs.
    ScriptedLanguageModel echo{[](const std::string&, const std::string& prompt) { return dictationOf(prompt); }};
    // The echo with the spoken correction applied.
    ScriptedLanguageModel corrector{[](const std::string&, const std::string& prompt) {
        // Removes the withdrawn day together with the spoken correction, turning "on Tuesday, no
        // wait, Thursday" into "on Thursday". A text without that phrase comes back as it was.
        return unicode::replacingOccurrences(dictationOf(prompt), "Tuesday, no wait, ", "");
    }};
};

TEST_F(ParagraphBenchTest, HistoryRecordsComeNewestFirstFromEitherFile) {
    EXPECT_THROW(loadHistoryRecords(home.root()), std::exception);  // neither file
    foundation::writeFileAtomically(home.root() / "history.json", "not json");
    // A file that is there but cannot be parsed fails just as a missing one does.
    EXPECT_THROW(loadHistoryRecords(home.root()), std::exception);
    foundation::writeFileAtomically(home.root() / "history.json", R"([{"id":"b"},{"id":"a"}])");
    auto legacy = loadHistoryRecords(home.root());
    ASSERT_EQ(legacy.size(), 2u);
    // The array file keeps its order, so its first entry counts as the newest; the line file
    // further down is reversed instead.
    EXPECT_EQ(legacy[0]["id"], "b");
    // One entry that is not an object empties the whole array, without an exception.
    foundation::writeFileAtomically(home.root() / "history.json", R"([{"id":"b"},3])");
    EXPECT_TRUE(loadHistoryRecords(home.root()).empty());

    // Here bad lines are dropped one at a time: the broken one, the array and the empty line go,
    // and the two objects remain. The history.json written above still exists, yet nothing of it
    // appears, so the line file takes precedence.
    writeHistory({R"({"id":"old"})", "{broken", "[1,2]", "", R"({"id":"new"})"});
    auto records = loadHistoryRecords(home.root());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["id"], "new");
    EXPECT_EQ(records[1]["id"], "old");
}

TEST_F(ParagraphBenchTest, WhichRecordsAreMeasured) {
    // The two lengths lie on either side of the limit: 500 characters are too few, 501 are enough.
    std::string exactly500(500, 'a'), over500(501, 'a');
    EXPECT_FALSE(historyItem(nlohmann::json::parse(record("x", exactly500))));
    // Long enough, but left out because it is marked as a command.
    EXPECT_FALSE(historyItem(nlohmann::json::parse(record("x", over500, true))));
    // This record has no "command" field, which does not exclude it, and its id is a number, which
    // is replaced by "?".
    auto item = historyItem(nlohmann::json::parse(R"({"raw":")" + over500 + R"(","id":7})"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->id, "?");
    // 501 characters of two bytes each: characters count, not bytes.
    std::string accented;
    for (int i = 0; i < 250; ++i) accented += "\u00e9";
    // The joined text is 500 characters in 1000 bytes. It is rejected for being at the limit,
    // where a count of bytes would have let it in.
    EXPECT_FALSE(historyItem(nlohmann::json::parse(record("x", accented + accented))));

    // The correction phrase is found despite its capital letter, and the text comes back
    // unaltered.
    EXPECT_EQ(correctionText(nlohmann::json::parse(record("x", "Tuesday, No wait, Thursday"))),
              "Tuesday, No wait, Thursday");
    EXPECT_FALSE(correctionText(nlohmann::json::parse(record("x", "Tuesday no wait Thursday", true))));
    EXPECT_FALSE(correctionText(nlohmann::json::parse(record("x", "Thursday it is"))));

    writeHistory({record("a", over500), record("b", "short"), record("c", over500), record("d", over500)});
    // A count of 0 asks for no items, although the history holds three that are long enough.
    EXPECT_TRUE(loadItems("history", 0, home.root()).empty());
    // Of "d", "c" and "a", newest first, the count of 2 keeps the first two. The short record "b"
    // does not use up a place.
    auto items = loadItems("mine", 2, home.root());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, "d");
    EXPECT_EQ(items[1].id, "c");
}

TEST_F(ParagraphBenchTest, SimilarityMediansAndPasses) {
    // Punctuation alone makes no words, and two texts without words count as equal, which avoids
    // dividing 0 by 0.
    EXPECT_DOUBLE_EQ(wordSimilarity("", "..."), 1);
    EXPECT_DOUBLE_EQ(wordSimilarity("It's the one, two.", "it's THE one two"), 1);
    // Two words, "a" and "c", match in order among 4 + 3 words, giving 2 × 2 / 7.
    EXPECT_DOUBLE_EQ(wordSimilarity("a b c d", "a x c"), 4.0 / 7);
    EXPECT_TRUE(std::isnan(median({})));
    EXPECT_DOUBLE_EQ(median({3, 1, 2}), 2);
    // For an even number of values median() averages the middle two, (1 + 4) / 2, while
    // upperMedian() below takes the larger one.
    EXPECT_DOUBLE_EQ(median({4, 1}), 2.5);
    EXPECT_TRUE(std::isnan(upperMedian({})));
    EXPECT_DOUBLE_EQ(upperMedian({4, 1}), 4);
    EXPECT_EQ(whitespaceWords(" a\tb\n c "), (std::vector<std::string>{"a", "b", "c"}));
    // The bench lines' number columns: "%5.0f", "%.3f", NaN as "nan", a wider number unpadded.
    EXPECT_EQ(fixedColumn(42.5, 0, 5), "   42");
    // Without a width the number is not padded.
    EXPECT_EQ(fixedColumn(2.4567, 3), "2.457");
    EXPECT_EQ(fixedColumn(median({}), 2), "nan");
    EXPECT_EQ(fixedColumn(123456, 0, 5), "123456");

    // Sentences of 15 words end every 6 s of talk: the first pass at 30 s, then every 12 s.
    auto passes = historyPasses(testdata::twelveSentences());
    std::vector<double> seconds;
    for (const auto& pass : passes) seconds.push_back(pass.seconds);
    // The text lasts 72 s, 180 words at 2.5 a second, and has no pass at its very end.
    EXPECT_EQ(seconds, (std::vector<double>{30, 42, 54, 66}));
    // Five sentences of 15 words, which is 30 s of talk at 2.5 words a second.
    EXPECT_EQ(passes[0].words, 75u);
    EXPECT_TRUE(passes[0].heard.ends_with("falcon garden tells how we walked along the quiet rivers slowly."));
    // Too little talk to reach a first pass, so the whole text would be formatted at the end.
    EXPECT_TRUE(historyPasses("Short. Text.").empty());
}

TEST_F(ParagraphBenchTest, WithoutAModelOnlyTheNoticeIsPrinted) {
    // The model reports itself as not enabled and has no script, so nothing may be asked of it.
    ScriptedLanguageModel absent(nullptr, ScriptedLanguageModel::Behaviour::answers,
                                 foundationmodels::Availability::notEnabled);
    // No history was written, and loading one would throw. That both calls return normally shows
    // that the model is checked first.
    run(5, "history", CleanupLevel::smart, environment(absent));
    correctionBench(5, CleanupLevel::paragraphs, environment(absent));
    const std::string notice = "No language model is available: the scripted model is unavailable. Start a model server "
                               "on this computer (llama-server with an instruction-tuned GGUF model, or Ollama) or set its "
                               "address in Settings, General.\n";
    EXPECT_EQ(output, notice + notice);
}

TEST_F(ParagraphBenchTest, ParagraphRunReusesTheBackgroundChunks) {
    // The second record is too short to be measured, so five requested dictations come down to the
    // "1/1" in the line below.
    writeHistory({record("0123456789ab", testdata::twelveSentences()), record("short", "Hi.")});
    run(5, "history", CleanupLevel::smart, environment(echo));
    std::smatch line;
    // The twelve-character id is cut to its first eight. Of three stretches two were made in the
    // background and reused, leaving one for the end. Only times are matched loosely; the counts,
    // the similarity of 1.000 and the hidden background work are fixed by the echo.
    ASSERT_TRUE(std::regex_search(
        output, line,
        std::regex(R"(\[ 1/1 +\d+s\] 01234567 chars=983 talk=72s passes=4 \| whole +\d+ ms \(ai=y\) \| end +\d+ ms )"
                   R"(\(3 chunks, 2 reused, 1 at end, 2 in background, 0 failed, 0 fact guard\) \| sim 1\.000 \| )"
                   R"(hidden=y overrun 0 ms\n)")))
        << output;
    // rfind() with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(output.rfind("paragraph bench: 1 history dictations over 500 chars, level smart, no time limit\n", 0),
              0u);
    EXPECT_NE(output.find("SUMMARY history n=1 level=smart\n  median end wait: whole "), std::string::npos);
    // Reuse is 1.00 although one stretch was made at the end, because the last stretch is not
    // counted as reusable.
    EXPECT_NE(output.find("  over 3.5 s (would paste rules text): whole 0, paragraph 0\n"
                          "  word similarity paragraph vs whole: median 1.000, min 1.000\n"
                          "  dictations split into paragraphs: 1; reuse of earlier stretches (median per dictation): "
                          "1.00\n  background not finished before speech ended: 0\n"
                          "  model failures (refusals/errors): 0\n"
                          "  fact guard: 0 of 3 stretches got rules text, in 0 of 1 dictations; whole-text path "
                          "tripped on 0 of 1\n"),
              std::string::npos)
        << output;
}

TEST_F(ParagraphBenchTest, AnEmptyRunSumsUpToNothing) {
    // Creates an empty history file; without the file the run would throw instead of printing a
    // summary.
    writeHistory({});
    run(3, "mine", CleanupLevel::paragraphs, environment(echo));
    // Medians, ratios and the minimum have no value without dictations and print as "nan", whereas
    // means and counts print as 0. Since nothing is timed, the whole output can be compared
    // exactly.
    EXPECT_EQ(output,
              "paragraph bench: 0 mine dictations over 500 chars, level paragraphs, no time limit\n"
              "language model: a scripted model\n"
              "SUMMARY mine n=0 level=paragraphs\n"
              "  median end wait: whole nan ms, paragraph-at-a-time nan ms (ratio nan); mean whole 0 ms, mean "
              "paragraph 0 ms\n"
              "  with background overrun added: median nan ms (ratio nan), mean 0 ms\n"
              "  over 3.5 s (would paste rules text): whole 0, paragraph 0\n"
              "  word similarity paragraph vs whole: median nan, min nan\n"
              "  dictations split into paragraphs: 0; reuse of earlier stretches (median per dictation): nan\n"
              "  background not finished before speech ended: 0\n"
              "  model failures (refusals/errors): 0\n"
              "  fact guard: 0 of 0 stretches got rules text, in 0 of 0 dictations; whole-text path tripped on 0 of "
              "0\n");
}

// A model that adds a number trips the fact guard on both paths; a failing one counts failures.
TEST_F(ParagraphBenchTest, FactTripsAndFailuresAreCounted) {
    writeHistory({record("a", testdata::twelveSentences())});
    // The number is added to every answer, so each of the three stretches and the whole text trips
    // the guard once.
    ScriptedLanguageModel adds([](const std::string&, const std::string& prompt) { return dictationOf(prompt) + " 42"; });
    run(1, "history", CleanupLevel::smart, environment(adds));
    // An answer turned down by the fact guard is reported as not coming from the model.
    EXPECT_NE(output.find("(ai=n)"), std::string::npos) << output;
    EXPECT_NE(output.find("fact guard: 3 of 3 stretches got rules text, in 1 of 1 dictations; whole-text path "
                          "tripped on 1 of 1\n"),
              std::string::npos)
        << output;

    // The second run would otherwise be searched together with the text of the first.
    output.clear();
    ScriptedLanguageModel fails(nullptr, ScriptedLanguageModel::Behaviour::fails);
    run(1, "history", CleanupLevel::smart, environment(fails));
    // One failure of the whole-text formatting plus one for each of the three stretches.
    EXPECT_NE(output.find("  model failures (refusals/errors): 4\n"), std::string::npos) << output;
}

TEST_F(ParagraphBenchTest, RecordingsAreRecognizedAndPassedAtWholeSeconds) {
    std::string spoken = testdata::twelveSentences();
    auto folder = home.root() / "test-recordings";
    // The folders are created out of name order, so a result in name order cannot come from the
    // order of creation. One has too short a text and one lacks its audio file.
    for (const char* name : {"b-take", "a-take", "c-short", "d-noaudio"}) {
        std::filesystem::create_directories(folder / name);
        std::string text = std::string(name) == "c-short" ? "Too short." : spoken;
        foundation::writeFileAtomically(folder / name / "record.json", nlohmann::json{{"spoken", text}}.dump());
        // Thirty seconds at 16000 samples a second, 480000 samples in all.
        if (std::string(name) != "d-noaudio") audiofixtures::writeToneWAV(folder / name / "audio.wav", 16000, {440}, 30);
    }
    std::vector<size_t> heardLengths;
    Environment bench = environment(echo);
    bench.loadRecognizer = [&]() -> Recognize {
        // The answer is the same for any samples, so the recorded lengths are what shows which
        // part of the audio was passed in. It also explains 983 characters in only 30 s of talk.
        return [&](const std::vector<float>& samples) {
            heardLengths.push_back(samples.size());
            return spoken;
        };
    };
    run(1, "recordings", CleanupLevel::smart, bench);
    // The first name in order; the whole recording, then the audio before the pass at 25 s.
    EXPECT_NE(output.find("] a-take chars=983 talk=30s passes=1 |"), std::string::npos) << output;
    // 30 × 16000 samples for the whole, then 25 × 16000 for the pass. No third entry follows, so
    // the check at 30 s, only 5 s after that pass, did not lead to another.
    EXPECT_EQ(heardLengths, (std::vector<size_t>{480000, 400000}));
    // With a count of 1 only the first usable recording is measured.
    EXPECT_EQ(output.find("b-take"), std::string::npos);

    output.clear();
    // Zero recordings is a normal run with an empty summary, unlike the missing folder below,
    // which ends in an exception.
    run(0, "recordings", CleanupLevel::smart, bench);
    EXPECT_EQ(output.rfind("paragraph bench: 0 recordings", 0), 0u) << output;
    std::filesystem::remove_all(folder);
    EXPECT_THROW(run(1, "recordings", CleanupLevel::smart, bench), std::exception);
}

TEST_F(ParagraphBenchTest, CorrectionBenchTimesWholeTextAndWindows) {
    std::string first = "We meet on Tuesday, no wait, Thursday at noon. Bring the maps. Then we walk to the lake.";
    // Records "a" and "c" hold a correction phrase and "b" does not, which gives the two
    // dictations in the heading. Length does not matter here, as all three are far below the 500
    // characters of the paragraph benchmark.
    writeHistory({record("a", first), record("b", "Nothing to correct here."), record("c", "I mean, it is Sunday.")});
    correctionBench(5, CleanupLevel::paragraphs, environment(corrector));
    std::regex lines(R"(correction bench: 2 History dictations with a correction, level paragraphs, no time limit
language model: a scripted model
\[1\] words=5 \| whole +\d+ ms \(ai=y\) \| windows +\d+ ms \(ai=y\) \| .*
\[2\] words=\d+ \| whole +\d+ ms \(ai=y\) \| windows +\d+ ms \(ai=y\) \| sent .*
SUMMARY median whole \d+ ms, windows \d+ ms
)");
    EXPECT_TRUE(std::regex_match(output, lines)) << output;
    // The windows timing sent only the correction's sentences.
    auto prompts = corrector.prompts();
    EXPECT_TRUE(std::any_of(prompts.begin(), prompts.end(),
                            [](const std::string& prompt) { return prompt.find("Bring the maps") == std::string::npos; }));

    // An empty history leaves both medians without a value, so the summary prints "nan" and not 0.
    writeHistory({});
    output.clear();
    correctionBench(5, CleanupLevel::light, environment(echo));
    EXPECT_EQ(output,
              "correction bench: 0 History dictations with a correction, level light, no time limit\n"
              "language model: a scripted model\n"
              "SUMMARY median whole nan ms, windows nan ms\n");
}

// The program on the user's history, against the model server its settings name: it says which
// model it used, takes the answers the fact guard lets through and keeps the rules text where a
// model answer changed a number.
TEST(ParagraphBenchProgram, RunsAgainstTheConfiguredServerAndNamesItsModel) {
    // Stands in for a model server: it names one model, and answers any other request with the
    // dictation itself. Only a text containing "cobalt" gets an extra number, so the fact guard
    // trips exactly where that word was sent.
    fakechat::FakeChatServer server([](const fakechat::Request& request) {
        if (request.path == "/v1/models") return fakechat::Reply::llamaModels("qwen2.5-1.5b-instruct-q4_k_m.gguf");
        std::string text = dictationOf(fakechat::userMessage(request));
        if (text.find("cobalt") != std::string::npos) text += " 42";
        return fakechat::Reply::llamaStream(text, 5);
    });
    testing::TemporaryHome home;
    // `tripping` is copied before the replacement and so keeps "cobalt". Both replacements
    // exchange six letters for six, which is why each record is still 983 characters long.
    std::string calm = testdata::twelveSentences(), tripping = calm;
    calm.replace(calm.find("cobalt"), 6, "copper");
    std::string other = calm;
    other.replace(other.find("alpine"), 6, "autumn");
    std::filesystem::create_directories(home.root() / "data" / "Quendra");
    foundation::writeFileAtomically(home.root() / "data" / "Quendra" / "history.jsonl",
                                    record("aaaa", calm) + "\n" + record("bbbb", tripping) + "\n" + record("cccc", other) + "\n");
    std::filesystem::create_directories(home.root() / "config" / "Quendra");
    // The server's address reaches the program through its settings file, so the file has to be
    // written before the program starts.
    foundation::writeFileAtomically(home.root() / "config" / "Quendra" / "defaults.json",
                                    "{\"localModelURL\": \"" + server.baseURL() + "\"}");

    // Only the count is given, so the source and the level take their defaults, "history" and
    // smart, as the first output line confirms.
    auto result = foundation::runProcess({QUENDRA_EXECUTABLE, "--paragraph-bench", "3"});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    const std::string& output = result.standardOutput;
    EXPECT_EQ(output.rfind("paragraph bench: 3 history dictations over 500 chars, level smart, no time limit\n"
                           "language model: qwen2.5-1.5b-instruct-q4_k_m.gguf at " + server.baseURL() + "\n",
                           0),
              0u)
        << output;
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n') > 3, true);
    EXPECT_NE(output.find("bbbb chars=983 talk=72s passes=4 | whole"), std::string::npos) << output;
    // The copy without "cobalt" keeps its model answer on the whole-text path, while the next
    // check expects the rules text for the one that has it.
    EXPECT_TRUE(std::regex_search(output, std::regex(R"(aaaa chars=983 talk=72s passes=4 \| whole +\d+ ms \(ai=y\))")))
        << output;
    EXPECT_TRUE(std::regex_search(output, std::regex(R"(bbbb chars=983 talk=72s passes=4 \| whole +\d+ ms \(ai=n\))")))
        << output;
    // Three dictations of three stretches each make nine. The word stands in a single stretch of
    // one dictation, so one stretch is lost there while the whole-text path loses that entire
    // dictation's model answer.
    EXPECT_NE(output.find("  model failures (refusals/errors): 0\n"
                          "  fact guard: 1 of 9 stretches got rules text, in 1 of 3 dictations; whole-text path tripped "
                          "on 1 of 3\n"),
              std::string::npos)
        << output;
}

TEST(ParagraphBenchProgram, WithNoServerItSaysSoAndHowToStartOne) {
    testing::TemporaryHome home;
    std::filesystem::create_directories(home.root() / "config" / "Quendra");
    // An address at which no server answers, so the program has a configured model but cannot
    // reach it.
    const std::string address = fakechat::refusingAddress();
    foundation::writeFileAtomically(home.root() / "config" / "Quendra" / "defaults.json",
                                    "{\"localModelURL\": \"" + address + "\"}");
    auto result = foundation::runProcess({QUENDRA_EXECUTABLE, "--paragraph-bench", "3"});
    // No model is a notice and not an error, hence status 0 with the text on standard output. No
    // history was written either, so the program must stop before looking for one.
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardOutput, "No language model is available: no model server answers at " + address +
                                         ". Start a model server on this computer (llama-server with an "
                                         "instruction-tuned GGUF model, or Ollama) or set its address in Settings, "
                                         "General.\n");
}

}  // namespace
}  // namespace quendra::ParagraphBench
