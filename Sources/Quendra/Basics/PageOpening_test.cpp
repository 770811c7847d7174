/*
 * Opens a page on an in-memory desktop, once with a browser and once without, and reads back the
 * alerts shown and the clipboard.
 */
#include "Sources/Quendra/Basics/PageOpening.hpp"

#include <gtest/gtest.h>

#include "Platform/Desktop/MemoryDesktop.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"

namespace quendra {
namespace {

const std::string kPage = "https://quendra.app/help";

class PageOpeningTest : public ::testing::Test {
protected:
    void SetUp() override { PageOpening::install(&desk.panels(), &desk.pasteboards().general()); }
    // The installed pointers outlast a test while desk does not, so they are cleared before the
    // fixture is destroyed; otherwise a later failure could use a dead desktop.
    void TearDown() override { PageOpening::install(nullptr, nullptr); }
    testing::TemporaryHome home;
    desktop::MemoryDesktop desk;
};

TEST_F(PageOpeningTest, APageTheDesktopOpensShowsNoNotice) {
    PageOpening::open(desk.workspace(), kPage);
    EXPECT_EQ(desk.workspace().openedURLs(), std::vector<std::string>{kPage});
    EXPECT_TRUE(desk.panels().alertsShown().empty());
}

TEST_F(PageOpeningTest, WithoutABrowserTheNoticeShowsTheAddressAndCopyPutsItOnTheClipboard) {
    desk.workspace().setOpensNothing(true);
    // The answer is set before the page is opened, because the notice is already answered when
    // open() returns.
    desk.panels().scriptAnswer(0);  // Copy Address
    PageOpening::open(desk.workspace(), kPage);
    ASSERT_EQ(desk.panels().alertsShown().size(), 1u);
    const appkit::Alert& notice = desk.panels().alertsShown().front();
    EXPECT_EQ(notice, PageOpening::notOpenedAlert(kPage));
    EXPECT_NE(notice.informativeText.find(kPage), std::string::npos);
    EXPECT_EQ(notice.buttons, (std::vector<std::string>{"Copy Address", "OK"}));
    EXPECT_EQ(desk.pasteboards().general().string(), kPage);

    // OK leaves the clipboard as it was.
    desk.pasteboards().general().clearContents();
    desk.panels().scriptAnswer(1);
    PageOpening::open(desk.workspace(), kPage);
    EXPECT_EQ(desk.panels().alertsShown().size(), 2u);
    // The clipboard was emptied just before, so no value here proves that OK wrote nothing.
    EXPECT_EQ(desk.pasteboards().general().string(), std::nullopt);
}

}  // namespace
}  // namespace quendra
