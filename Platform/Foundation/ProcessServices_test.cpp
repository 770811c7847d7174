/*
 * Tests the process services, mostly through their in-memory versions, so no Bluetooth tool or
 * second program is started. Only the test of the real process depends on the system, as it reads
 * /proc for the test program itself. The single-instance tests join several channels through one
 * shared registry, which stands in for separate processes.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/NameTagger.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/ProcessRunner.hpp"
#include "Platform/Foundation/SingleInstance.hpp"

namespace foundation {
namespace {

TEST(ProcessInfo, StatusFieldsAreReadInBytes) {
    const std::string status = "Name:\tquendra\nVmHWM:\t  2048 kB\nVmRSS:\t  1024 kB\nThreads:\t3\n";
    EXPECT_EQ(statusFieldBytes(status, "VmRSS"), 1024u * 1024u);
    EXPECT_EQ(statusFieldBytes(status, "VmHWM"), 2048u * 1024u);
    EXPECT_EQ(statusFieldBytes(status, "VmSwap"), 0u);
    EXPECT_EQ(statusFieldBytes(status, "Vm"), 0u);  // a prefix is not a field
}

TEST(ProcessInfo, TheRealProcessKnowsItself) {
    auto& info = SystemProcessInfo::shared();
    // Ties the test to the name of its executable: renaming the test program means changing this
    // text.
    EXPECT_EQ(info.executablePath().filename(), "PlatformTests");
    // The size now first, then the peak, which can only have grown since (the two arguments of
    // one comparison are read in either order).
    const auto resident = info.residentBytes();
    EXPECT_GT(resident, 0u);
    EXPECT_GE(info.peakResidentBytes(), resident);
    EXPECT_FALSE(info.bundle().shortVersion.empty());
}

TEST(ProcessRunner, ScriptedRunnerAnswersByProgramAndFailsForUnknownOnes) {
    MemoryProcessRunner runner;
    runner.script("bluetoothctl", [](const std::vector<std::string>& arguments, const ProcessOptions&) {
        ProcessResult result;
        result.exitStatus = 0;
        // The reply is built from the arguments, which shows that the script receives the full
        // command, program name first.
        result.standardOutput = "asked " + arguments.at(1);
        return result;
    });
    EXPECT_EQ(runner.run({"bluetoothctl", "devices"}).standardOutput, "asked devices");
    EXPECT_THROW(runner.run({"xdg-open", "/tmp"}), std::exception);
    // The call that threw counts too.
    EXPECT_EQ(runner.calls().size(), 2u);
}

TEST(SingleInstance, SecondStartHandsItsLinkToTheFirst) {
    auto registry = MemoryInstanceRegistry::make();
    MemoryInstanceChannel first(registry);
    std::vector<std::string> received;
    // Starts as neither of the values expected later (5150, then nothing), so each check proves
    // that the handler has run.
    std::optional<int32_t> sender = -1;
    ASSERT_TRUE(first.claim());
    first.onArguments([&](const std::vector<std::string>& arguments, std::optional<int32_t> pid) {
        received = arguments;
        sender = pid;
    });
    {
        MemoryInstanceChannel second(registry, 5150);
        EXPECT_FALSE(second.claim());
        EXPECT_TRUE(second.sendToRunningInstance({"quendra://start"}));
    }
    // Checked without any wait: the handler must have run by the time the send returned, and the
    // sender is already destroyed here.
    EXPECT_EQ(received, std::vector<std::string>{"quendra://start"});
    EXPECT_EQ(sender, 5150);
    // This channel is made without a process id, so the handler gets none and the earlier 5150 is
    // replaced by nothing.
    MemoryInstanceChannel unknown(registry);
    EXPECT_TRUE(unknown.sendToRunningInstance({"quendra://stop"}));
    EXPECT_EQ(sender, std::nullopt);
    EXPECT_FALSE(first.sendToRunningInstance({"x"}));  // not to itself
}

TEST(SingleInstance, TheRoleIsFreeAgainWhenTheRunningOneEnds) {
    auto registry = MemoryInstanceRegistry::make();
    auto first = std::make_unique<MemoryInstanceChannel>(registry);
    ASSERT_TRUE(first->claim());
    // Destroying the channel is what gives up the role; there is no separate release call.
    first.reset();
    MemoryInstanceChannel next(registry);
    // Nobody holds the role at this point, so the send reports failure. It must come before
    // claim(), which makes this channel the running one.
    EXPECT_FALSE(next.sendToRunningInstance({"quendra://start"}));
    EXPECT_TRUE(next.claim());
}

TEST(NameTagger, ListTaggerTagsTheWholeWordOnly) {
    ListNameTagger tagger;
    tagger.add("Paris", NameKind::placeName);
    tagger.add("Ana", NameKind::personalName);
    EXPECT_EQ(tagger.nameAt("Paris is big", 0), NameKind::placeName);
    EXPECT_EQ(tagger.nameAt("Parisian food", 0), std::nullopt);
    // Offset 4 is the "A" of "Ana"; the comma after it ends the word, whereas the "i" in
    // "Parisian" above continues it.
    EXPECT_EQ(tagger.nameAt("ask Ana, then", 4), NameKind::personalName);
    // Offset 3 is the end of the text, where no word can start.
    EXPECT_EQ(tagger.nameAt("Ana", 3), std::nullopt);
    EXPECT_EQ(NullNameTagger().nameAt("Paris", 0), std::nullopt);
}

}  // namespace
}  // namespace foundation
