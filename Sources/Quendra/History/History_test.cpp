/*
 * Exercises the history store against real files in a temporary folder, comparing what it holds in
 * memory, the exact bytes of history.jsonl and the messages it logs. The file runs from oldest to
 * newest, one dictation a line, while items() runs newest first, so expectations for the two read
 * in opposite directions. Writes are queued, so a test settles the store before it looks at the
 * file. Building another store over the same folder plays the part of a restart and shows what was
 * really kept.
 */
#include "Sources/Quendra/History/History.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/JSONWriter.hpp"
#include "Platform/Foundation/testdata/AsideNames.hpp"
#include "Sources/Quendra/History/HistoryStoreFixture.hpp"
#include "Sources/Quendra/Settings/SettingsFixture.hpp"

namespace quendra {
namespace {

using testing::historyItem;
using testing::texts;
using Texts = std::vector<std::string>;

// Both ends are included and the order is that of items(): range(249, 150) gives the 100 texts
// "d249" down to "d150". With newest below oldest the list is empty.
Texts range(int newest, int oldest) {
    Texts out;
    for (int n = newest; n >= oldest; --n) out.push_back("d" + std::to_string(n));
    return out;
}

class HistoryTest : public testing::HistoryStoreFixture {};

TEST_F(HistoryTest, AppendsOneLineAndCompactsPastTheSlack) {
    auto history = make(100);
    appendRange(*history, 0, 249);
    EXPECT_EQ(texts(history->items()), range(249, 150));
    // Rewritten to 100 lines at the 201st append, then 49 appended.
    EXPECT_EQ(lines(), 149u);
    EXPECT_EQ(history->linesInFile(), 149);
    EXPECT_EQ(history->bytesOnDisk(), static_cast<int64_t>(std::filesystem::file_size(path("history.jsonl"))));

    // Comparing with the bytes from before, plus one encoded line, shows that the append only adds
    // to the end. A rewrite would have dropped the oldest lines as well.
    std::string before = foundation::readFileText(path("history.jsonl"));
    auto newest = historyItem(250);
    history->append(newest);
    settle(*history);
    EXPECT_EQ(foundation::readFileText(path("history.jsonl")), before + HistoryFile::encodeLine(newest));

    auto reloaded = make(100);  // 150 lines is not above 200: left as it is
    // The limit applies to what is held, not to what the file may contain. The rewrite left d101
    // to d200 and 50 more were appended, so d101 to d150 are still in the file but are not loaded.
    EXPECT_EQ(texts(reloaded->items()), range(250, 151));
    EXPECT_EQ(reloaded->linesInFile(), 150);
    settle(*reloaded);
    EXPECT_EQ(lines(), 150u);
}

// A dictation no app took stays in the history with why, through a rewrite and a reload, and its
// line holds each member once.
TEST_F(HistoryTest, ADictationNotTypedKeepsItsReasonThroughARewriteAndAReload) {
    auto history = make(100);
    appendRange(*history, 0, 1);
    const auto id = history->items().front().id;
    history->markNotPasted(id, "your keyboard layout has no key for \u201C\u0436\u201D");
    settle(*history);
    const std::string file = foundation::readFileText(path("history.jsonl"));
    size_t count = 0;
    // The closing quote is part of the search text, so the "notPastedReason" member on the same
    // line is not counted.
    for (size_t at = file.find("\"notPasted\""); at != std::string::npos; at = file.find("\"notPasted\"", at + 1)) ++count;
    EXPECT_EQ(count, 1u) << file;
    auto reloaded = make(100);
    ASSERT_EQ(reloaded->items().size(), 2u);
    const HistoryItem& item = reloaded->items().front();
    EXPECT_EQ(item.notPasted, true);
    EXPECT_EQ(item.notPastedReason, "your keyboard layout has no key for \u201C\u0436\u201D");
    EXPECT_TRUE(item.otherMembers.empty());
    settle(*reloaded);
    reloaded->markNotPasted(reloaded->items().back().id);  // no reason known: none written
    settle(*reloaded);
    EXPECT_FALSE(make(100)->items().back().notPastedReason.has_value());
}

// A dictation kept before its text came gets that text in its own place, through a reload; an
// item no longer held (deleted meanwhile) is not brought back.
TEST_F(HistoryTest, AReplacedItemKeepsItsPlaceAndAnUnknownOneIsNotAdded) {
    auto history = make(100);
    appendRange(*history, 0, 2);
    // The copy keeps the id of d1, the middle item, and that id is what the replacement is matched
    // by; the text may change freely.
    HistoryItem late = history->items()[1];
    late.text = "came late";
    late.notPastedReason = "it was recognized only after the dictation was stopped";
    history->replaceItem(late);
    // Its id is new to the store, so replacing it must change nothing, neither in memory nor in
    // the file.
    HistoryItem gone = historyItem(7);
    history->replaceItem(gone);
    settle(*history);
    auto reloaded = make(100);
    EXPECT_EQ(texts(reloaded->items()), (Texts{"d2", "came late", "d0"}));
    EXPECT_EQ(reloaded->items()[1].id, late.id);
    EXPECT_EQ(reloaded->items()[1].notPastedReason, late.notPastedReason);
}

class HistoryKeepTest : public testing::SettingsFixture {
protected:
    // Work posted to the main loop waits here until the test runs it with runPending.
    foundation::ManualDispatcher dispatcher;
};

TEST_F(HistoryKeepTest, EachKeepChoiceKeepsTheNewestUpToItsLimit) {
    // `custom` is set in each case but decides the limit only with HistoryKeep::custom: the first
    // case keeps 1,000 although its custom value is 5,000. `lines` differs from `kept` where the
    // slack has not been used up, as with 350 lines for 250 held items.
    struct Case { HistoryKeep keep; int64_t custom; int appends; size_t kept; size_t lines; };
    const std::vector<Case> cases{
        {HistoryKeep::thousand, 5000, 1101, 1000, 1000},         // 1,101 lines > 1,000 + 100
        {HistoryKeep::tenThousand, 5000, 11001, 10000, 10000},   // 11,001 > 10,000 + 1,000
        {HistoryKeep::custom, 5, 201, 100, 100},                 // held to 100; 201 > 100 + 100
        {HistoryKeep::custom, 250, 350, 250, 350},               // not yet past 250 + 100
        {HistoryKeep::everything, 5000, 1500, 1500, 1500},
    };
    for (const auto& c : cases) {
        // Each case gets its own folder, so no lines carry over from the case before. It is
        // declared ahead of the stores and so is destroyed after them.
        testing::TemporaryHome folder;
        auto& settings = make();
        settings.historyKeep.set(c.keep);
        settings.historyCustomLimit.set(c.custom);
        History history(folder.root(), settings.historyLimit(), nullptr, dispatcher.mainLoop());
        for (int n = 0; n < c.appends; ++n) history.append(historyItem(n));
        // The writes have to finish first; what they post to the main loop can then be run in one
        // go.
        history.waitForWrites();
        dispatcher.manualLoop().runPending();
        SCOPED_TRACE(std::string(foundation::rawValue(c.keep)) + " " + std::to_string(c.custom));
        EXPECT_EQ(history.items().size(), c.kept);
        EXPECT_EQ(history.items().front().text, "d" + std::to_string(c.appends - 1));
        // Numbering starts at 0, so the oldest kept item is d(appends - kept): 1,101 appends with
        // 1,000 kept leave d101 to d1100.
        EXPECT_EQ(history.items().back().text, "d" + std::to_string(c.appends - static_cast<int>(c.kept)));
        EXPECT_EQ(testing::fileLines(folder.root() / "history.jsonl").size(), c.lines);
        History reloaded(folder.root(), settings.historyLimit(), nullptr, dispatcher.mainLoop());
        EXPECT_EQ(reloaded.items(), history.items());
    }
}

TEST_F(HistoryTest, ReadsTheLegacyListUntilItsCopyExistsAndDropsItOnDeletion) {
    HistoryItems items{historyItem(3), historyItem(2), historyItem(1)};
    testing::writeLegacyFile(path("history.json"), items);
    std::string legacy = foundation::readFileText(path("history.json"));

    // The limit of 2 trims what is held, but all 3 legacy items are copied to the new file. The
    // unlimited store below finds them again.
    auto history = make(2);
    EXPECT_EQ(texts(history->items()), (Texts{"d3", "d2"}));
    EXPECT_EQ(logged, (Texts{"history: copied 3 dictations from history.json to history.jsonl (history.json "
                             "kept as a backup)"}));
    EXPECT_EQ(lines(), 3u);
    auto second = make(std::nullopt);
    EXPECT_EQ(second->items(), items);
    EXPECT_EQ(logged.size(), 1u);  // not copied again

    second->append(historyItem(4));
    settle(*second);
    EXPECT_EQ(texts(make(std::nullopt)->items()), (Texts{"d4", "d3", "d2", "d1"}));
    EXPECT_EQ(foundation::readFileText(path("history.json")), legacy);

    // This is d2. The legacy file still contains its text, so the deletion removes that file too,
    // whereas the append before it left the file byte for byte the same.
    second->deleteItem(items[1].id);
    settle(*second);
    EXPECT_EQ(texts(make(std::nullopt)->items()), (Texts{"d4", "d3", "d1"}));
    EXPECT_FALSE(std::filesystem::exists(path("history.json")));
}

TEST_F(HistoryTest, DeletingAnUnknownIdStillRewritesKeepingTheDamagedLineAndDropsTheBackup) {
    const std::string first = HistoryFile::encodeLine(historyItem(1));
    // An empty list does decode, so this backup is simply removed and not kept aside.
    foundation::writeFileAtomically(path("history.json"), std::string_view("[]"));
    foundation::writeFileAtomically(path("history.jsonl"), first + "damaged\n");
    auto history = make(std::nullopt);
    // Only lines that decode are counted. The damaged one is held separately in keptLines, from
    // where a rewrite puts it back.
    EXPECT_EQ(history->linesInFile(), 1);
    EXPECT_EQ(history->keptLines().size(), 1u);
    history->deleteItem(foundation::UUID());
    settle(*history);
    EXPECT_EQ(foundation::readFileText(path("history.jsonl")), first + "damaged\n");
    // The bytes of history.jsonl are the same before and after, so the vanished backup is the
    // visible sign that the deletion went through without a matching item.
    EXPECT_FALSE(std::filesystem::exists(path("history.json")));
}

// Dictations 0 ..< count and their lines, each made once (every item has its own id).
struct Dictations {
    explicit Dictations(int count) {
        for (int n = 0; n < count; ++n) items.push_back(historyItem(n));
    }
    // line[n] is the item and line(n) its encoded text, newline included. Both come from the one
    // stored item, because a second historyItem(n) would have another id and its line would not
    // match.
    const HistoryItem& operator[](int n) const { return items[static_cast<size_t>(n)]; }
    std::string operator()(int n) const { return HistoryFile::encodeLine((*this)[n]); }
    std::vector<HistoryItem> items;
};

TEST_F(HistoryTest, ADeletionKeepsALineThatDoesNotDecodeInItsPlace) {
    const Dictations line(4);
    // The undecodable line sits between d1 and d2. Removing d2 must leave it after d1 and before
    // d3, and removing d1 as well must leave it first.
    foundation::writeFileAtomically(path("history.jsonl"), line(1) + "{\"id\":\"damaged\n" + line(2) + line(3));
    auto history = make(std::nullopt);
    history->deleteItem(history->items()[1].id);  // d2
    settle(*history);
    EXPECT_EQ(foundation::readFileText(path("history.jsonl")), line(1) + "{\"id\":\"damaged\n" + line(3));

    auto restarted = make(std::nullopt);
    EXPECT_EQ(texts(restarted->items()), (Texts{"d3", "d1"}));
    restarted->deleteItem(restarted->items()[1].id);  // d1: the line now opens the file
    settle(*restarted);
    EXPECT_EQ(foundation::readFileText(path("history.jsonl")), "{\"id\":\"damaged\n" + line(3));
}

TEST_F(HistoryTest, AFileOfLinesThatDoNotDecodeSurvivesEveryRewrite) {
    // The first and third lines are valid JSON but do not make a dictation; the second is not JSON
    // at all. All three must come back unchanged and in order.
    const std::string lines = "{\"id\":1}\nnot json\n{\"date\":9300000000}\n";
    foundation::writeFileAtomically(path("history.jsonl"), lines);
    auto history = make(std::nullopt);
    EXPECT_TRUE(history->items().empty());
    history->deleteItem(foundation::UUID());
    settle(*history);
    EXPECT_EQ(foundation::readFileText(path("history.jsonl")), lines);
    // Adding an item and then emptying the list makes the forced rewrite run with no dictations,
    // which leaves just the undecodable lines.
    history->append(historyItem(1));
    history->setItems({});
    history->rewriteFile(true);
    settle(*history);
    EXPECT_EQ(foundation::readFileText(path("history.jsonl")), lines);
    EXPECT_TRUE(logged.empty());
}

TEST_F(HistoryTest, CompactionKeepsLinesThatDoNotDecodeAndDoesNotCountThem) {
    const Dictations line(205);
    std::string bytes = "first?\n";
    for (int n = 0; n < 205; ++n) bytes += line(n) + (n == 50 ? "after d50?\n" : n == 180 ? "after d180?\n" : "");
    foundation::writeFileAtomically(path("history.jsonl"), bytes);
    auto history = make(100);  // 205 dictation lines > 100 + 100: compacted at launch
    settle(*history);
    // The newest 100 of d0 to d204 are d105 to d204. The line after d50 loses its neighbours and
    // moves up behind "first?", while the one after d180 stays where it was.
    std::string expected = "first?\nafter d50?\n";
    for (int n = 105; n < 205; ++n) expected += line(n) + (n == 180 ? "after d180?\n" : "");
    EXPECT_EQ(foundation::readFileText(path("history.jsonl")), expected);
    // The file now has 103 lines, three of which are not dictations and are left out of the count.
    EXPECT_EQ(history->linesInFile(), 100);

    // 150 such lines and one dictation are not past 1 + 100: nothing is rewritten.
    std::string many;
    for (int n = 0; n < 150; ++n) many += "junk " + std::to_string(n) + "\n";
    foundation::writeFileAtomically(path("history.jsonl"), many + line(1));
    auto small = make(1);
    // This makes two dictation lines, well within 101. Were the 150 others counted, the file would
    // be rewritten and d1, which is over the limit of 1, would be lost from it.
    small->append(line[2]);
    settle(*small);
    EXPECT_EQ(foundation::readFileText(path("history.jsonl")), many + line(1) + line(2));
}

TEST_F(HistoryTest, ABackupThatDoesNotDecodeIsKeptAsideInsteadOfRemoved) {
    // Well-formed JSON, but the entry does not decode as a dictation.
    foundation::writeFileAtomically(path("history.json"), std::string_view("[{\"text\":\"from long ago\"}]"));
    foundation::writeFileAtomically(path("history.jsonl"), HistoryFile::encodeLine(historyItem(1)));
    auto history = make(std::nullopt);
    history->deleteItem(history->items()[0].id);
    settle(*history);
    EXPECT_FALSE(std::filesystem::exists(path("history.json")));
    std::vector<std::filesystem::path> aside;
    // Only the start of the new name is fixed, so the folder is searched for it.
    for (const auto& entry : std::filesystem::directory_iterator(home.root()))
        if (entry.path().filename().string().starts_with("history.unreadable-")) aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(aside[0].extension(), ".json");
    EXPECT_EQ(foundation::readFileText(aside[0]), "[{\"text\":\"from long ago\"}]");
    EXPECT_EQ(logged, (Texts{"history: history.json could not be read, so it was kept as " + aside[0].string() +
                             " instead of being removed"}));
}

TEST_F(HistoryTest, AnUnreadableFileThatCannotBeCopiedIsNeverReplaced) {
    foundation::testing::takeEveryNameAside(path("history.jsonl"));  // so it cannot be moved aside either
    // A directory under the file's name cannot be read as a file, and its content shows afterwards
    // whether anything replaced it.
    std::filesystem::create_directories(path("history.jsonl") / "inside");
    auto history = make(100);
    EXPECT_TRUE(history->items().empty());
    appendRange(*history, 1, 3);
    history->rewriteFile(true);
    settle(*history);
    // The items are still held in memory although none of them could be written.
    EXPECT_EQ(texts(history->items()), (Texts{"d3", "d2", "d1"}));
    EXPECT_TRUE(std::filesystem::is_directory(path("history.jsonl") / "inside"));
    // One message covers the three appends and the requested rewrite.
    EXPECT_EQ(logged, (Texts{"history: history.jsonl could not be read or copied aside, so nothing is written "
                             "to it and it is left as it is"}));
    EXPECT_TRUE(history->needsRewrite());

    // Once the file is gone (moved away by the user), the next append writes everything.
    std::filesystem::remove_all(path("history.jsonl"));
    // Only d4 is appended, yet the file receives all four: the store still needed a rewrite, so it
    // writes everything it holds and not just the new line.
    appendRange(*history, 4, 4);
    EXPECT_EQ(texts(make(100)->items()), (Texts{"d4", "d3", "d2", "d1"}));
}

TEST_F(HistoryTest, AFailedRewriteAfterADeletionDoesNotBringItBack) {
    auto history = make(std::nullopt);
    appendRange(*history, 1, 3);
    HistoryItem unwritable = historyItem(4);
    // The division gives infinity, for which JSON has no number, so every attempt to write this
    // item fails.
    unwritable.timing = HistoryItem::Timing{1.0 / 0.0, 0, 0, "rules"};  // cannot be encoded
    history->append(unwritable);
    settle(*history);
    ASSERT_TRUE(history->needsRewrite());
    auto deleted = history->items()[2].id;  // d2
    history->deleteItem(deleted);
    settle(*history);
    EXPECT_EQ(texts(history->items()), (Texts{"d4", "d3", "d1"}));
    // The append of d4 fails first. The deletion then needs a rewrite, which fails too because d4
    // is still among the items, so the deletion is noted in the file instead.
    ASSERT_EQ(logged.size(), 3u);
    EXPECT_TRUE(logged[0].starts_with("history: append failed: "));
    EXPECT_TRUE(logged[1].starts_with("history: rewrite failed: "));
    EXPECT_EQ(logged[2], "history: noted 1 deleted dictations in history.jsonl so they stay deleted; the file "
                         "will be rewritten again");
    EXPECT_TRUE(history->needsRewrite());

    // A restart does not show it, and finishes the rewrite.
    foundation::writeFileAtomically(path("history.json"), std::string_view("[]"));
    auto restarted = make(std::nullopt);
    // d4 never reached the file, so a restart loses it. d2 still has its line there, but the noted
    // deletion keeps it hidden.
    EXPECT_EQ(texts(restarted->items()), (Texts{"d3", "d1"}));
    settle(*restarted);
    // The finished rewrite leaves d1 and d3 alone: the line of d2 and the note of its deletion are
    // both gone.
    EXPECT_EQ(lines(), 2u);
    EXPECT_FALSE(std::filesystem::exists(path("history.json")));
}

TEST_F(HistoryTest, TellsObserversAndDropsResultsOfAGoneStore) {
    auto history = make(std::nullopt);
    int changes = 0;
    // Immediate delivery calls the observer inside append, so the count can be checked before the
    // loop runs.
    auto subscription = history->subscribe([&] { ++changes; }, foundation::Delivery::immediate);
    history->append(historyItem(1));
    EXPECT_EQ(changes, 1);  // the item at once
    settle(*history);
    EXPECT_EQ(changes, 2);  // then the size
    EXPECT_GT(history->bytesOnDisk(), 0);

    history->append(historyItem(2));
    history.reset();  // the queued append still runs
    // What the append posted now runs with the store already destroyed, and must be dropped
    // without touching it. The line itself was still written, as the next store shows.
    dispatcher.manualLoop().runPending();
    EXPECT_EQ(texts(make(std::nullopt)->items()), (Texts{"d2", "d1"}));
}

}  // namespace
}  // namespace quendra
