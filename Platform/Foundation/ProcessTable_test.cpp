/*
 * Checks the stat parser on fixed texts, then the real table on the test process, whose id, parent
 * and executable are known from other calls.
 */
#include "Platform/Foundation/ProcessTable.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

namespace foundation {
namespace {

TEST(ProcessTableTest, ReadsStatLinesAsTheKernelWritesThem) {
    struct Row {
        const char* text;
        std::optional<ProcessEntry> entry;
    };
    // The first four rows are accepted, among them names with blanks, with parentheses and with no
    // characters. The others break the shape after the name, give a parent that is negative or not
    // a plain number, or are empty.
    const Row rows[] = {
        {"1234 (firefox-bin) S 1200 1234 1234 0 -1 4194560 52 0 0 0\n", ProcessEntry{1200, "firefox-bin", {}}},
        {"77 (Web Content) R 1 77 77", ProcessEntry{1, "Web Content", {}}},
        {"88 (a) b) (c) S 42 88", ProcessEntry{42, "a) b) (c", {}}},  // the name ends at the last ")"
        {"99 () S 5 99", ProcessEntry{5, "", {}}},
        {"99 (x) S", std::nullopt},
        {"99 (x) S -4 1", std::nullopt},
        {"99 (x) S 12z 1", std::nullopt},
        {"99 (x)", std::nullopt},
        {"", std::nullopt},
    };
    // The text is added to the message because a failure would not otherwise show which row it
    // came from.
    for (const auto& row : rows) EXPECT_EQ(parseProcessStat(row.text), row.entry) << row.text;
}

TEST(ProcessTableTest, FindsThisProcessAndItsParent) {
    auto self = SystemProcessTable::shared().entry(getpid());
    ASSERT_TRUE(self);
    EXPECT_EQ(self->parentIdentifier, getppid());
    ASSERT_TRUE(self->executable);
    EXPECT_EQ(*self->executable, std::filesystem::read_symlink("/proc/self/exe"));
    EXPECT_FALSE(SystemProcessTable::shared().entry(0));
    EXPECT_FALSE(SystemProcessTable::shared().entry(-3));
}

}  // namespace
}  // namespace foundation
