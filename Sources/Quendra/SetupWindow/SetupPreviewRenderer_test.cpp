/*
 * Runs the real renderer into a temporary folder and checks the order, names and existence of the
 * files, the page size and the two looks, then the refusal of unusable folders. Both tests first
 * make sure of the off-screen application that the renderer needs.
 */
#include "Sources/Quendra/SetupWindow/SetupPreviewRenderer.hpp"

#include <gtest/gtest.h>

#include <QImage>

#include "Platform/Foundation/FileIO.hpp"
#include "Sources/Quendra/Basics/OffscreenQtApplication.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"
#include "Sources/Quendra/SetupWindow/SetupPreview.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"

namespace quendra {
namespace {

TEST(SetupPreviewRenderer, EveryLightImageComesBeforeTheFirstDarkOneInTableOrder) {
    testing::offscreenQtApplication();
    testing::TemporaryHome home;
    CommandWord::ScopedOverride word("Power");
    const auto written = SetupPreviewRenderer::renderAll(home.root() / "shots");
    // 31 states and 3 further images make 34 for each look, so 68. It is an ASSERT because the
    // loop below uses this length to index the expected names as well.
    ASSERT_EQ(written.size(), 68u);
    std::vector<std::string> expected;
    for (const std::string suffix : {"", "-dark"}) {
        for (const auto& entry : SetupPreviews::entries([] { return std::string("Power"); }))
            expected.push_back(entry.name + suffix + ".png");
        for (const char* name : {"guide-panel", "whats-new", "whats-new-existing-no-version"})
            expected.push_back(name + suffix + ".png");
    }
    for (size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ(written[i].filename().string(), expected[i]);
        EXPECT_TRUE(std::filesystem::exists(written[i])) << written[i];
    }
    // The first file written is the light welcome page, which the lightness check below compares
    // with its dark twin.
    const QImage page(QString::fromStdString(written[0].string()));
    EXPECT_EQ(page.size(), QSize(580, 520));
    // The dark pass draws on the dark window colour.
    const QImage dark(QString::fromStdString((home.root() / "shots" / "1-welcome-dark.png").string()));
    // Lightness runs from 0 to 255; the wide gap between 100 and 150 leaves room for palette
    // changes while still telling the looks apart.
    EXPECT_LT(dark.pixelColor(5, 5).lightness(), 100);
    EXPECT_GT(page.pixelColor(5, 5).lightness(), 150);
}

TEST(SetupPreviewRenderer, AFolderUnderAPlainFileIsAnError) {
    testing::offscreenQtApplication();
    testing::TemporaryHome home;
    foundation::writeFileAtomically(home.root() / "plain", std::string("a file"));
    // Two different failures: first a parent of the folder is a plain file, then the requested
    // path itself is one.
    EXPECT_THROW(SetupPreviewRenderer::renderAll(home.root() / "plain" / "shots"), std::runtime_error);
    EXPECT_THROW(SetupPreviewRenderer::renderAll(home.root() / "plain"), std::runtime_error);
}

}  // namespace
}  // namespace quendra
