#include "Platform/Foundation/Process.hpp"

#include "Platform/Foundation/Error.hpp"

#include <gtest/gtest.h>

namespace foundation {
namespace {

TEST(Process, ArgumentsAreNeverInterpretedByAShell) {
    auto result = runProcess({"printf", "%s|", "a b", "$(echo no)", ";rm -rf /"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "a b|$(echo no)|;rm -rf /|");
}

TEST(Process, CapturesBothStreamsStatusInputAndEnvironment) {
    auto result = runProcess({"sh", "-c", "cat; echo \"$GREETING\" >&2; exit 3"},
                             {.standardInput = std::string(200000, 'x'),
                              .workingDirectory = std::nullopt,
                              .environment = {{"GREETING", "hello"}}});
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_EQ(result.standardOutput.size(), 200000u);
    EXPECT_EQ(result.standardError, "hello\n");
}

TEST(Process, SignalAndMissingProgram) {
    auto killed = runProcess({"sh", "-c", "kill -9 $$"});
    EXPECT_EQ(killed.exitStatus, -1);
    EXPECT_EQ(killed.terminationSignal, 9);
    EXPECT_THROW(runProcess({"/nonexistent/program"}), Error);
}

}  // namespace
}  // namespace foundation
