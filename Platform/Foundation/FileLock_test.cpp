/*
 * Has two processes increment one counter file under the lock and checks the sum, then checks the
 * lock that cannot be made.
 */
#include "Platform/Foundation/FileLock.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/UUID.hpp"

#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace foundation {
namespace {

// Read, change and rewrite a counter file 200 times; without the lock the two processes'
// read-modify-write cycles interleave and increments are lost.
void countUnderLock(const std::filesystem::path& file) {
    for (int i = 0; i < 200; ++i) {
        // Made anew in each round: the destructor releases it after the write, which lets the
        // other process in between rounds.
        FileLock lock(file);
        int value = std::stoi(readFileText(file));
        writeFileAtomically(file, std::to_string(value + 1));
    }
}

TEST(FileLock, TwoProcessesRewritingOneFileKeepEveryChange) {
    auto folder = std::filesystem::temp_directory_path() / ("filelock-" + UUID().uuidString());
    auto file = folder / "counter";
    writeFileAtomically(file, std::string_view("0"));
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, so it neither runs the remaining tests nor the parent's exit
    // handlers.
    if (child == 0) {
        countUnderLock(file);
        ::_exit(0);
    }
    countUnderLock(file);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // 0 plus 200 increments from each of the two processes; a lost one would leave less.
    EXPECT_EQ(readFileText(file), "400");
    EXPECT_TRUE(std::filesystem::exists(FileLock::lockFileFor(file)));
    std::filesystem::remove_all(folder);
}

TEST(FileLock, AFolderThatCannotHoldTheLockFileLeavesItNotHeld) {
    // /proc takes no new folders, so creating the parent fails quietly and the open after it fails
    // too.
    FileLock lock("/proc/quendra-no-such-folder/file");
    EXPECT_FALSE(lock.held());
}

}  // namespace
}  // namespace foundation
