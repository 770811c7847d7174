/*
 * Chooses what the process does from its first argument. A static table pairs option names with
 * conditions on the arguments and a body that returns the exit status; small wrappers around a
 * body add checks for a readable file or a non-empty value. The dispatcher first does the start-up
 * work that modes and the desktop app share, then runs the first row that fits. An option that
 * fits no row is a usage error if it starts with "--", apart from "--ask"; other starts go on to
 * the desktop application.
 */
#include "Sources/Quendra/Shell/CommandLine.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/Folders.hpp"
#include "Platform/Linux/LinuxDesktopServices.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Bar/BarPlacement.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/History/HistoryFile.hpp"
#include "Sources/Quendra/History/HistorySelfTest.hpp"
#include "Sources/Quendra/Hotkey/LinkInvocation.hpp"
#include "Sources/Quendra/LogCheck/LogCheckSummary.hpp"
#include "Sources/Quendra/SetupWindow/SetupPreviewRenderer.hpp"
#include "Sources/Quendra/SelfTest/SpeedSuite.hpp"
#include "Sources/Quendra/SelfTest/Suites.hpp"
#include "Sources/Quendra/Shell/Bench.hpp"
#include "Sources/Quendra/Shell/CleanupTestModes.hpp"
#include "Sources/Quendra/Shell/FirstUse.hpp"
#include "Sources/Quendra/Shell/ClipboardProbes.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Settings/SideFiles.hpp"
#include "Sources/Quendra/Shell/LearnTest.hpp"
#include "Sources/Quendra/Shell/LinuxDesktop.hpp"
#include "Sources/Quendra/Shell/ListenCommands.hpp"
#include "Sources/Quendra/Shell/MicCommands.hpp"
#include "Sources/Quendra/Shell/ModelChecks.hpp"
#include "Sources/Quendra/Shell/ParagraphBenchModes.hpp"
#include "Sources/Quendra/Shell/ReadAloudAudit.hpp"
#include "Sources/Quendra/Shell/ReadProbe.hpp"
#include "Sources/Quendra/Shell/PocketTest.hpp"
#include "Sources/Quendra/Shell/ReadSpeedBench.hpp"
#include "Sources/Quendra/Shell/SoundCommands.hpp"
#include "Sources/Quendra/Shell/TranscribeCommand.hpp"
#include "Sources/Quendra/Transcription/AgentSkill.hpp"
#include "Sources/Quendra/Transcription/TranscriptFormat.hpp"
#include "Sources/Quendra/Updates/CheckUpdateMode.hpp"
#include "Sources/Quendra/Updates/RollbackSelfTest.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <unistd.h>

namespace quendra {
namespace {

using foundation::writeAll;

// One row of the mode table: the option, the arity condition on the argument count (program
// path included) and the mode's body, which returns the exit status.
struct ModeRow {
    // Names that share one body. The body can tell them apart by arguments[1], as the row for
    // "--transcribe", "--help" and "-h" does.
    std::vector<std::string> options;
    // Asked before the two functions below. They index the arguments without a bounds check, so a
    // row that reads arguments[3] must admit no count under 4.
    std::function<bool(size_t count)> arityHolds;
    std::function<int(const std::vector<std::string>& arguments)> run;
    // A further condition on the arguments themselves, when the row has one.
    std::function<bool(const std::vector<std::string>& arguments)> argumentsHold = nullptr;
};

using ModeRun = std::function<int(const std::vector<std::string>& arguments)>;

// The mode, run once the argument at `index` names a file it can read: none named is a usage
// error (status 2), an unreadable one fails (status 1), both with the reason.
ModeRun readingFile(size_t index, ModeRun run) {
    // The body is moved into the returned closure, which the table then keeps. A check here runs
    // when the mode is started, not when the table is built.
    return [index, run = std::move(run)](const std::vector<std::string>& arguments) {
        const std::string& option = arguments[1];
        const std::string& path = arguments[index];
        if (path.empty()) {
            writeAll(STDERR_FILENO, option + " needs a file; an empty argument names none.\n");
            return 2;
        }
        // errno is saved at once, because the folder test that follows may change it.
        const int unreadable = ::access(path.c_str(), R_OK) == 0 ? 0 : errno;
        std::error_code error;
        // A folder can pass the access test, so it needs its own. The overload with an error code
        // returns false for a missing path instead of throwing, which leaves the saved errno to
        // explain the failure.
        const bool folder = std::filesystem::is_directory(path, error);
        if (unreadable != 0 || folder) {
            // Control characters in the path are replaced, so a strange file name can't break up
            // the one-line message. "a folder" takes precedence over the errno text, which would
            // read as success for a readable folder.
            writeAll(STDERR_FILENO, option + ": can't read " + unicode::replacingControlCharacters(path) + " (" +
                                        (folder ? std::string("a folder") : std::strerror(unreadable)) + ").\n");
            return 1;
        }
        // A pipe or a device would block the mode or feed it without end, as --transcribe refuses.
        try {
            foundation::checkRegularFile(path);
        } catch (const foundation::Error& failure) {
            writeAll(STDERR_FILENO, option + ": can't read " + unicode::replacingControlCharacters(path) + " (" +
                                        unicode::replacingControlCharacters(failure.what()) + ").\n");
            return 1;
        }
        return run(arguments);
    };
}

// The mode, run once the argument at `index` is not empty: an empty name, text or path is a
// usage error (status 2).
ModeRun needingText(size_t index, ModeRun run) {
    // Wrappers nest: needingText(2, needingText(3, body)) tests argument 2 first, then argument 3,
    // and reports the first empty one.
    return [index, run = std::move(run)](const std::vector<std::string>& arguments) {
        if (!arguments[index].empty()) return run(arguments);
        writeAll(STDERR_FILENO, arguments[1] + " needs a value; an empty argument isn't one.\n");
        return 2;
    };
}

// A text shorter than the prefix compares as unequal and doesn't throw: "-" doesn't start with
// "--".
bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// "--help" and "-h" print the usage whatever follows; "--transcribe" needs a file first.
int helpOrTranscribe(const std::vector<std::string>& arguments) {
    // The table's row sends just three names here, so whatever isn't "--transcribe" is a request
    // for help.
    if (arguments[1] != "--transcribe") {
        writeAll(STDOUT_FILENO, usageText() + "\n");
        return 0;
    }
    // The file has to come straight after the option: "--transcribe --speakers talk.wav" is
    // refused. The usage goes to standard error with status 1 here, unlike "--help", which prints
    // it to standard output with status 0.
    if (arguments.size() < 3 || startsWith(arguments[2], "--")) failAndExit(usageText());
    return runTranscribeMode(arguments);
}

// The log checker's summary of the files named after the option, as one JSON line.
int runLogCheckSummaryMode(const std::vector<std::string>& arguments) {
    // The row accepts any count, but the dispatcher looks at the table just when there are at
    // least two arguments. The start of this range is therefore at most the end, and with no files
    // named the list is empty.
    auto outcome = LogCheck::summaryCommand({arguments.begin() + 2, arguments.end()});
    writeAll(STDOUT_FILENO, outcome.printed);
    return outcome.succeeded ? 0 : 1;
}

// A mode that runs one self-test suite: no arguments, the stored command word left in force,
// status 0 when the suite passed, else 1.
ModeRow singleSuiteRow(std::string option, SelfTest::Suite suite) {
    // The suite is held by value in the row, so it lives as long as the table; a run hands over a
    // list with that one suite.
    return {{std::move(option)}, [](size_t count) { return count == 2; },
            [suite = std::move(suite)](const std::vector<std::string>&) { return SelfTest::runSuites({suite}); }};
}

const std::vector<ModeRow>& modeTable() {
    // Built on the first call and kept until the process ends, so the returned reference and the
    // row being run stay valid. Rows are tried in order, and one that names the option but refuses
    // the arguments doesn't stop the search.
    static const std::vector<ModeRow> rows = {
        {{"--skill"}, [](size_t count) { return count == 2; },
         [](const std::vector<std::string>&) {
             // The text comes without its final line feed, which is added here, as for the usage
             // text.
             writeAll(STDOUT_FILENO, agentSkillText(agentSkillExecutablePath()) + "\n");
             return 0;
         }},
        {{"--transcribe", "--help", "-h"}, [](size_t) { return true; }, helpOrTranscribe},
        {{"--selftest"}, [](size_t count) { return count == 2; },
         [](const std::vector<std::string>&) { return SelfTest::runSelfTestMode(); }},
        singleSuiteRow("--selftest-bar-position", runBarPositionSelfTest),
        {{"--mic-test"}, [](size_t count) { return count >= 2; }, runMicTestMode},
        {{"--listen-mic"}, [](size_t count) { return count == 2; },
         [](const std::vector<std::string>&) { return runListenMicMode(); }},
        {{"--listen-file"}, [](size_t count) { return count >= 3; }, readingFile(2, runListenFileMode)},
        {{"--listen-soak"}, [](size_t count) { return count >= 4; }, readingFile(2, runListenSoakMode)},
        {{"--phrase-report"}, [](size_t count) { return count == 2; },
         [](const std::vector<std::string>&) { return runPhraseReportMode(); }},
        {{"--read-probe"}, [](size_t count) { return count >= 3; }, needingText(2, runReadProbeMode)},
        {{"--read-aloud-audit"}, [](size_t count) { return count == 3; }, readingFile(2, runReadAloudAuditMode)},
        {{"--paste-test"}, [](size_t count) { return count == 3; }, needingText(2, runPasteTestMode)},
        {{"--clip-read-test"}, [](size_t count) { return count == 2; }, runClipReadTestMode},
        {{"--clip-reader"}, [](size_t count) { return count == 4; }, runClipReaderMode,
         [](const std::vector<std::string>& arguments) { return isClipReaderSeconds(arguments[3]); }},
        {{"--paragraph-bench", "--correction-bench"}, [](size_t count) { return count >= 3; },
         [](const std::vector<std::string>& arguments) {
             // Both benches share a row because their conditions are the same; the option decides
             // which one runs.
             return arguments[1] == "--paragraph-bench" ? ParagraphBench::runParagraphBenchMode(arguments)
                                                        : ParagraphBench::runCorrectionBenchMode(arguments);
         },
         [](const std::vector<std::string>& arguments) {
             // The arity condition has already held, so arguments[2] exists. A value that isn't a
             // count makes the row refuse, and the start ends as an unknown option with status 2.
             return ParagraphBench::countArgument(arguments[2]).has_value();
         }},
        {{"--paragraph-demo"}, [](size_t) { return true; }, ParagraphBench::runParagraphDemoMode},
        {{"--log-check-summary"}, [](size_t) { return true; }, runLogCheckSummaryMode},
        {{"--test-model"}, [](size_t count) { return count == 3; }, needingText(2, runTestModelMode)},
        {{"--test"}, [](size_t count) { return count >= 3; }, readingFile(2, runTestMode)},
        {{"--command-test"}, [](size_t count) { return count == 4; }, needingText(2, needingText(3, runCommandTestMode))},
        {{"--finish-test"}, [](size_t count) { return count == 3 || count == 4; }, needingText(2, runFinishTestMode)},
        {{"--bench"}, [](size_t count) { return count >= 3; }, needingText(2, runBenchMode)},
        {{"--learn-test"}, [](size_t count) { return count == 5; }, runLearnTestMode, isLearnTest},
        {{"--check-update"}, [](size_t count) { return count == 2; }, runCheckUpdateMode},
        singleSuiteRow("--selftest-speed", SelfTest::speedSuite),
        singleSuiteRow("--selftest-rollback", SelfTest::rollbackChecks),
        singleSuiteRow("--selftest-history", SelfTest::historyChecks),
        {{"--first-use-check"}, [](size_t count) { return count == 2; },
         [](const std::vector<std::string>&) { return FirstUse::runFirstUseCheckMode(); }},
        {{"--sound-check"}, [](size_t count) { return count == 2; },
         [](const std::vector<std::string>&) { return runSoundCheckMode(); }},
        {{"--export-sounds"}, [](size_t count) { return count == 3; }, needingText(2, runExportSoundsMode)},
        {{"--render-setup"}, [](size_t count) { return count == 3; },
         needingText(2, [](const std::vector<std::string>& arguments) { return SetupPreviewRenderer::runMode(arguments[2]); })},
        {{"--pocket-test"}, [](size_t count) { return count >= 2; }, PocketTest::run},
        {{"--read-speed-test"}, [](size_t count) { return count >= 2; }, ReadSpeedBench::runMode},
        // What a quit hands the clipboard to, where the desktop would forget it with us.
        {{qtdesktop::clipboardKeeperMode}, [](size_t count) { return count == 2; },
         [](const std::vector<std::string>&) { return qtdesktop::runClipboardKeeper(); }},
    };
    return rows;
}

}  // namespace

std::string usageText() {
    // The format names in the synopsis come from transcriptFormatNames, while the "--format" and
    // "--output" lines below spell out names and extensions by hand. A new format needs both of
    // those lines edited too.
    return "Usage: Quendra --transcribe <audio or video file> [--speakers] [--format " + transcriptFormatNames("|") +
           "] [--output <file or folder>] [--verbose]\n"
           "  --speakers  label who is speaking (Speaker 1, Speaker 2 and so on)\n"
           "  --format    text (default), timestamped, markdown, srt or vtt\n"
           "  --output    save to this file instead of printing; a folder saves <recording "
           "name>.<txt|md|srt|vtt> in it\n"
           "  --verbose   print timings to standard error\n"
           "Transcribes on this computer; nothing is uploaded. Prints the transcript to standard "
           "output unless --output is given.\n"
           "\n"
           "For AI agents: `Quendra --skill` prints a ready-made skill (SKILL.md) that teaches "
           "Claude Code,\n"
           "Codex and other agents to use this command. Settings → General → AI Agents can "
           "install it.";
}

void reportUncaughtFailure(const std::string& reason) {
    writeAll(STDERR_FILENO, "Quendra: " + unicode::replacingControlCharacters(reason) + "\n");
}

void failAndExit(const std::string& message) {
    writeAll(STDERR_FILENO, message + "\n");
    // std::exit runs static destructors but doesn't unwind the stack, so locals of the callers are
    // not destroyed. Anything that must be cleaned up has to go out of scope before this is
    // called.
    std::exit(1);
}

// The order of the steps matters: the start-up work comes ahead of the choice of mode, so a mode
// and the desktop app both find it done.
int runCommandLine(const std::vector<std::string>& arguments) {
    (void)processInvokedAt();  // read first: a link this start forwards carries that moment
    connectPlatformReports();
    // Copies that saves cut short by a kill left beside the user's files go before anything is
    // written; each atomic write sweeps its own file's again.
    for (const auto& folder : {foundation::Folders::configuration(), foundation::Folders::applicationSupport(),
                               foundation::Folders::logs()})
        foundation::removeStaleTemporaryFiles(folder / "Quendra");
    // This just registers the question. The history file is looked at when the probe is called,
    // not here.
    Settings::setSharedHistoryProbe([] { return HistoryFile(SideFiles::appFolder()).hasDictations(); });
    const size_t count = arguments.size();
    // A start without arguments has a count of 1 and goes straight to the desktop application.
    if (count >= 2) {
        const std::string& option = arguments[1];
        for (const auto& row : modeTable()) {
            // A row may carry several names, so the option is searched for among them by exact
            // match; a prefix such as "--trans" finds nothing.
            const bool named = std::find(row.options.begin(), row.options.end(), option) != row.options.end();
            // The arguments' own test comes last: it may need the desktop.
            if (!named || !row.arityHolds(count) || (row.argumentsHold && !row.argumentsHold(arguments))) continue;
            // Set just before the body runs and not turned back. A start that goes on to the
            // desktop application doesn't reach this line and keeps the default.
            Settings::saveStartupDecisions = false;  // a mode leaves the settings file alone
            return row.run(arguments);
        }
        // Reached as well by a known option whose arguments didn't fit: "--paste-test" without a
        // text has a count of 2 where 3 is needed and is reported as unknown. "--ask" and words
        // without the two dashes pass on to the desktop application, so a mistyped mode doesn't
        // open the app but a plain argument can.
        if (startsWith(option, "--") && option != "--ask") {
            writeAll(STDERR_FILENO, "Unknown option " + option + "; not starting the app.\n");
            return 2;
        }
    }
    return runDesktopApplication(arguments);
}

}  // namespace quendra
