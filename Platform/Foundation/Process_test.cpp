/*
 * Runs real programs to test both ways of starting a child: runProcess, which returns once the
 * child has ended, and ChildProcess, which stays open for a conversation. The tests need a Unix
 * system with sh, printf, cat and sleep. Waits are bounded by polling limits or by the time limit
 * under test.
 */
#include "Platform/Foundation/Process.hpp"

#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/Foundation/Error.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <thread>

namespace foundation {
namespace {

TEST(Process, ArgumentsAreNeverInterpretedByAShell) {
    // printf repeats its format for each remaining argument, so the "|" marks show where one
    // argument ends and the next begins.
    auto result = runProcess({"printf", "%s|", "a b", "$(echo no)", ";rm -rf /"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "a b|$(echo no)|;rm -rf /|");
}

TEST(Process, CapturesBothStreamsStatusInputAndEnvironment) {
    // cat sends the input back while it is still being written. 200000 bytes are more than a Linux
    // pipe holds by default (65536), so input and output must be served together or both sides
    // would block.
    auto result = runProcess({"sh", "-c", "cat; echo \"$GREETING\" >&2; exit 3"},
                             {.standardInput = std::string(200000, 'x'),
                              .workingDirectory = std::nullopt,
                              .environment = {{"GREETING", "hello"}}});
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_EQ(result.standardOutput.size(), 200000u);
    EXPECT_EQ(result.standardError, "hello\n");
}

TEST(Process, SignalAndMissingProgram) {
    // "$$" is the shell's own id, so the shell kills itself and there is no exit status to report,
    // hence the -1.
    auto killed = runProcess({"sh", "-c", "kill -9 $$"});
    EXPECT_EQ(killed.exitStatus, -1);
    EXPECT_EQ(killed.terminationSignal, 9);
    EXPECT_THROW(runProcess({"/nonexistent/program"}), Error);
}

// A child that never ends is killed past the time limit or once the caller is cancelled, whether
// it holds its pipes open or has closed them.
TEST(Process, AChildThatNeverEndsIsStoppedByTheTimeLimitOrTheCallersCancellation) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        double timeLimit;
        bool cancelled;
        // The start of the expected message; the rest may vary. The limit of 0.3 s appears in it
        // as 1 s.
        std::string error;
    } cases[] = {
        {"pipes open, past the limit", {"sleep", "60"}, 0.3, false, "sleep did not finish within 1 s: "},
        {"pipes closed, past the limit", {"sh", "-c", "exec >&- 2>&- <&-; exec sleep 60"}, 0.3, false,
         "sh did not finish within 1 s: "},
        {"the caller cancelled", {"sleep", "60"}, 0, true, "The operation was cancelled."},
    };
    for (const auto& c : cases) {
        CancellationToken token;
        std::string error = "no error";
        const auto started = std::chrono::steady_clock::now();
        // runProcess blocks, so it runs on a thread of its own and this one stays free to cancel
        // the token.
        std::thread caller([&] {
            const CancellationScope scope(token);
            try {
                ProcessOptions options;
                options.standardInput = "input";
                options.timeLimitSeconds = c.timeLimit;
                runProcess(c.arguments, options);
            } catch (const std::exception& e) {
                error = e.what();
            }
        });
        if (c.cancelled) {
            // Gives the child time to start, so that the cancellation meets a call already
            // waiting.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            token.cancel();
        }
        // error is written by the other thread; joining first makes it readable here.
        caller.join();
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.name << ": " << error;
        // Far below the 60 s of the sleep, so a pass means the child was stopped and not waited
        // for.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 2.0) << c.name;
    }
}

TEST(ChildProcess, TalksOverOpenPipesAndReportsTheExit) {
    ChildProcess child({"/bin/sh", "-c", "echo ready; read line; echo \"got $line\"; exit 4"});
    std::string output;
    // At most 500 rounds of 10 ms, about 5 s, since the output may arrive late or in pieces.
    for (int i = 0; i < 500 && output.find("ready\n") == std::string::npos; ++i) {
        output += child.readAvailable();
        ::usleep(10000);
    }
    EXPECT_EQ(output, "ready\n");
    EXPECT_FALSE(child.exitResult());
    EXPECT_TRUE(child.write("go\n"));
    std::optional<ProcessResult> ended;
    for (int i = 0; i < 500 && !ended; ++i) {
        ::usleep(10000);
        output += child.readAvailable();
        ended = child.exitResult();
    }
    // The child may write between the last read and its exit, so the pipe is read once more after
    // the end is seen.
    output += child.readAvailable();
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->exitStatus, 4);
    EXPECT_EQ(output, "ready\ngot go\n");
    EXPECT_FALSE(child.write("late\n"));  // nobody reads any more
}

TEST(ChildProcess, TheProgramIsAPathNeverSearchedFor) {
    // The tests above start a plain "sh" through runProcess; here the same name must fail, as
    // ChildProcess needs "/bin/sh".
    EXPECT_THROW(ChildProcess({"sh", "-c", "true"}), Error);
}

}  // namespace
}  // namespace foundation
