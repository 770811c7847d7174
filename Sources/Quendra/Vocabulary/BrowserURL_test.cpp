/*
 * Checks the browser set through sample members, near misses and its total size.
 */
#include "Sources/Quendra/Vocabulary/BrowserURL.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

TEST(BrowserURLTest, KnowsTheBrowsersExactly) {
    const auto& browsers = BrowserURL::browsers();
    for (const char* id : {"com.apple.Safari", "org.chromium.Chromium", "com.microsoft.edgemac.Dev", "firefox",
                           "firefox-esr", "vivaldi-stable", "opera", "org.mozilla.firefox"})
        EXPECT_TRUE(browsers.contains(id)) << id;
    // Lookup is an exact string comparison, so another case, a ".desktop" suffix and the empty
    // string must all miss.
    for (const char* id : {"com.apple.safari", "Firefox", "firefox.desktop", "org.gnome.TextEditor", ""})
        EXPECT_FALSE(browsers.contains(id)) << id;
    EXPECT_EQ(browsers.size(), 28u);  // the 20 reverse-domain ids and 8 Linux ones
}

}  // namespace
}  // namespace quendra
