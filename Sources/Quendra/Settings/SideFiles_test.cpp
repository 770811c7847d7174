/*
 * Runs record lists through real files in a temporary home and checks what is loaded, what a save
 * leaves on disk and what is logged. The tests work at two levels: through Settings, whose lists
 * are read with get and saved with set, and directly through SideFiles with loadList and saveJSON.
 * A SideFiles object carries state from one call to the next: a later save depends on what it
 * loaded or wrote before, and on whether the last save failed. So the order of loads, outside
 * edits and saves is the substance of most tests here. Starting content is put in place before
 * make() is called.
 */
#include "Sources/Quendra/Settings/SettingsFixture.hpp"

#include <algorithm>
#include <gmock/gmock.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quendra {
namespace {

using testing::SettingsFixture;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class SideFilesTest : public SettingsFixture {
protected:
    // Replaces a file without going through SideFiles, the way another program would.
    void put(const std::string& name, const std::string& text) {
        foundation::writeFileAtomically(files.folder() / name, text);
    }
    std::string file(const std::string& name) { return foundation::readFileText(files.folder() / name); }
    // Counts the places where the text starts in the log, to show that a message came once and not
    // again.
    size_t logCount(const std::string& text) {
        std::string log = logText();
        size_t count = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
        return count;
    }
};

// Picks one string member from each record, in list order, so that an expectation can name just
// that member.
template <class Record>
std::vector<std::string> field(const std::vector<Record>& records, std::string Record::*member) {
    std::vector<std::string> texts;
    for (const auto& record : records) texts.push_back(record.*member);
    return texts;
}

// An id made from two numbers, the same in every process (the random ones are not after fork).
foundation::UUID fixedID(uint8_t tag, uint8_t serial) {
    // Tag and serial sit in separate bytes, so different pairs never give the same id. Bytes 6 and
    // 8 carry the version 4 and variant bits: fixedID(7, 3) is
    // 07000000-0000-4000-8000-000000000003.
    std::array<uint8_t, 16> bytes{};
    bytes[0] = tag;
    bytes[15] = serial;
    bytes[6] = 0x40;
    bytes[8] = 0x80;
    return foundation::UUID(bytes);
}

// The second record is the bad one, for want of soundsLike. The first also lacks a member,
// autoAdded, but that one is optional.
const char* kDictionaryWithOneBadRecord = R"([
  {"id": "11111111-1111-4111-8111-111111111111", "term": "Quendra", "soundsLike": "kendra, quandra"},
  {"id": "22222222-2222-4222-8222-222222222222", "term": "broken"},
  {"id": "33333333-3333-4333-8333-333333333333", "term": "Velomir", "soundsLike": "", "autoAdded": true}
])";

TEST_F(SideFilesTest, ADictionaryWithOneBadRecordListsTheOthersAndKeepsTheBadOneAside) {
    put("dictionary.json", kDictionaryWithOneBadRecord);
    Settings& s = make();
    EXPECT_EQ(field(s.dictionary.get(), &DictionaryEntry::term), (std::vector<std::string>{"Quendra", "Velomir"}));
    EXPECT_FALSE(std::filesystem::exists(files.folder() / "dictionary.json.unreadable"));  // not before a save

    // The list taken here holds just the two readable records, so the save would drop the broken
    // one for good if the file were not copied first.
    auto list = s.dictionary.get();
    list.push_back(DictionaryEntry{foundation::UUID(), "new", "", std::nullopt});
    s.dictionary.set(list);
    // The copy is the old file byte for byte, with the good records in it as well.
    EXPECT_EQ(file("dictionary.json.unreadable"), kDictionaryWithOneBadRecord);
    EXPECT_EQ(files.loadList<DictionaryEntry>("dictionary.json"), list);
    EXPECT_THAT(logText(), HasSubstr("1 record of dictionary.json could not be read; kept the file as "
                                     "dictionary.json.unreadable before saving the list again"));

    // Nothing is left to lose, so the next save makes no copy; a file that does not parse at all
    // is copied under the next free name.
    s.dictionary.set({});
    // This load returns an empty list and leaves the file as it is. The copy is made by the save
    // that follows.
    put("dictionary.json", "{");
    EXPECT_TRUE(files.loadList<DictionaryEntry>("dictionary.json").empty());
    s.dictionary.set(list);
    // Copies are named without a number first, then -2. Had the save of the empty list made a copy
    // too, that one would be -2 and the "{" would have landed in -3.
    EXPECT_FALSE(std::filesystem::exists(files.folder() / "dictionary.json.unreadable-3"));
    EXPECT_EQ(file("dictionary.json.unreadable-2"), "{");
    EXPECT_EQ(file("dictionary.json.unreadable"), kDictionaryWithOneBadRecord);
    EXPECT_THAT(logText(), HasSubstr("dictionary.json could not be read; kept it as dictionary.json.unreadable-2"));
}

// Text that is no JSON list as a whole gives an empty list, while a bad element inside a list
// costs only itself.
TEST_F(SideFilesTest, TheRecordsThatDecodeLoad) {
    const std::string a = R"({"id": "11111111-1111-4111-8111-111111111111", "trigger": "a", "text": "x"})";
    // Each case is a description, the file's text and the triggers expected to load. The record a
    // is good throughout, so its trigger shows that its bad neighbours did not take it along.
    const std::vector<std::tuple<const char*, std::string, std::vector<std::string>>> cases{
        {"an object instead of a list", a, {}},
        {"not JSON", "[" + a + ",", {}},
        {"an empty file", "", {}},
        {"a record without a required member", R"([{"id": "11111111-1111-4111-8111-111111111111", "trigger": "x"}, )" + a + "]", {"a"}},
        {"an id that is no UUID", "[" + a + R"(, {"id": "nope", "trigger": "x", "text": "y"}])", {"a"}},
        {"elements that are no records", "[null, 42, \"a\", [], " + a + "]", {"a"}},
        {"compact, with escapes and line feeds of another tool",
         "[\r\n\t{\"text\":\"a\\/b\",\"trigger\":\"caf\\u00e9 \\ud83d\\ude00\",\"id\":\"aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa\"}]",
         {"café 😀"}},
    };
    for (const auto& [what, text, triggers] : cases) {
        put("snippets.json", text);
        EXPECT_EQ(field(files.loadList<Snippet>("snippets.json"), &Snippet::trigger), triggers) << what;
    }
    EXPECT_TRUE(files.loadList<Snippet>("missing.json").empty());
}

// Both processes add to the same file at once, each through its own Settings. A save that simply
// wrote its own list would wipe out the other's words.
TEST_F(SideFilesTest, TwoProcessesAddingFiftyWordsEachKeepAllHundred) {
    // Made before the fork, so parent and child start from the same state and then go on with
    // separate copies in memory.
    Settings& s = make();
    auto addWords = [&](uint8_t tag) {
        for (uint8_t i = 0; i < 50; ++i) {
            auto list = s.dictionary.get();
            // The tag keeps the ids of the two processes apart; records with equal ids would pass
            // for one. The terms run from 100 to 149 in the child and from 200 to 249 in the
            // parent.
            list.push_back(DictionaryEntry{fixedID(tag, i), std::to_string(tag * 100 + i), "", std::nullopt});
            s.dictionary.set(std::move(list));
        }
    };
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, so that the fixture's teardown and the rest of the test run
    // in the parent alone.
    if (child == 0) {
        addWords(1);
        ::_exit(0);
    }
    addWords(2);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    auto terms = field(files.loadList<DictionaryEntry>("dictionary.json"), &DictionaryEntry::term);
    // The order in the file depends on how the saves interleaved. Sorting as text will do because
    // all terms have three digits, and a word stored twice would still show.
    std::sort(terms.begin(), terms.end());
    std::vector<std::string> expected;
    for (int tag : {1, 2})
        for (int i = 0; i < 50; ++i) expected.push_back(std::to_string(tag * 100 + i));
    EXPECT_EQ(terms, expected);
}

TEST_F(SideFilesTest, ASaveAppliesThisProcesssChangesToWhatAnotherOneWrote) {
    auto snippet = [](uint8_t n, std::string text) {
        return Snippet{fixedID(7, n), "s" + std::to_string(n), std::move(text)};
    };
    // 1 left alone, 2 edited there, 3 removed there, 4 edited here, 5 removed here, 6 removed
    // there and edited here.
    std::vector<Snippet> start;
    for (uint8_t n = 1; n <= 6; ++n) start.push_back(snippet(n, "old"));
    files.saveJSON(start, "snippets.json");

    // Two objects on one folder stand in for two processes, as each remembers its own last view of
    // the file.
    SideFiles here(files.folder()), there(files.folder());
    auto mine = here.loadList<Snippet>("snippets.json");
    auto theirs = there.loadList<Snippet>("snippets.json");
    // Index 1 is snippet 2. The erasures go from the back, 6 and then 3, so that the first does
    // not shift the second.
    theirs[1].text = "there";
    theirs.erase(theirs.begin() + 5);
    theirs.erase(theirs.begin() + 2);
    theirs.push_back(snippet(8, "theirs"));
    EXPECT_TRUE(there.saveJSON(theirs, "snippets.json"));

    // Both edits come before the erase, which would move snippet 6 from index 5 to 4.
    mine[3].text = "here";
    mine[5].text = "here";
    mine.erase(mine.begin() + 4);
    mine.push_back(snippet(9, "mine"));
    // The file now holds 1, 2, 4, 5 and 8 as the other side left them. This save has to add its
    // own edits of 4 and 6, its removal of 5 and its new 9, without undoing the other's changes.
    EXPECT_TRUE(here.saveJSON(mine, "snippets.json"));
    auto merged = files.loadList<Snippet>("snippets.json");
    // An edit here beats a removal there, so 6 comes back. The saver's own order leads, and
    // records it did not know, here 8, follow at the end.
    EXPECT_EQ(merged, (std::vector<Snippet>{snippet(1, "old"), snippet(2, "there"), snippet(4, "here"),
                                            snippet(6, "here"), snippet(9, "mine"), snippet(8, "theirs")}));

    // The other process, which never read this one's changes, saves again and keeps them.
    theirs.push_back(snippet(10, "theirs"));
    // This list still contains 5, but unchanged since this object last wrote it, so that is no
    // change to apply and 5 stays removed.
    EXPECT_TRUE(there.saveJSON(theirs, "snippets.json"));
    // The saver's order leads again: 1, 2, 4, 8 and 10 come from its list, then 6 and 9, which it
    // had never seen.
    EXPECT_THAT(field(files.loadList<Snippet>("snippets.json"), &Snippet::trigger),
                ElementsAre("s1", "s2", "s4", "s8", "s10", "s6", "s9"));
}

// Ids are what tie a record in memory to one in the file. If a save gave the records without ids
// new ones on reading the file again, both would look like additions from elsewhere, and the
// removed one would return.
TEST_F(SideFilesTest, RecordsReadWithoutAnIdKeepTheOneTheyWereGiven) {
    put("site-profiles.json", R"([{"domain": "example.org", "lowercase": true}, {"domain": "mail.example.org"}])");
    Settings& s = make();
    ASSERT_EQ(s.siteProfiles.get().size(), 2u);
    auto kept = s.siteProfiles.get()[1];
    s.siteProfiles.set({kept});
    // The comparison includes the id, so the id given at load is now in the file.
    EXPECT_EQ(files.loadList<SiteProfile>("site-profiles.json"), std::vector<SiteProfile>{kept});
}

// A missing or broken file must not be taken for one from which another process removed
// everything.
TEST_F(SideFilesTest, AFileThatVanishedOrStoppedParsingGetsTheWholeListBack) {
    Settings& s = make();
    std::vector<Snippet> list{{foundation::UUID(), "a", "1"}, {foundation::UUID(), "b", "2"}};
    s.snippets.set(list);
    std::filesystem::remove(files.folder() / "snippets.json");
    list.push_back({foundation::UUID(), "c", "3"});
    // Only c is new since the last save, yet a and b have to be written as well.
    s.snippets.set(list);
    EXPECT_EQ(files.loadList<Snippet>("snippets.json"), list);

    // Cut off in the middle of a record, so the text does not parse and the next save sets it
    // aside.
    put("snippets.json", "[{\"id\": ");
    list.push_back({foundation::UUID(), "d", "4"});
    s.snippets.set(list);
    EXPECT_EQ(files.loadList<Snippet>("snippets.json"), list);
    EXPECT_EQ(file("snippets.json.unreadable"), "[{\"id\": ");
}

TEST_F(SideFilesTest, AFailedSaveIsLoggedOnceAndItsChangeWrittenByTheNextSave) {
    auto notAFolder = home.root() / "not-a-folder";
    // A plain file where a parent folder should be makes each save below it fail with "Not a
    // directory".
    foundation::writeFileAtomically(notAFolder, std::string_view("x"));
    SideFiles blocked(notAFolder / "Quendra");
    Settings s(store, blocked, [] { return false; });
    DictionaryEntry a{foundation::UUID(), "a", "", std::nullopt};
    DictionaryEntry b{foundation::UUID(), "b", "", std::nullopt};
    s.dictionary.set({a});
    // Fails for the same reason as the save before it, and adds no second log line.
    s.dictionary.set({a, b});
    EXPECT_EQ(logCount("could not save dictionary.json"), 1u);
    EXPECT_THAT(logText(), HasSubstr("Not a directory"));

    // With the obstacle gone, the next save creates the missing folders itself.
    std::filesystem::remove(notAFolder);
    DictionaryEntry c{foundation::UUID(), "c", "", std::nullopt};
    // Since a and b never reached the disk, this save must write them along with c.
    s.dictionary.set({a, b, c});
    EXPECT_EQ(blocked.loadList<DictionaryEntry>("dictionary.json"), (std::vector<DictionaryEntry>{a, b, c}));
    EXPECT_THAT(logText(), HasSubstr("saved dictionary.json again"));

    // What stands in the file's place and cannot be read (a folder, a pipe) goes aside, and the
    // save goes on.
    for (const char* kind : {"folder", "pipe"}) {
        const auto place = blocked.folder() / "dictionary.json";
        std::filesystem::remove(place);
        if (std::string_view(kind) == "folder")
            std::filesystem::create_directory(place);
        else
            ASSERT_EQ(::mkfifo(place.c_str(), 0600), 0);
        // Opening a pipe for reading blocks until something writes to it, so a save that opened it
        // like a plain file would hang here.
        EXPECT_TRUE(blocked.saveJSON(std::vector<DictionaryEntry>{a}, "dictionary.json")) << kind;
        EXPECT_EQ(blocked.loadList<DictionaryEntry>("dictionary.json"), std::vector<DictionaryEntry>{a}) << kind;
        const auto aside = blocked.folder() / "dictionary.json.unreadable";
        // What went aside is the thing itself, still a folder or a pipe, and not a copy of its
        // contents.
        EXPECT_EQ(std::filesystem::is_directory(aside), std::string_view(kind) == "folder") << kind;
        EXPECT_EQ(std::filesystem::is_fifo(aside), std::string_view(kind) == "pipe") << kind;
        // Frees the name, so that the next kind is set aside without a number too.
        std::filesystem::remove(aside);
    }
    // Still the one failure from the start of the test: the saves over the folder and the pipe
    // succeeded.
    EXPECT_EQ(logCount("could not save dictionary.json"), 1u);
}

// At quit a list whose last save failed is saved once more; when that fails too, the list is
// written beside its file, and the log names where it went.
TEST_F(SideFilesTest, AListWaitingAtQuitIsSavedOrKeptBesideItsFile) {
    auto notAFolder = home.root() / "not-a-folder";
    foundation::writeFileAtomically(notAFolder, std::string_view("x"));
    SideFiles blocked(notAFolder / "Quendra");
    DictionaryEntry a{foundation::UUID(), "a", "", std::nullopt};
    EXPECT_FALSE(blocked.saveJSON(std::vector<DictionaryEntry>{a}, "dictionary.json"));
    std::filesystem::remove(notAFolder);
    std::filesystem::create_directories(blocked.folder());
    // No list is passed in. The object itself kept the one whose save failed.
    blocked.saveBeforeQuit();
    EXPECT_EQ(blocked.loadList<DictionaryEntry>("dictionary.json"), (std::vector<DictionaryEntry>{a}));
    EXPECT_THAT(logText(), HasSubstr("side files: saved dictionary.json again"));
    // The log is compared as a whole, so a second call that saved or reported anything would show.
    const std::string logged = logText();
    blocked.saveBeforeQuit();  // nothing waits any more
    EXPECT_EQ(logText(), logged);

    // A link to a file that can be read but not replaced (the kernel's own): the save fails
    // again, and the list goes beside it.
    std::filesystem::remove(blocked.folder() / "dictionary.json");
    std::filesystem::create_symlink("/proc/version", blocked.folder() / "dictionary.json");
    DictionaryEntry b{foundation::UUID(), "b", "b sound", std::nullopt};
    EXPECT_FALSE(blocked.saveJSON(std::vector<DictionaryEntry>{a, b}, "dictionary.json"));
    blocked.saveBeforeQuit();
    std::vector<std::filesystem::path> unsaved;
    // Only the start and the end of the name are fixed, so the file is found by its prefix.
    for (const auto& entry : std::filesystem::directory_iterator(blocked.folder()))
        if (entry.path().filename().string().starts_with("dictionary.json.unsaved-")) unsaved.push_back(entry.path());
    ASSERT_EQ(unsaved.size(), 1u);
    EXPECT_TRUE(unsaved[0].filename().string().ends_with(".json"));
    // The list kept beside the file has the ordinary format and loads under its own name.
    EXPECT_EQ(blocked.loadList<DictionaryEntry>(unsaved[0].filename().string()), (std::vector<DictionaryEntry>{a, b}));
    struct stat info {};
    ASSERT_EQ(::stat(unsaved[0].c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_THAT(logText(), HasSubstr("side files: couldn't save dictionary.json before quitting; the list is kept in " +
                                     unsaved[0].filename().string()));
}

TEST_F(SideFilesTest, NewSideFilesAreTheUsersAloneAndRewritesKeepTheMode) {
    // The mask 07777 takes in the set-id and sticky bits besides the permissions, so a stray one
    // would fail the test.
    auto mode = [&](const char* name) {
        struct stat info {};
        EXPECT_EQ(::stat((files.folder() / name).c_str(), &info), 0);
        return info.st_mode & 07777;
    };
    Settings& s = make();
    s.snippets.set({Snippet{foundation::UUID(), "sig", "Best"}});
    EXPECT_EQ(mode("snippets.json"), 0600u);
    ::chmod((files.folder() / "snippets.json").c_str(), 0640);
    // The file is written anew, and must take over the 0640 of the old one instead of going back
    // to 0600.
    s.snippets.set({});
    EXPECT_EQ(mode("snippets.json"), 0640u);
}

TEST_F(SideFilesTest, RecordsRoundTripAndOlderSuggestionsRead) {
    // This record has no newSightings, which must read as unset and not as zero.
    put("suggestions.json", R"([{"id": "44444444-4444-4444-8444-444444444444", "term": "Quendra",
        "heard": "kendra", "count": 3, "lastSeen": 0, "dismissed": false}])");
    Settings& s = make();
    ASSERT_EQ(s.suggestions.get().size(), 1u);
    EXPECT_EQ(s.suggestions.get()[0].newSightings, std::nullopt);
    EXPECT_EQ(s.suggestions.get()[0].lastSeen, foundation::dateFromTimeIntervalSinceReferenceDate(0));
    // Saves the list unchanged. The file is still rewritten in the app's own layout, and the unset
    // members are left out, not written as null.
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
    // An emptied list leaves a file with an empty array. It is parsed because its layout does not
    // matter here.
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
    // The lists are copied out before the second make(), so the comparison does not depend on what
    // becomes of s.
    auto profiles = s.appProfiles.get();
    auto sites = s.siteProfiles.get();
    auto snippets = s.snippets.get();
    Settings& again = make();
    EXPECT_EQ(again.appProfiles.get(), profiles);
    EXPECT_EQ(again.siteProfiles.get(), sites);
    EXPECT_EQ(again.snippets.get(), snippets);
    // The site sets no cleanup, so the key must not appear at all.
    EXPECT_THAT(file("site-profiles.json"), ::testing::Not(HasSubstr("cleanup")));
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
