#include "Sources/Quendra/Shell/CommandLine.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/Process.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/Foundation/testdata/ScratchRoot.hpp"
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"
#include "Sources/Quendra/SelfTest/Suites.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Settings/SideFiles.hpp"
#include "Sources/Quendra/Transcription/AgentSkill.hpp"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <optional>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

namespace quendra {
namespace {

// Runs the real executable: exit statuses and the split between standard output and standard
// error are what the command line promises.
foundation::ProcessResult runQuendra(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), QUENDRA_EXECUTABLE);
    return foundation::runProcess(arguments);
}

// The history sits above the settings, so the launch hands its reader to the shared settings:
// on a first start (no command word stored) a history with a dictation keeps the older word
// "Power", an empty one gives the pet name. Each case runs in a fresh process, since the shared
// settings are made once.
TEST(CommandLineDeathTest, LaunchHandsTheHistoryToTheSharedSettings) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Made here, the scratch root is the children's too: what a child leaves, as it leaves by
    // _Exit, goes with this process.
    testscratch::root();
    for (bool dictated : {true, false}) {
        EXPECT_EXIT(
            {
                testing::TemporaryHome home;
                if (dictated) {
                    std::filesystem::create_directories(SideFiles::appFolder());
                    foundation::writeFileAtomically(SideFiles::appFolder() / "history.jsonl",
                                                    std::string("{\"text\":\"hi\"}\n"));
                }
                runCommandLine({"quendra", "--no-such-mode"});
                const bool handed = Settings::shared().commandWord.get() == (dictated ? "Power" : "Quenny");
                std::error_code ignored;  // _Exit runs no destructor: the home goes first
                std::filesystem::remove_all(home.root(), ignored);
                std::_Exit(handed ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << (dictated ? "with a dictation" : "without one");
    }
}

TEST(CommandLine, UsageHasItsNineLines) {
    std::string text = usageText() + "\n";
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0],
              "Usage: Quendra --transcribe <audio or video file> [--speakers] [--format "
              "text|timestamped|markdown|srt|vtt] [--output <file or folder>] [--verbose]");
    EXPECT_EQ(lines[5],
              "Transcribes on this computer; nothing is uploaded. Prints the transcript to standard "
              "output unless --output is given.");
    EXPECT_EQ(lines[6], "");
    EXPECT_EQ(lines[8], "Codex and other agents to use this command. Settings → General → AI "
                        "Agents can install it.");
}

TEST(CommandLine, ExitStatusesAndStreams) {
    struct Row {
        std::vector<std::string> arguments;
        int status;
        std::string standardOutput;
        std::string standardError;
    };
    const std::string usage = usageText() + "\n";
    // Nothing listens on the model server's default address here.
    const std::string noModel =
        "No language model is available: no model server answers at http://127.0.0.1:8080. Start a model server "
        "on this computer (llama-server with an instruction-tuned GGUF model, or Ollama) or set its address in "
        "Settings, General.\n";
    const Row rows[] = {
        {{"--help"}, 0, usage, ""},
        {{"-h", "anything", "--more"}, 0, usage, ""},
        {{"--bogus"}, 2, "", "Unknown option --bogus; not starting the app.\n"},
        {{"--"}, 2, "", "Unknown option --; not starting the app.\n"},
        {{"--HELP"}, 2, "", "Unknown option --HELP; not starting the app.\n"},
        {{"--skill", "x"}, 2, "", "Unknown option --skill; not starting the app.\n"},
        {{"--selftest", "extra"}, 2, "", "Unknown option --selftest; not starting the app.\n"},
        {{"--selftest-bar-position", "x"}, 2, "", "Unknown option --selftest-bar-position; not starting the app.\n"},
        {{"--selftest-speed", "x"}, 2, "", "Unknown option --selftest-speed; not starting the app.\n"},
        {{"--paragraph-bench", "5"}, 0, noModel, ""},
        {{"--paragraph-bench", "+0", "recordings", "light"}, 0, noModel, ""},
        {{"--correction-bench", "5"}, 0, noModel, ""},
        {{"--paragraph-demo"}, 0, noModel, ""},
        {{"--paragraph-demo", "fast"}, 0, noModel, ""},
        {{"--correction-bench", "abc"}, 2, "", "Unknown option --correction-bench; not starting the app.\n"},
        {{"--paragraph-bench"}, 2, "", "Unknown option --paragraph-bench; not starting the app.\n"},
        {{"--paragraph-bench", "-3"}, 2, "", "Unknown option --paragraph-bench; not starting the app.\n"},
        {{"--render-setup"}, 2, "", "Unknown option --render-setup; not starting the app.\n"},
        {{"--render-setup", "a", "b"}, 2, "", "Unknown option --render-setup; not starting the app.\n"},
    };
    for (const auto& row : rows) {
        auto result = runQuendra(row.arguments);
        EXPECT_EQ(result.exitStatus, row.status) << row.arguments[0];
        EXPECT_EQ(result.standardOutput, row.standardOutput) << row.arguments[0];
        EXPECT_EQ(result.standardError, row.standardError) << row.arguments[0];
    }
}

// A reader that closed its end before the program wrote a byte makes the write fail; the
// program is not ended by SIGPIPE (a clipboard reader closing early must not end the app).
TEST(CommandLine, AClosedReaderDoesNotEndTheProgramBySigpipe) {
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    close(ends[0]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    char program[] = QUENDRA_EXECUTABLE, help[] = "--help";
    char* argv[] = {program, help, nullptr};
    pid_t child = -1;
    ASSERT_EQ(posix_spawn(&child, program, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
}

// Every mode that takes a file, a folder or a name, given an empty one, one that does not exist
// and one that is not what the mode reads: it ends with status 1 or 2 and says why, never with
// an abort or a signal. No model can be had (the sources are a closed port here) and no display
// is there, so a mode that would get that far fails on that, as a mode must.
TEST(CommandLine, EveryModeRefusesAnEmptyAMissingAndAMalformedArgumentWithAReason) {
    testing::TemporaryHome home;
    const auto malformed = home.root() / "malformed.wav";
    // Neither audio nor the JSON a mode reads, nor even text.
    foundation::writeFileAtomically(malformed, std::string("{\"not\": [\"what \xff\xfe the mode reads\"]}\n"));
    const auto plainFile = home.root() / "plain";
    foundation::writeFileAtomically(plainFile, std::string("x"));
    const std::string missing = (home.root() / "missing.wav").string();
    const std::string underAFile = (plainFile / "folder").string();
    // "@" stands for the argument under test. The probes and "--command-test" take texts or
    // names, of which only an empty one is wrong in itself.
    const std::set<std::string> takingTexts = {"--command-test", "--finish-test", "--paste-test", "--read-probe", "--clip-reader",
                                               "--learn-test"};
    const std::vector<std::vector<std::string>> modes = {
        {"--transcribe", "@"},
        {"--transcribe", malformed.string(), "--output", "@"},
        {"--listen-file", "@"},
        {"--listen-soak", "@", "1"},
        {"--read-aloud-audit", "@"},
        {"--test", "@"},
        {"--test-model", "@"},
        {"--bench", "@"},
        {"--log-check-summary", "@"},
        {"--read-probe", "@"},
        {"--paste-test", "@"},
        {"--clip-reader", "@", "1"},
        {"--learn-test", "@", "text", "1"},
        {"--command-test", "@", "text"},
        {"--finish-test", "@"},
        {"--export-sounds", "@"},
        {"--render-setup", "@"},
    };
    foundation::ProcessOptions options;
    options.environment = {{"DISPLAY", ""},
                           {"WAYLAND_DISPLAY", ""},
                           {"QUENDRA_MODELS", "http://127.0.0.1:9/models"},
                           {"QUENDRA_MODELS_FALLBACK", "http://127.0.0.1:9"}};
    for (const auto& mode : modes) {
        const bool writes = mode[0] == "--export-sounds" || mode[0] == "--render-setup";
        std::vector<std::string> wrong{std::string()};
        if (!takingTexts.count(mode[0])) {
            wrong.push_back(writes ? underAFile : missing);
            wrong.push_back(writes ? underAFile : malformed.string());
        }
        for (const std::string& argument : wrong) {
            std::vector<std::string> arguments{"timeout", "120", QUENDRA_EXECUTABLE};
            for (const auto& word : mode) arguments.push_back(word == "@" ? argument : word);
            const auto result = foundation::runProcess(arguments, options);
            const std::string label = mode[0] + " '" + argument + "'";
            EXPECT_TRUE(result.exitStatus == 1 || result.exitStatus == 2)
                << label << ": status " << result.exitStatus << ", " << result.standardError;
            EXPECT_FALSE(result.standardError.empty() && result.standardOutput.empty()) << label << ": no reason";
        }
    }
}

// The modes that read a text file refuse a pipe (which would block them) and a device (which
// would feed them without end) at once, as --transcribe does, naming what the path is.
TEST(CommandLine, FileReadingModesRefusePipesAndDevices) {
    testing::TemporaryHome home;
    const auto pipe = home.root() / "texts.json";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    struct Row {
        std::vector<std::string> mode;
        std::string message;
    };
    const Row rows[] = {
        {{"--read-aloud-audit", pipe.string()}, "is a pipe"},
        {{"--read-aloud-audit", "/dev/zero"}, "/dev/zero is a character device"},
        {{"--log-check-summary", pipe.string()}, "can't read " + pipe.string()},
        {{"--log-check-summary", "/dev/zero"}, "can't read /dev/zero"},
    };
    for (const auto& row : rows) {
        std::vector<std::string> arguments{"timeout", "20", QUENDRA_EXECUTABLE};
        arguments.insert(arguments.end(), row.mode.begin(), row.mode.end());
        const auto result = foundation::runProcess(arguments);
        EXPECT_EQ(result.exitStatus, 1) << row.mode[0] << " " << row.mode[1];
        EXPECT_NE((result.standardError + result.standardOutput).find(row.message), std::string::npos)
            << result.standardError << result.standardOutput;
    }
}

// Saves killed part way leave their "<file>.tmp-XXXXXX" copies; once they are a minute old the
// next launch (any mode) removes every one of them, and the settings file itself is whole.
TEST(CommandLine, ALaunchRemovesTheCopiesThatKilledSavesLeft) {
    testing::TemporaryHome home;
    const auto folder = home.root() / "config" / "Quendra";
    const auto file = folder / "defaults.json";
    std::filesystem::create_directories(folder);
    foundation::UserDefaults(file).set("count", int64_t(-1));
    auto leftovers = [&] {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().find(".tmp-") != std::string::npos) found.push_back(entry.path());
        return found;
    };
    for (int kill = 0; kill < 200 && leftovers().size() < 5; ++kill) {
        const pid_t saver = ::fork();
        if (saver == 0) {
            foundation::UserDefaults defaults(file);
            for (int64_t n = 0;; ++n) defaults.set("count", n);
        }
        ::usleep(static_cast<useconds_t>(200 + (kill * 997) % 3000));
        ::kill(saver, SIGKILL);
        ::waitpid(saver, nullptr, 0);
    }
    const auto left = leftovers();
    ASSERT_FALSE(left.empty()) << "no save was caught part way";
    for (const auto& copy : left)
        std::filesystem::last_write_time(copy, std::filesystem::file_time_type::clock::now() - std::chrono::minutes(2));
    EXPECT_EQ(runQuendra({"--help"}).exitStatus, 0);
    EXPECT_TRUE(leftovers().empty());
    std::string problem;
    EXPECT_TRUE(foundation::UserDefaults::decode(foundation::readFileText(file), problem)) << problem;
}

// The skill names the executable that printed it (the path /proc/self/exe gives).
TEST(CommandLine, SkillPrintsTheTextForThisExecutable) {
    auto result = runQuendra({"--skill"});
    EXPECT_EQ(result.exitStatus, 0);
    const auto executable = std::filesystem::canonical(QUENDRA_EXECUTABLE).string();
    EXPECT_EQ(result.standardOutput, agentSkillText(executable) + "\n");
    EXPECT_NE(result.standardOutput.find("\"" + executable + "\" --transcribe <file>"), std::string::npos);
    EXPECT_EQ(result.standardError, "");
}

// The whole self-test, one run of the program and one inside this process (the only runs of the
// whole self-test among the tests: each takes half a minute): on a first start (no settings yet)
// it passes, prints its suites in the order of the run, runs the log checker's gold cases of this
// build's checkout and, changing no setting, writes no settings file; and both runs print the
// same lines.
TEST(CommandLine, SelfTestPrintsTheSuitesAndPasses) {
    testing::TemporaryHome home;
    auto result = runQuendra({"--selftest"});
    EXPECT_FALSE(std::filesystem::exists(home.root() / "config" / "Quendra"));
    EXPECT_EQ(result.exitStatus, 0) << result.standardOutput;
    EXPECT_EQ(result.standardOutput.find("FAIL"), std::string::npos) << result.standardOutput;
    // Lines of the suites in the order of the run: each is found after the one before it.
    size_t previous = 0;
    for (const char* line : {"All checks passed.\n", "Paragraph checks passed.\n", "ok   fact guard: a time changed\n",
                             "Fact guard checks passed.\n", "Power word checks passed.\n", "ok   command word: ",
                             "Power preview, stray wake and live wake checks passed.\n", "Auto-add checks passed.\n",
                             "Browser focus checks passed.\n", "cancel keep: all passed\n",
                             "ok   word count: sliding English windows: the count never drops\n",
                             "word count: all passed\n",
                             "ok   preview language: French only: stray Polish is skipped\n",
                             "Log check checks passed.\n", "speed: all passed\n",
                             "ok   bar position: Top: centred, 12 pt under the tray\n"}) {
        const size_t at = result.standardOutput.find(line, previous);
        ASSERT_NE(at, std::string::npos) << line << " is missing or out of order";
        previous = at;
    }
    EXPECT_EQ(result.standardOutput.find("skip log check: no site/tools/log-help/cases"), std::string::npos);
    EXPECT_NE(result.standardOutput.find("ok   log check gold: "), std::string::npos);
    // The same run inside this process says the same, line for line: no check depends on the
    // process it runs in, or on the time it runs at.
    SelfTest::OutputCapture capture;
    EXPECT_EQ(SelfTest::runSelfTestMode(), 0);
    EXPECT_EQ(capture.text(), result.standardOutput);
}

TEST(CommandLine, ASingleSuiteModeRunsThatSuiteAlone) {
    auto result = runQuendra({"--selftest-bar-position"});
    EXPECT_EQ(result.exitStatus, 0) << result.standardOutput;
    EXPECT_EQ(result.standardOutput.find("FAIL"), std::string::npos) << result.standardOutput;
    EXPECT_EQ(result.standardOutput.find("preview language"), std::string::npos);
    for (const char* line : {"ok   bar position: Bottom (default): 460,85 on the test screen\n",
                             "ok   bar position: drop past the edge: snaps fully on screen\n",
                             "ok   bar position: no em dashes in the bar position words\n"})
        EXPECT_NE(result.standardOutput.find(line), std::string::npos) << line;
}

// On a first start (no settings yet) a mode that changes no setting leaves no settings file (the
// self-test's run is SelfTestPrintsTheSuitesAndPasses).
TEST(CommandLine, ModesThatChangeNoSettingWriteNoSettingsFile) {
    testing::TemporaryHome home;
    for (std::vector<std::string> arguments : {std::vector<std::string>{"--help"},
                                               {"--transcribe", (home.root() / "missing.wav").string()}}) {
        auto result = runQuendra(arguments);
        EXPECT_NE(result.exitStatus, 2) << arguments[0];
        EXPECT_FALSE(std::filesystem::exists(home.root() / "config" / "Quendra")) << arguments[0];
    }
}

TEST(CommandLine, WithoutAModeAndWithoutADisplaySaysItNeedsAGraphicalSession) {
    foundation::ProcessOptions noDisplay;
    noDisplay.environment = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
    for (std::vector<std::string> arguments :
         {std::vector<std::string>{}, {"--ask"}, {"notes.txt", "--help"}, {"-x"}, {"quendra://toggle"}}) {
        arguments.insert(arguments.begin(), QUENDRA_EXECUTABLE);
        auto result = foundation::runProcess(arguments, noDisplay);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.standardOutput, "");
        EXPECT_EQ(result.standardError, "Quendra needs a graphical session (no display found).\n");
    }
}

// Without a display: every image into a new nested folder, nothing printed, no setting
// written; a second run replaces them; a folder under a plain file fails with status 1.
TEST(CommandLine, RenderSetupDrawsEveryScreenWithoutADisplay) {
    testing::TemporaryHome home;
    struct NoDisplay {
        std::optional<std::string> x11, wayland;
        NoDisplay() {
            for (auto [name, kept] : {std::pair{"DISPLAY", &x11}, std::pair{"WAYLAND_DISPLAY", &wayland}}) {
                if (const char* value = std::getenv(name)) *kept = value;
                ::unsetenv(name);
            }
        }
        ~NoDisplay() {
            if (x11) ::setenv("DISPLAY", x11->c_str(), 1);
            if (wayland) ::setenv("WAYLAND_DISPLAY", wayland->c_str(), 1);
        }
    } noDisplay;
    const auto folder = home.root() / "shots" / "a" / "b";
    auto result = runQuendra({"--render-setup", folder.string()});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, "");
    size_t images = 0;
    for (const auto& file : std::filesystem::directory_iterator(folder)) images += file.path().extension() == ".png";
    EXPECT_EQ(images, 68u);
    for (const char* name : {"1-welcome.png", "1-welcome-dark.png", "tips-4-done-dark.png", "guide-panel.png",
                             "whats-new-existing-no-version-dark.png"})
        EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
    EXPECT_FALSE(std::filesystem::exists(home.root() / "config" / "Quendra"));

    foundation::writeFileAtomically(folder / "1-welcome.png", std::string("not a picture"));
    EXPECT_EQ(runQuendra({"--render-setup", folder.string()}).exitStatus, 0);
    EXPECT_NE(foundation::readFileText(folder / "1-welcome.png").substr(1, 3), "ot ");
    EXPECT_EQ(foundation::readFileText(folder / "1-welcome.png").substr(1, 3), "PNG");

    foundation::writeFileAtomically(home.root() / "plain", std::string("a file"));
    auto failed = runQuendra({"--render-setup", (home.root() / "plain" / "shots").string()});
    EXPECT_EQ(failed.exitStatus, 1);
    EXPECT_EQ(failed.standardOutput, "");
    EXPECT_NE(failed.standardError.find("could not make the folder"), std::string::npos);
}

}  // namespace
}  // namespace quendra
