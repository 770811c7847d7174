/*
 * Checks the order of the lid sources and the parsing of the state file, using a temporary folder
 * in place of the system's.
 */
#include "Platform/CoreAudio/LidState.hpp"

#include "Platform/AVFoundation/testdata/AudioFixtures.hpp"

#include <gtest/gtest.h>

namespace coreaudio {
namespace {

TEST(LidState, ReadsLogindFirstThenTheAcpiButton) {
    audiofixtures::TemporaryFolder buttons;
    // Each call replaces the file's whole text, so the steps below build on one another in order.
    auto write = [&](const std::string& text) {
        std::filesystem::create_directories(buttons / "LID0");
        std::ofstream(buttons / "LID0" / "state") << text;
    };
    EXPECT_EQ(acpiLidClosed(buttons / "missing"), std::nullopt);
    EXPECT_FALSE(lidClosed({}, buttons / "missing"));  // a desktop machine: open
    write("state:      closed\n");
    EXPECT_EQ(acpiLidClosed(buttons.path()), true);
    // Here logind is asked but has no answer, so the file decides.
    EXPECT_TRUE(lidClosed([] { return std::nullopt; }, buttons.path()));
    EXPECT_FALSE(lidClosed([] { return false; }, buttons.path()));  // logind's answer wins
    write("state:      open\n");
    EXPECT_EQ(acpiLidClosed(buttons.path()), false);
    EXPECT_TRUE(lidClosed([] { return true; }, buttons.path()));
    // Without the "state:" prefix the line counts as unknown, not as open.
    write("garbage\n");
    EXPECT_EQ(acpiLidClosed(buttons.path()), std::nullopt);
}

}  // namespace
}  // namespace coreaudio
