#include "Sources/Quendra/Settings/SettingsFixture.hpp"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

namespace quendra {
namespace {

using testing::SettingsFixture;

class SideFilesTest : public SettingsFixture {
protected:
    void put(const std::string& name, const std::string& text) {
        foundation::writeFileAtomically(files.folder() / name, text);
    }
    std::string file(const std::string& name) { return foundation::readFileText(files.folder() / name); }
};

const char* kDictionaryWithOneBadRecord = R"([
  {"id": "11111111-1111-4111-8111-111111111111", "term": "Quendra", "soundsLike": "kendra, quandra"},
  {"id": "22222222-2222-4222-8222-222222222222", "term": "broken"},
  {"id": "33333333-3333-4333-8333-333333333333", "term": "Velomir", "soundsLike": "", "autoAdded": true}
])";

TEST_F(SideFilesTest, AFileWithOneBadRecordIsKeptAsideBeforeTheNextSave) {
    put("dictionary.json", kDictionaryWithOneBadRecord);
    Settings& s = make();
    EXPECT_TRUE(s.dictionary.get().empty());
    EXPECT_FALSE(std::filesystem::exists(files.folder() / "dictionary.json.unreadable"));  // not before a save

    s.dictionary.set({DictionaryEntry{foundation::UUID(), "new", "", std::nullopt}});
    auto kept = nlohmann::json::parse(file("dictionary.json.unreadable"));
    std::vector<std::string> recoverable;
    for (const auto& record : kept) {
        try {
            recoverable.push_back(DictionaryEntry::fromJSON(record).term);
        } catch (const std::exception&) {
        }
    }
    EXPECT_EQ(recoverable, (std::vector<std::string>{"Quendra", "Velomir"}));
    EXPECT_EQ(files.loadList<DictionaryEntry>("dictionary.json"), s.dictionary.get());
    EXPECT_THAT(logText(), ::testing::HasSubstr("dictionary.json could not be read; kept it as dictionary.json.unreadable"));

    // A second unreadable file does not replace the first copy.
    put("dictionary.json", "{");
    files.loadList<DictionaryEntry>("dictionary.json");
    s.dictionary.set({});
    EXPECT_EQ(file("dictionary.json.unreadable-2"), "{");
    EXPECT_EQ(nlohmann::json::parse(file("dictionary.json.unreadable")).size(), 3u);
}

TEST_F(SideFilesTest, UnreadableFilesReadAsEmptyLists) {
    const std::vector<std::pair<const char*, const char*>> cases{
        {"an object instead of a list", R"({"id": "11111111-1111-4111-8111-111111111111"})"},
        {"a record without a required member", R"([{"id": "11111111-1111-4111-8111-111111111111", "trigger": "x"}])"},
        {"an id that is no UUID", R"([{"id": "nope", "trigger": "x", "text": "y"}])"},
        {"not JSON", "[{"},
    };
    for (const auto& [what, text] : cases) {
        put("snippets.json", text);
        EXPECT_TRUE(files.loadList<Snippet>("snippets.json").empty()) << what;
    }
    EXPECT_TRUE(files.loadList<Snippet>("missing.json").empty());
}

TEST_F(SideFilesTest, RecordsRoundTripAndOlderSuggestionsRead) {
    put("suggestions.json", R"([{"id": "44444444-4444-4444-8444-444444444444", "term": "Quendra",
        "heard": "kendra", "count": 3, "lastSeen": 0, "dismissed": false}])");
    Settings& s = make();
    ASSERT_EQ(s.suggestions.get().size(), 1u);
    EXPECT_EQ(s.suggestions.get()[0].newSightings, std::nullopt);
    EXPECT_EQ(s.suggestions.get()[0].lastSeen, foundation::dateFromTimeIntervalSinceReferenceDate(0));
    s.suggestions.set(s.suggestions.get());
    EXPECT_EQ(file("suggestions.json"),
              "[\n"
              "  {\n"
              "    \"id\" : \"44444444-4444-4444-8444-444444444444\",\n"
              "    \"term\" : \"Quendra\",\n"
              "    \"heard\" : \"kendra\",\n"
              "    \"count\" : 3,\n"
              "    \"lastSeen\" : 0,\n"
              "    \"dismissed\" : false\n"
              "  }\n"
              "]");
    s.suggestions.set({});
    EXPECT_EQ(nlohmann::json::parse(file("suggestions.json")), nlohmann::json::array());

    AppProfile profile;
    profile.bundleID = "com.example.chat";
    profile.name = "Chat";
    profile.lowercase = true;
    profile.cleanup = CleanupLevel::paragraphs;
    SiteProfile site;
    site.domain = "example.org";
    site.pressReturn = true;
    s.appProfiles.set({profile});
    s.siteProfiles.set({site});
    s.snippets.set({Snippet{foundation::UUID(), "sig", "Best,\n\"Q\""}});
    auto profiles = s.appProfiles.get();
    auto sites = s.siteProfiles.get();
    auto snippets = s.snippets.get();
    Settings& again = make();
    EXPECT_EQ(again.appProfiles.get(), profiles);
    EXPECT_EQ(again.siteProfiles.get(), sites);
    EXPECT_EQ(again.snippets.get(), snippets);
    EXPECT_THAT(file("site-profiles.json"), ::testing::Not(::testing::HasSubstr("cleanup")));
}

TEST_F(SideFilesTest, NicknamesAreOnlyRead) {
    put("app-nicknames.json", R"([{"id": "55555555-5555-4555-8555-555555555555", "nickname": "chat",
        "bundleID": "com.example.chat", "appName": "Chat"}])");
    Settings& s = make();
    ASSERT_EQ(s.appNicknames.get().size(), 1u);
    EXPECT_EQ(s.appNicknames.get()[0].nickname, "chat");
}

}  // namespace
}  // namespace quendra
