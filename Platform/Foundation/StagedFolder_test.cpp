/*
 * Checks StagedFolder on a real scratch folder, from the outside: by what the destination holds
 * and by which names remain beside it. Each test starts with an empty parent, so an exact set of
 * names proves that no staging or replaced folder was left over. The cases cover a commit over an
 * existing folder, a writer that fails midway, and the sweep of abandoned folders while another
 * writer is active.
 */
#include "Platform/Foundation/StagedFolder.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/testdata/ScratchRoot.hpp"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

namespace foundation {
namespace {
namespace fs = std::filesystem;

class StagedFolderTest : public ::testing::Test {
protected:
    void TearDown() override { testscratch::removeFolder(root_); }

    // The names in the parent folder, which holds the destination and its staging folders.
    std::set<std::string> namesBeside() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(root_)) names.insert(entry.path().filename().string());
        return names;
    }

    // Declared before destination_, which is built from it.
    const fs::path root_ = testscratch::makeFolder("staged");
    const fs::path destination_ = root_ / "set";
};

TEST_F(StagedFolderTest, ACommittedFolderReplacesTheOldOneWholeAndLeavesNothingBeside) {
    writeFileAtomically(destination_ / "old.bin", std::string_view("old"));
    writeFileAtomically(destination_ / "kept/name.txt", std::string_view("old"));
    StagedFolder staged(destination_);
    EXPECT_EQ(staged.path().parent_path(), root_);
    EXPECT_TRUE(staged.path().filename().string().starts_with("set.partial-"));
    writeFileAtomically(staged.path() / "Encoder.mlmodelc/weights/weight.bin", std::string_view("new"));
    writeFileAtomically(staged.path() / "kept/name.txt", std::string_view("new"));
    // Nothing of the new set is visible before the commit.
    EXPECT_FALSE(fs::exists(destination_ / "Encoder.mlmodelc"));
    staged.commit();
    EXPECT_TRUE(staged.committed());
    EXPECT_EQ(readFileText(destination_ / "Encoder.mlmodelc/weights/weight.bin"), "new");
    EXPECT_EQ(readFileText(destination_ / "kept/name.txt"), "new");
    // The old folder is replaced, not merged into: a file that only it had is gone.
    EXPECT_FALSE(fs::exists(destination_ / "old.bin"));
    EXPECT_EQ(namesBeside(), std::set<std::string>{"set"});
    // The second commit throws before it touches the disk.
    EXPECT_THROW(staged.commit(), std::logic_error);
}

TEST_F(StagedFolderTest, AFolderNeverCommittedLeavesTheDestinationAsItWas) {
    writeFileAtomically(destination_ / "old.bin", std::string_view("old"));
    try {
        StagedFolder staged(destination_);
        writeFileAtomically(staged.path() / "half.bin", std::string_view("half"));
        // Unwinding destroys the staged folder without a commit, and its destructor removes what
        // was half written.
        throw std::runtime_error("the import failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(readFileText(destination_ / "old.bin"), "old");
    EXPECT_EQ(namesBeside(), std::set<std::string>{"set"});
    // Nothing in place before: nothing in place after.
    { StagedFolder staged(root_ / "fresh"); }
    // The folder named fresh never appears, since only a commit creates the destination itself.
    EXPECT_EQ(namesBeside(), std::set<std::string>{"set"});
}

TEST_F(StagedFolderTest, AKilledWritersFolderIsRemovedButOneStillBeingWrittenIsKept) {
    StagedFolder writing(destination_);
    writeFileAtomically(writing.path() / "part.bin", std::string_view("part"));
    // What a killed process leaves: a staging folder no one holds.
    writeFileAtomically(root_ / "set.partial-Dead01/part.bin", std::string_view("part"));
    // Shares the suffix pattern but not the prefix "set.partial-", so the sweep for this
    // destination must pass it by.
    writeFileAtomically(root_ / "other.partial-Dead02/part.bin", std::string_view("part"));
    // Its constructor does the sweep. The folder still being written survives because a flock
    // belongs to the open descriptor: a second open conflicts with it even within one process.
    StagedFolder next(destination_);
    EXPECT_FALSE(fs::exists(root_ / "set.partial-Dead01"));
    EXPECT_TRUE(fs::exists(root_ / "other.partial-Dead02"));  // another destination's
    EXPECT_EQ(readFileText(writing.path() / "part.bin"), "part");
    // The later writer is still alive with a staging folder of its own, which does not hinder this
    // commit.
    writing.commit();
    EXPECT_EQ(readFileText(destination_ / "part.bin"), "part");
}

}  // namespace
}  // namespace foundation
