/*
 * Checks what creating a Settings object decides, reads and writes: the command word and its
 * phrases, the microphone, the first-dictation flag, values from older keys, and the word lists in
 * the side files. Most tests fill the fixture's store or folder first and then call `make`,
 * because the decisions are taken during creation. Some call the static decision functions
 * directly on a memory store of their own. Two tests read the project's documents under
 * QUENDRA_SOURCE_DIR, so the words taught there must agree with the defaults. The rest follow a
 * property after creation, through its limits and the order in which observers and the store learn
 * of a change.
 */
#include "Sources/Quendra/Settings/SettingsFixture.hpp"

#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

namespace quendra {
namespace {

using foundation::DefaultsValue;
using testing::SettingsFixture;

class SettingsCreationTest : public SettingsFixture {};

// One start: the whole store before it, what the history probe answers, and the whole store
// expected after it.
struct FirstStartCase {
    const char* name;
    std::map<std::string, DefaultsValue> before;
    bool history;
    std::map<std::string, DefaultsValue> after;
};

// The command word is settled from what the store holds. Nothing stored and no history gives
// "Quenny"; a finished setup, a history or saved phrases give "Power". Saved phrases that both
// start with another word win over that: "computer send" and "computer done" give "Computer", but
// "send" with "computer done" stays at "Power".
TEST_F(SettingsCreationTest, FirstStartWritesExactlyTheCreationKeys) {
    // The other keys follow their own rules. A phrase stored empty counts as stored and is not
    // filled in. The default wake phrase is "Hey Quenny" for that word, but the bare word for
    // "Power" and "Computer". Saved phrases alone do not make the first dictation done; setup or a
    // history does. The microphone becomes "auto" unless micAutomaticSettled is already stored as
    // true, in which case an empty choice stays empty.
    const std::vector<FirstStartCase> cases{
        {"new install", {}, false,
         {{"commandWord", "Quenny"}, {"firstDictationDone", false}, {"sendPhrase", "quenny send"},
          {"finishPhrase", "quenny done"}, {"wakePhrase", "Hey Quenny"},
          {"micAutomaticSettled", true}, {"microphoneUID", "auto"}}},
        {"older install, set up", {{"onboarded", true}}, false,
         {{"onboarded", true}, {"commandWord", "Power"}, {"firstDictationDone", true},
          {"sendPhrase", "power send"}, {"finishPhrase", "power done"}, {"wakePhrase", "Power"},
          {"micAutomaticSettled", true}, {"microphoneUID", "auto"}}},
        {"set up, with phrases stored empty: read as they are", {{"onboarded", true}, {"sendPhrase", ""},
         {"finishPhrase", ""}, {"wakePhrase", "hey quendra"}, {"commandWord", "Power"}}, false,
         {{"onboarded", true}, {"commandWord", "Power"}, {"firstDictationDone", true},
          {"sendPhrase", ""}, {"finishPhrase", ""}, {"wakePhrase", "hey quendra"},
          {"micAutomaticSettled", true}, {"microphoneUID", "auto"}}},
        {"older install with a history only", {}, true,
         {{"commandWord", "Power"}, {"firstDictationDone", true}, {"sendPhrase", "power send"},
          {"finishPhrase", "power done"}, {"wakePhrase", "Power"},
          {"micAutomaticSettled", true}, {"microphoneUID", "auto"}}},
        {"saved phrases of an own word migrate",
         {{"sendPhrase", "computer send"}, {"finishPhrase", "computer done"}}, false,
         {{"commandWord", "Computer"}, {"firstDictationDone", false}, {"sendPhrase", "computer send"},
          {"finishPhrase", "computer done"}, {"wakePhrase", "Computer"},
          {"micAutomaticSettled", true}, {"microphoneUID", "auto"}}},
        {"saved power phrases keep Power", {{"sendPhrase", "power send"}, {"finishPhrase", "power done"}}, false,
         {{"commandWord", "Power"}, {"firstDictationDone", false}, {"sendPhrase", "power send"},
          {"finishPhrase", "power done"}, {"wakePhrase", "Power"},
          {"micAutomaticSettled", true}, {"microphoneUID", "auto"}}},
        {"a one-word send phrase does not migrate", {{"sendPhrase", "send"}, {"finishPhrase", "computer done"}}, false,
         {{"commandWord", "Power"}, {"firstDictationDone", false}, {"sendPhrase", "send"},
          {"finishPhrase", "computer done"}, {"wakePhrase", "Power"},
          {"micAutomaticSettled", true}, {"microphoneUID", "auto"}}},
        {"legacy key removed, settled empty microphone stays empty",
         {{"headsetMicKeepMinutes", 5}, {"micAutomaticSettled", true}, {"microphoneUID", ""},
          {"commandWord", "Quenny"}, {"firstDictationDone", true}},
         false,
         {{"micAutomaticSettled", true}, {"microphoneUID", ""}, {"commandWord", "Quenny"},
          {"firstDictationDone", true}, {"sendPhrase", "quenny send"}, {"finishPhrase", "quenny done"},
          {"wakePhrase", "Hey Quenny"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigning the whole map drops the keys written by the previous case, which would
        // otherwise pass for an older install.
        store.values = c.before;
        make(c.history);
        // Comparing the whole map also catches an extra key, or the legacy headsetMicKeepMinutes
        // left behind.
        EXPECT_EQ(store.values, c.after);
    }
}

// Ties the README to the defaults: changing the new-install word or its send phrase fails here
// until the text says the same. The test needs QUENDRA_SOURCE_DIR to point at the source folder
// and fails without it.
TEST_F(SettingsCreationTest, TheReadmeTeachesThePhrasesOfANewInstall) {
    const char* root = std::getenv("QUENDRA_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    std::ifstream file(std::filesystem::path(root) / "README.md");
    ASSERT_TRUE(file);
    std::string readme((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Line breaks become spaces, so a phrase wrapped over two lines of the README is still found.
    for (char& c : readme) c = c == '\n' ? ' ' : c;
    Settings& fresh = make();
    // Phrases carry the word in small letters, "quenny send" for "Quenny", so the word is
    // converted before the cancel phrase is put together.
    const std::string word = Settings::commandWordPhrase(fresh.commandWord.get(), "");
    for (const std::string& phrase : {fresh.sendPhrase.get(), word + "cancel"})
        EXPECT_THAT(readme, ::testing::HasSubstr("ending with \"" + phrase + "\"")) << phrase;
}

// The try-out home of docs/BUILD.md, past the setup, holds the words setup teaches.
TEST_F(SettingsCreationTest, TheTryOutHomeGetsTheWordsSetupTeaches) {
    const char* root = std::getenv("QUENDRA_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    std::ifstream file(std::filesystem::path(root) / "docs/BUILD.md");
    ASSERT_TRUE(file);
    std::string line, home;
    // Takes the text between the first and last single quote of a line that has both marks; if
    // several lines match, the last one counts. In echo '{"a":true}' the quotes stand at 5 and 16,
    // so 16 - 5 - 1 = 10 characters are taken from position 6.
    while (std::getline(file, line))
        if (line.find("defaults.json") != std::string::npos && line.find("echo '") != std::string::npos)
            home = line.substr(line.find('\'') + 1, line.rfind('\'') - line.find('\'') - 1);
    ASSERT_FALSE(home.empty()) << "no try-out home in docs/BUILD.md";
    const auto stored = nlohmann::json::parse(home);
    store.values.clear();
    // Booleans and strings are the two kinds handled; a number in that line would make the string
    // conversion throw and fail the test.
    for (const auto& [key, value] : stored.items()) {
        if (value.is_boolean()) store.values[key] = value.get<bool>();
        else store.values[key] = value.get<std::string>();
    }
    // A store that is past setup but holds no word or phrases would start with "Power", as the
    // first-start cases show. The values expected here therefore depend on what the documented
    // line stores.
    Settings& tried = make();
    EXPECT_TRUE(tried.onboarded.get());
    EXPECT_EQ(tried.commandWord.get(), "Quenny");
    EXPECT_EQ(tried.sendPhrase.get(), "quenny send");
    EXPECT_EQ(tried.wakePhrase.get(), "Hey Quenny");
}

// The second `make` runs over the store the first one left, which now holds "Computer" as its
// command word, so there is nothing to migrate.
TEST_F(SettingsCreationTest, MigrationIsLoggedOnce) {
    store.values = {{"sendPhrase", "computer send"}, {"finishPhrase", "computer done"}};
    make();
    make();
    EXPECT_THAT(logText(), ::testing::HasSubstr(
        "] command word: Power -> Computer (the saved send and done phrases already start with it)\n"));
    // The first and last match fall on the same position only when the text occurs exactly once.
    EXPECT_EQ(logText().find("command word"), logText().rfind("command word"));
    EXPECT_EQ(settings->commandWord.get(), "Computer");
}

// The number cannot be read as a phrase, so the property takes its default while the stored 7 is
// kept. The default is "power send" and not "quenny send", because the key being there already
// marks an older install, whatever its type.
TEST_F(SettingsCreationTest, ADefaultOfAnotherTypeIsNotOverwritten) {
    store.values = {{"sendPhrase", 7}};
    make();
    EXPECT_EQ(settings->sendPhrase.get(), "power send");
    EXPECT_EQ(store.values.at("sendPhrase"), DefaultsValue(7));
}

// A valid "cleanup" value wins over the older "mode" key. Names are matched with their case:
// "Smart" is no valid cleanup value, so that row falls through to the mode "Off" and gives
// literal, while a mode of "off" is not recognised and gives light. More text may follow "Off" in
// the mode.
TEST_F(SettingsCreationTest, CleanupFallsBackToTheLegacyMode) {
    const std::vector<std::tuple<std::optional<std::string>, std::optional<std::string>, CleanupLevel>> cases{
        {std::nullopt, "Off (literal) please", CleanupLevel::literal},
        {std::nullopt, "Smart", CleanupLevel::smart},
        {std::nullopt, "off", CleanupLevel::light},
        {std::nullopt, std::nullopt, CleanupLevel::light},
        {"paragraphs", "Off", CleanupLevel::paragraphs},
        {"Smart", "Off", CleanupLevel::literal},
    };
    for (const auto& [cleanup, mode, want] : cases) {
        // A new store for each row, so a value left out of the row is really absent and not left
        // over from the row before.
        MemoryStore s;
        if (cleanup) s.set(DefaultsValue(*cleanup), "cleanup");
        if (mode) s.set(DefaultsValue(*mode), "mode");
        EXPECT_EQ(Settings::storedCleanup(s), want) << cleanup.value_or("-") << " / " << mode.value_or("-");
    }
}

TEST_F(SettingsCreationTest, FirstDictationDoneIsDecidedOnce) {
    MemoryStore onboarded;
    onboarded.set(DefaultsValue(true), "onboarded");
    // A finished setup is enough, even though the history is empty.
    EXPECT_TRUE(Settings::initialFirstDictationDone(onboarded, [] { return false; }));
    EXPECT_EQ(onboarded.boolValue("firstDictationDone"), true);

    MemoryStore withHistory;
    // Stored as false, the setup flag does not count merely for being there, and the history
    // decides.
    withHistory.set(DefaultsValue(false), "onboarded");
    EXPECT_TRUE(Settings::initialFirstDictationDone(withHistory, [] { return true; }));
    EXPECT_EQ(withHistory.boolValue("firstDictationDone"), true);
    // Once stored, the history is not asked again.
    EXPECT_TRUE(Settings::initialFirstDictationDone(withHistory, [] { ADD_FAILURE(); return false; }));
}

// The limit is held between 100 and 1,000,000 when it is read, not when it is set: 50 is stored as
// 50 and read as 100, and 5,000,000 is read as 1,000,000. Code that needs the limit in force must
// therefore ask historyLimit and not the property.
TEST_F(SettingsCreationTest, HistoryLimitHoldsTheCustomNumber) {
    make();
    settings->historyKeep.set(HistoryKeep::custom);
    const std::vector<std::pair<int64_t, int64_t>> cases{{50, 100}, {5'000'000, 1'000'000}, {2500, 2500}};
    for (auto [limit, want] : cases) {
        settings->historyCustomLimit.set(limit);
        EXPECT_EQ(settings->historyLimit(), want);
        EXPECT_EQ(store.integer("historyCustomLimit"), limit);  // stored as set
    }
    settings->historyKeep.set(HistoryKeep::everything);
    // Keeping everything means no limit, although a custom number is still stored.
    EXPECT_EQ(settings->historyLimit(), std::nullopt);
}

TEST_F(SettingsCreationTest, ObserversHearOfAChangeBeforeTheWrite) {
    make();
    std::vector<std::string> heard;
    auto willChange = settings->subscribeWillChange([&] { heard.push_back("will change"); },
                                                    foundation::Delivery::immediate);
    // Creation does not write "liveText", so finding the key in the store shows that the write has
    // already happened.
    auto own = settings->liveText.subscribe(
        [&](const bool& value) {
            heard.push_back(std::string("liveText ") + (value ? "on" : "off") +
                            (store.contains("liveText") ? " written" : " not yet written"));
        },
        foundation::Delivery::immediate);
    bool onLoop = false;
    // Without an immediate delivery the observer is queued for the main loop, so it hears of the
    // change after `set` has returned and the value is stored.
    auto queued = settings->liveText.subscribe([&](const bool&) { onLoop = true; });
    settings->liveText.set(false);
    // Within one `set` the general observer comes first, then the property's own observer with the
    // new value, and the write last. An immediate observer that reads the store still finds the
    // old state there.
    EXPECT_EQ(heard, (std::vector<std::string>{"will change", "liveText off not yet written"}));
    EXPECT_EQ(store.boolValue("liveText"), false);
    // Must be checked before the loop runs, since running it is what delivers the queued call.
    EXPECT_FALSE(onLoop);
    EXPECT_TRUE(foundation::RunLoop::main().runUntil([&] { return onLoop; }, 1.0));
}

// Words an older version learned from typing after a dictation ("again.x") are not loaded; the
// files stay as they were until the next save of their list, which leaves them out.
TEST_F(SettingsCreationTest, WordsLearnedFromTypingAreDroppedOnLoad) {
    // The entries show that neither sign alone drops a word: "Node.js" has a dot but was not added
    // automatically, and "Quendra" was added automatically but has no such ending. Both stay, and
    // "again.x" goes.
    const std::string dictionary = R"([
  {"id": "11111111-1111-4111-8111-111111111111", "term": "again.x", "soundsLike": "again", "autoAdded": true},
  {"id": "22222222-2222-4222-8222-222222222222", "term": "Node.js", "soundsLike": "node js"},
  {"id": "33333333-3333-4333-8333-333333333333", "term": "Quendra", "soundsLike": "kwen dra", "autoAdded": true}
])";
    const std::string suggestions = R"([
  {"id": "44444444-4444-4444-8444-444444444444", "term": "world.x", "heard": "world", "count": 1,
   "lastSeen": 788000000, "dismissed": false, "newSightings": 1},
  {"id": "55555555-5555-4555-8555-555555555555", "term": "Velomir", "heard": "vello mere", "count": 1,
   "lastSeen": 788000000, "dismissed": false, "newSightings": 1}
])";
    // The files have to be in place before `make`, because the lists are loaded during creation.
    std::filesystem::create_directories(files.folder());
    foundation::writeFileAtomically(files.folder() / "dictionary.json", dictionary);
    foundation::writeFileAtomically(files.folder() / "suggestions.json", suggestions);
    make();
    std::vector<std::string> terms;
    for (const auto& entry : settings->dictionary.get()) terms.push_back(entry.term);
    EXPECT_EQ(terms, (std::vector<std::string>{"Node.js", "Quendra"}));
    ASSERT_EQ(settings->suggestions.get().size(), 1u);
    EXPECT_EQ(settings->suggestions.get()[0].term, "Velomir");
    // The texts are compared whole, so even a rewrite that changed nothing but the layout would
    // fail.
    EXPECT_EQ(foundation::readFileText(files.folder() / "dictionary.json"), dictionary);
    EXPECT_EQ(foundation::readFileText(files.folder() / "suggestions.json"), suggestions);

    // The list is copied, edited and assigned back, because the assignment is what saves it. Index
    // 1 is "Quendra", since the dropped word no longer takes a place.
    auto edited = settings->dictionary.get();
    edited[1].soundsLike = "kwen dra, when dra";
    settings->dictionary = edited;
    // The file is read straight after the assignment, without running the loop, so the save has to
    // happen within it. Two entries remain, the dropped word now being gone from the file as well.
    const auto saved = nlohmann::json::parse(foundation::readFileText(files.folder() / "dictionary.json"));
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0]["term"], "Node.js");
    EXPECT_EQ(saved[1]["soundsLike"], "kwen dra, when dra");
}

}  // namespace
}  // namespace quendra
