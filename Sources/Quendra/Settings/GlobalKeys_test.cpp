#include "Sources/Quendra/Settings/GlobalKeys.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace quendra {
namespace {

TEST(GlobalKeysTest, TheKeysAreShownAsLinuxKeyboardsLabelThem) {
    EXPECT_EQ(GlobalKeys::text(GlobalKeys::toggleListening), "Ctrl+Alt+W");
    EXPECT_EQ(GlobalKeys::text(GlobalKeys::pasteLast), "Ctrl+Alt+V");
    EXPECT_EQ(GlobalKeys::keyName(GlobalKeys::toggleListening.keyCode), "W");
    EXPECT_EQ(GlobalKeys::keyName(37), "?");
    EXPECT_NE(GlobalKeys::toggleListening.keyCode, GlobalKeys::pasteLast.keyCode);
}

// The tables shipped as data (the log checker's rules, the help how-tos) write the keys as text:
// every Ctrl+Alt chord they name is one of the global keys as the application shows it, and no
// key is written in the other platform's symbols.
TEST(GlobalKeysTest, TheShippedTablesNameOnlyTheGlobalKeysThemselves) {
    const char* root = std::getenv("QUENDRA_SOURCE_DIR");
    if (!root) GTEST_SKIP() << "QUENDRA_SOURCE_DIR is not set";
    std::set<std::string> shown;
    for (const GlobalKeys::Chord& chord : GlobalKeys::all) shown.insert(GlobalKeys::text(chord));
    const std::string prefix = "Ctrl+Alt+";
    for (const char* file : {"Resources/log-rules.json", "tools/support-preview/howto.json"}) {
        std::ifstream in(std::filesystem::path(root) / file, std::ios::binary);
        ASSERT_TRUE(in) << file;
        std::stringstream text;
        text << in.rdbuf();
        const std::string content = text.str();
        size_t named = 0;
        for (size_t at = content.find(prefix); at != std::string::npos; at = content.find(prefix, at + 1)) {
            const std::string chord = content.substr(at, prefix.size() + 1);
            EXPECT_TRUE(shown.count(chord)) << file << " names " << chord;
            ++named;
        }
        EXPECT_GT(named, 0u) << file;
        for (const char* symbol : {"⌘", "⌥", "⌃", "⇧"}) EXPECT_EQ(content.find(symbol), std::string::npos) << file << " writes " << symbol;
    }
}

}  // namespace
}  // namespace quendra
