/*
 * Tests the modes at two depths. The levels run in this process, with a scripted model that is not
 * available and callbacks that record what happened, so order and output can be checked without
 * sound or waiting. The other modes run as the real program, with its settings in a temporary
 * folder and a fake chat server or a refusing address as its model. Their output is matched mostly
 * as patterns, since times and ports vary, and the server's record shows what it was asked.
 */
#include "Sources/Quendra/Shell/CleanupTestModes.hpp"

#include "Platform/AVFoundation/testdata/AudioFixtures.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/Process.hpp"
#include "Sources/Quendra/Finishing/Cleaner.hpp"
#include "Sources/Quendra/Finishing/RulePass.hpp"
#include "tools/fakechat/FakeChatServer.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>

#include <gmock/gmock.h>

namespace quendra {
namespace {

using ::testing::ElementsAre;
using ::testing::MatchesRegex;

// A greeting and a long block: the rule-based paragraph breaks split it.
const std::string kLongDictation =
    "Hi Sam. Thanks for the notes from the meeting yesterday, they were really helpful for the whole team. "
    "I went through the budget numbers again this morning and everything looks fine to me now. "
    "We should still check the travel costs before Friday so nothing surprises us later. "
    "Also the new office chairs arrive next week and somebody needs to be there to sign for them.";

struct LevelsRun {
    std::vector<std::string> events;  // "pause" and "transcribe" in the order they happened
    std::vector<std::string> printed;
};

LevelsRun runLevels(const std::string& app) {
    LevelsRun run;
    // The model reports itself as not enabled, so the levels rest on the rules and print ai=no. It
    // is declared before the cleaner that is built on it, and so outlives it.
    foundationmodels::ScriptedLanguageModel absent(nullptr, foundationmodels::ScriptedLanguageModel::Behaviour::answers,
                                                   foundationmodels::Availability::notEnabled);
    Cleaner cleaner(absent);
    runCleanupLevels([&] { run.events.push_back("transcribe"); return kLongDictation; }, cleaner, app,
                     [&] { run.events.push_back("pause"); }, [&](const std::string& line) { run.printed.push_back(line); });
    return run;
}

TEST(CleanupTestModes, EveryLevelPausesThenTranscribesAnewAndPrintsTwoLines) {
    // Were the sample ever left whole by addParagraphs, the line break check at the Paragraphs
    // level would fail for the wrong reason, and the terminal test would pass without showing
    // anything.
    ASSERT_NE(addParagraphs(kLongDictation).find('\n'), std::string::npos) << "the sample no longer splits";
    const auto run = runLevels("Notes");
    EXPECT_THAT(run.events, ElementsAre("pause", "transcribe", "pause", "transcribe", "pause", "transcribe", "pause",
                                        "transcribe"));
    // Four levels with two calls to print each. The timing line of level n is at 2n and its raw
    // and out lines together at 2n + 1, so the indexes below rest on this count.
    ASSERT_EQ(run.printed.size(), 8u);
    const char* titles[] = {"Turbo", "Light", "Paragraphs", "Smart"};
    for (size_t level = 0; level < 4; ++level) {
        EXPECT_THAT(run.printed[2 * level],
                    MatchesRegex("\\[" + std::string(titles[level]) + "\\] asr=[0-9]+ms cleanup=[0-9]+ms ai=no"));
        EXPECT_EQ(run.printed[2 * level + 1].rfind("  raw: " + kLongDictation + "\n  out: ", 0), 0u);
    }
    // The 8 is the length of the marker itself: a line break, two spaces, "out:" and a space. The
    // sample has no line break of its own, so the first match cannot lie in the raw text.
    const auto out = [&](size_t level) { return run.printed[2 * level + 1].substr(run.printed[2 * level + 1].find("\n  out: ") + 8); };
    EXPECT_EQ(out(0), kLongDictation);  // Turbo leaves the words as heard
    EXPECT_NE(out(2).find('\n'), std::string::npos) << out(2);
}

TEST(CleanupTestModes, ATerminalNeverGetsRuleBasedParagraphs) {
    const auto run = runLevels("Terminal");
    ASSERT_EQ(run.printed.size(), 8u);
    // Index 5 is 2 × 2 + 1, the Paragraphs level's text. The search starts one past the marker's
    // own line break, so it finds only breaks within the cleaned text.
    EXPECT_EQ(run.printed[5].find('\n', run.printed[5].find("\n  out: ") + 1), std::string::npos) << run.printed[5];
}

// The program with its user folders in a folder of the test's own, `input` on its standard input.
foundation::ProcessResult runProgram(const audiofixtures::TemporaryFolder& folder, std::vector<std::string> arguments,
                                     std::optional<std::string> input = std::nullopt) {
    // env sets the variables for the child alone, which keeps the settings and state of whoever
    // runs the tests out of them.
    std::vector<std::string> command = {"env", "HOME=" + folder.path().string(), "XDG_STATE_HOME=" + folder.path().string(),
                                        "XDG_CONFIG_HOME=" + folder.path().string(),
                                        "XDG_DATA_HOME=" + folder.path().string(), QUENDRA_EXECUTABLE};
    command.insert(command.end(), arguments.begin(), arguments.end());
    foundation::ProcessOptions options;
    options.standardInput = std::move(input);
    return foundation::runProcess(command, options);
}

// The settings the program reads: the model server at `address`.
void useModelServer(const audiofixtures::TemporaryFolder& folder, const std::string& address) {
    std::filesystem::create_directories(folder.path() / "Quendra");
    // The address goes into the JSON as it is, so it must hold no quote or backslash. The file has
    // to be written before the program starts, which reads it for itself.
    foundation::writeFileAtomically(folder.path() / "Quendra" / "defaults.json",
                                    "{\"localModelURL\": \"" + address + "\", \"localModelName\": \"\"}");
}

TEST(CleanupTestModes, CommandTestWithoutAModelPrintsFailed) {
    const audiofixtures::TemporaryFolder folder;
    // A refusing address takes the mode through to its failure without a model. A failed edit is a
    // result to print, so the status is still 0.
    useModelServer(folder, fakechat::refusingAddress());
    const auto result = runProgram(folder, {"--command-test", "make this shorter", "Some text."});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_THAT(result.standardOutput,
                MatchesRegex("is instruction: true\nlanguage model: no model server answers at http://127.0.0.1:[0-9]+\n"
                             "rewrite=[0-9]+ms\n\\(failed\\)\nwhy: no language model\n"));
    const auto plain = runProgram(folder, {"--command-test", "hello there", "Some text."});
    EXPECT_EQ(plain.standardOutput.rfind("is instruction: false\n", 0), 0u) << plain.standardOutput;
    // Too few arguments are refused as an unknown option before the mode begins. The modes rely on
    // that, as they read arguments[2] and arguments[3] without a check of their own.
    for (const std::vector<std::string>& tooFew : {std::vector<std::string>{"--command-test", "make this shorter"},
                                                  std::vector<std::string>{"--test"}}) {
        const auto usage = runProgram(folder, tooFew);
        EXPECT_EQ(usage.exitStatus, 2) << tooFew[0];
        EXPECT_EQ(usage.standardError, "Unknown option " + tooFew[0] + "; not starting the app.\n");
    }
}

TEST(CleanupTestModes, CommandTestEditsWithTheConfiguredServerAndNamesItsModel) {
    fakechat::FakeChatServer server([](const fakechat::Request& request) {
        if (request.path == "/v1/models") return fakechat::Reply::ollamaModels({"qwen2.5:1.5b"});
        return fakechat::Reply::ollamaStream("Short text.");
    });
    const audiofixtures::TemporaryFolder folder;
    // The address may be given with its "/v1": the list is still asked for at /v1/models, and the
    // printed line leaves the suffix out.
    useModelServer(folder, server.baseURL() + "/v1");
    const auto result = runProgram(folder, {"--command-test", "make this shorter", "Some longer text."});
    EXPECT_THAT(result.standardOutput,
                MatchesRegex("is instruction: true\nlanguage model: qwen2.5:1.5b at " + server.baseURL() +
                             "\nmodel answer for \"Some longer text.\" \\([0-9.]+ s, \\? tokens of [0-9]+, ended\\):\n"
                             "  \\| Short text.\n  fact guard: kept\nrewrite=[0-9]+ms\nShort text.\n"));
    ASSERT_EQ(server.requests().size(), 2u);  // the list, then the edit
    EXPECT_EQ(fakechat::userMessage(server.requests()[1]), "Instruction: make this shorter\n\nText:\nSome longer text.");
}

// What a dictation becomes, and why: the prewarm and the words' time, the rules text, the reason,
// the model's answer with its tokens and each check's verdict, then how the text came about and
// what would be pasted.
TEST(CleanupTestModes, FinishTestShowsEachStepAndEachVerdict) {
    fakechat::FakeChatServer server([](const fakechat::Request& request) {
        if (request.path == "/v1/models") return fakechat::Reply::llamaModels("SmolLM2-135M-Instruct-F16.gguf");
        // The answer keeps the withdrawn day and ends with an echo of the prompt's "App:" line.
        // The echo is not in the printed answer, and the fact guard turns the rest down, as
        // Thursday is lost and Tuesday kept; the rules text is then what would be pasted.
        return fakechat::Reply::llamaGeneration(request, "Let's meet on Tuesday at the cafe.\nApp: Notes");
    });
    const audiofixtures::TemporaryFolder folder;
    useModelServer(folder, server.baseURL());
    // Ten words at 2.5 a second make the 4.0 s expected below, which this test really waits.
    const auto result =
        runProgram(folder, {"--finish-test", "Let's meet on Tuesday, no wait, Thursday at the cafe.", "Slack"});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_THAT(result.standardOutput,
                MatchesRegex("language model: SmolLM2-135M-Instruct-F16.gguf at .*\n"
                             "app: Slack, level [A-Za-z]+\n"
                             "prewarm, then 4.0 s of speech\n"
                             "rules: Let's meet on Tuesday, no wait, Thursday at the cafe.\n"
                             "model pass: for \"no wait\"\n"
                             "model answer for \"Let's meet on Tuesday, no wait, Thursday at the cafe.\" "
                             "\\([0-9.]+ s, 12 tokens of [0-9]+, ended\\):\n"
                             "  \\| Let's meet on Tuesday at the cafe.\n"
                             "  word check: kept\n"
                             "  fact guard: facts changed \\(day\\): day lost thursday; day kept withdrawn tuesday\n"
                             "cleaned: Let's meet on Tuesday, no wait, Thursday at the cafe.\n"
                             "finishing=[0-9]+ms\n"
                             "how: rules \\(ai facts changed \\(day\\)\\)\n"
                             "pasted: Let's meet on Tuesday, no wait, Thursday at the cafe.\n"));
    // As at a recording's start: both kinds of instructions with the prompt's opening, then the rewrite.
    const auto requests = server.requests();
    // The list of models, two warm-ups and the rewrite. The warm-ups share a user message that
    // stops where the dictation would begin, and differ in their system message.
    ASSERT_EQ(requests.size(), 4u);
    for (size_t warmUp : {1, 2}) EXPECT_EQ(fakechat::userMessage(requests[warmUp]), "App: Slack\n\nDictation:\n");
    EXPECT_NE(fakechat::systemMessage(requests[1]), fakechat::systemMessage(requests[2]));
}

// Rows in one process, as the application takes one dictation after another, each between its
// marks. The server goes on reading the first row's prompt after the program gave up on it, and the
// second row's request is never sent meanwhile: that row gets the rules text at once, which a
// process of its own, knowing nothing of the first, would not do.
TEST(CleanupTestModes, FinishTestRowsRunInOneProcessAsTheApplicationTakesThem) {
    fakechat::FakeChatServer server(
        [](const fakechat::Request& request) {
            if (request.path == "/v1/models") return fakechat::Reply::llamaModels("m.gguf");
            fakechat::Reply reply = fakechat::Reply::llamaGeneration(request, "Let's meet on Thursday.");
            // Only the first row's rewrite names Tuesday, so only that request is read slowly: 6
            // against the time limit of 1 set below. With a single slot, it leaves no room for the
            // second row's.
            if (fakechat::userMessage(request).find("Tuesday") != std::string::npos) reply.reading = 6;
            return reply;
        },
        {.slots = 1});
    const audiofixtures::TemporaryFolder folder;
    std::filesystem::create_directories(folder.path() / "Quendra");
    // Written here and not by useModelServer because the time limit must be set too; at 1 the
    // first row gives up long before the server has read its prompt.
    foundation::writeFileAtomically(folder.path() / "Quendra" / "defaults.json",
                                    "{\"localModelURL\": \"" + server.baseURL() +
                                        "\", \"localModelName\": \"\", \"formatterTimeLimit\": 1}");
    const auto result = runProgram(folder, {"--finish-test", "-"},
                                   "clean\tNotes\tMeet Tuesday, no wait, Thursday.\n"
                                   "clean\tNotes\tCall Anna, no wait, Maria.\n");
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    // The call given up on traces its line as it unwinds, among the row's last lines but in its row.
    const std::string& out = result.standardOutput;
    const auto rowEnd = out.find("end of row 1\n");
    ASSERT_NE(rowEnd, std::string::npos) << out;
    // The first part stops short of the end mark and the second begins with it. The cancelled
    // call's line has to be in the first, which shows that the end mark waited for it.
    const std::string first = out.substr(0, rowEnd), second = out.substr(rowEnd);
    EXPECT_THAT(first, MatchesRegex("language model: m.gguf at [^\n]*\nrow 1\n.*\nhow: rules \\(ai timed out after "
                                    "1.0 s\\)\n.*pasted: Meet Tuesday, no wait, Thursday.\n.*"));
    EXPECT_THAT(first, MatchesRegex(".*\nmodel call for \"Meet Tuesday, no wait, Thursday.\" \\([0-9.]+ s\\): failed: "
                                    "The operation was cancelled.\n.*"));
    // This pattern has no open tail: the second row sends no request, so no late line of a
    // cancelled call may follow.
    EXPECT_THAT(second, MatchesRegex("end of row 1\nrow 2\n.*\nhow: rules \\(ai [^\n]*still reading a request "
                                     "given up on[^\n]*\\)\npasted: Call Anna, no wait, Maria.\nend of row 2\n"));
    std::vector<std::string> sent;
    for (const auto& request : server.requests())
        if (request.path == "/v1/chat/completions") sent.push_back(fakechat::userMessage(request));
    // The pasted text alone would not prove that the request was held back, as a timeout also
    // gives the rules text; the server's record does.
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const std::string& user) { return user.find("Maria") != std::string::npos; }), 0);

    EXPECT_EQ(runProgram(folder, {"--finish-test", "-"}, "clean\tNotes\n").exitStatus, 2);
}

}  // namespace
}  // namespace quendra
