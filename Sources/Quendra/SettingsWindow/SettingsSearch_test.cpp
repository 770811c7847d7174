/*
 * Checks the search index and the queries run over it. SetUp builds one index from the fixture's
 * settings, labels() reduces a search to the labels found, and the tests compare positions, word
 * splitting, ranking and captions. Several tests address entries by position, so adding or moving
 * an entry in the index shifts the numbers they use.
 */
#include "Sources/Quendra/SettingsWindow/SettingsSearch.hpp"

#include "Sources/Quendra/Settings/SettingsFixture.hpp"

#include <gtest/gtest.h>
#include <set>

namespace quendra {
namespace {

class SettingsSearchTest : public testing::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        index = SettingsSearchItem::makeIndex(make());
    }
    std::vector<std::string> labels(const std::string& query) {
        std::vector<std::string> out;
        for (const SettingsSearchItem& item : SettingsSearchItem::search(query, index)) out.push_back(item.label);
        return out;
    }
    std::vector<SettingsSearchItem> index;
};

TEST_F(SettingsSearchTest, TheIndexHoldsEveryEntryOnceWithTheCommandsInTheirPlace) {
    ASSERT_EQ(index.size(), 47u);
    std::set<std::string> ids;
    // The set drops duplicates, so equal sizes mean that no two entries share an id.
    for (const auto& item : index) ids.insert(item.id);
    EXPECT_EQ(ids.size(), index.size());
    EXPECT_EQ(index[21].id, "voice.commandWord");
    const std::vector<std::string> commands = {"voice.send", "voice.finish", "voice.command", "voice.read",
                                               "voice.privacy"};
    // The five commands take positions 22 to 26, right after the command word's own entry at 21.
    for (size_t i = 0; i < commands.size(); ++i) EXPECT_EQ(index[22 + i].id, commands[i]);
    EXPECT_EQ(index[22].label, "Quenny Send");
    EXPECT_EQ(index[29].id, "dictionary.autoAdd");
    EXPECT_FALSE(index[28].anchored);  // dictionary.page
}

TEST_F(SettingsSearchTest, CommandLabelsKeepTheWordTheIndexWasMadeWith) {
    // The labels were composed when the index was made, so a new command word shows up in a fresh
    // index and leaves the old one as it was.
    settings->setCommandWord("Jarvis");
    EXPECT_EQ(index[22].label, "Quenny Send");
    EXPECT_EQ(SettingsSearchItem::makeIndex(*settings)[22].label, "Jarvis Send");
}

TEST_F(SettingsSearchTest, WordsAreLowerCasedAndSplitAtWhatIsNoLetterMarkOrNumber) {
    using Words = std::vector<std::string>;
    EXPECT_EQ(SettingsSearchItem::words("Apps & Websites"), (Words{"apps", "websites"}));
    // The arrow, the hyphen, the apostrophe and the brackets each end a word, so "it's" gives "it"
    // and "s".
    EXPECT_EQ(SettingsSearchItem::words("General \u203A Advanced-Options (it's)"),
              (Words{"general", "advanced", "options", "it", "s"}));
    // Lower-casing reaches beyond ASCII: the capital É becomes é, while ß stays a single letter.
    EXPECT_EQ(SettingsSearchItem::words("\u00C9T\u00C9 Stra\u00DFe 10000"), (Words{"\u00E9t\u00E9", "stra\u00DFe", "10000"}));
    // The two spellings of é, combined and single, come back as they went in: words are not
    // normalised to one form.
    EXPECT_EQ(SettingsSearchItem::words("e\u0301t\u00E9"), (Words{"e\u0301t\u00E9"}));  // a combining accent stays
    EXPECT_TRUE(SettingsSearchItem::words(" ?-\u201C\u201D ").empty());
}

TEST_F(SettingsSearchTest, ResultsRankLabelHitsThenPagesThenIndexOrder) {
    struct Case {
        std::string query;
        std::vector<std::string> expected;
    };
    // The first four labels contain "mic". The last two do not, so they match on other text of the
    // entry and come after.
    const std::vector<std::string> mic = {"Show microphone info", "Microphone", "Microphone order", "Test Microphone",
                                          "Listen for wake word \u201Cpower\u201D through Bluetooth headphones",
                                          "Permissions"};
    // Case and a trailing blank change nothing, as the three "mic" queries show. A query word may
    // be the start of a longer one: "log" finds "login", and "100" finds what "10000" finds.
    // Punctuation alone leaves no words and gives no results rather than the whole index.
    const std::vector<Case> cases = {
        {"mic", mic},
        {"MIC", mic},
        {"mic ", mic},
        {"wake word",
         {"Enable wake word", "Listen for wake word \u201Cpower\u201D through Bluetooth headphones", "Wake word",
          "Command word"}},
        {"advanced",
         {"Hold Shift with the shortcut to press Return after pasting",
          "Listen for wake word \u201Cpower\u201D through Bluetooth headphones", "Wake word", "Command word"}},
        {"log",
         {"Ask to open at login", "Include dictated text in the log (for troubleshooting)", "Open Log", "Open Full Log"}},
        {"100", {"Keep the newest dictations"}},
        {"1000", {"Keep the newest dictations"}},
        {"10000", {"Keep the newest dictations"}},
        {"read spe", {"Reading speed", "Read Aloud", "Reading voice (English)", "Reading: Optimized or Literal"}},
        {"\u00E9", {}},
        {"?", {}},
        {"-", {}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(labels(c.query), c.expected) << "query: " << c.query;
}

TEST_F(SettingsSearchTest, APageTitleFindsEveryEntryOfItsPage) {
    const std::vector<std::string> found = labels("voice");
    ASSERT_GE(found.size(), 3u);
    EXPECT_EQ(found[0], "Reading voice (English)");
    EXPECT_EQ(found[1], "Read Aloud");
    EXPECT_EQ(found[2], "Reading speed");
    std::vector<std::string> voicePage;
    for (const auto& item : index)
        if (item.tab == SettingsTab::voice) voicePage.push_back(item.label);
    // After the three hits that come first, the rest must equal the page's entries in index order,
    // so a missing entry or one more stray hit fails here.
    EXPECT_EQ(std::vector<std::string>(found.begin() + 3, found.end()), voicePage);
}

TEST_F(SettingsSearchTest, ACaptionNamesThePageAndTheFold) {
    // Entry 2 lies in a fold, so its caption joins page and fold; entry 0 lies in none and shows
    // the page alone.
    EXPECT_EQ(index[2].caption(), "General \u203A Advanced Dictation Options");
    EXPECT_EQ(index[0].caption(), "General");
}

}  // namespace
}  // namespace quendra
