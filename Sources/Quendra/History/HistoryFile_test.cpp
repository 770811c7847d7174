/*
 * Checks HistoryFile against real files in a temporary home, from the exact bytes of one encoded
 * line up to two writers sharing a file. Lists in memory run newest first while the file runs
 * oldest first, so many expectations reverse the order between the two. Tests often place raw
 * bytes, load them, write the result back, and then compare either the items or the bytes. The
 * lines that do not decode travel beside the items as kept lines, and a rewrite needs both to give
 * the file back whole.
 */
#include "Sources/Quendra/History/HistoryFile.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/JSONWriter.hpp"
#include "Platform/Foundation/testdata/AsideNames.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"
#include "Sources/Quendra/History/HistoryTestItems.hpp"

#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace quendra {
namespace {

using testing::historyItem;
using testing::texts;

// The order of the members matters: file is built from home.root(), so home must be declared, and
// so constructed, before it. The test framework makes a new fixture for each test, which gives
// each one its own home.
class HistoryFileTest : public ::testing::Test {
protected:
    // Writes past HistoryFile on purpose, so that a test can place damaged, cut or foreign content
    // that the class itself would not write.
    void put(const char* name, const std::string& text) { foundation::writeFileAtomically(home.root() / name, text); }
    std::string read(const char* name) { return foundation::readFileText(home.root() / name); }
    testing::TemporaryHome home;
    HistoryFile file{home.root()};
};

// Gives the strings what an encoder can get wrong: quotes, a slash, a backslash, a control
// character, a line feed and a letter outside ASCII. notPasted, notPastedReason and otherMembers
// stay unset, so their encoding is not covered through this item.
HistoryItem fullItem() {
    HistoryItem item;
    item.id = *foundation::UUID::fromString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    // A quarter of a second has an exact binary form, so the date prints as .25 and compares equal
    // after a round trip.
    item.date = foundation::dateFromTimeIntervalSinceReferenceDate(815835720.25);
    item.app = "Slack";
    // The space after \x01 ends the hex escape; a hex digit in that place would be read as part of
    // it.
    item.raw = "say \"hi\"/bye\\ \x01 power send";
    item.text = "Say \"hi\"/bye\\ \x01 é\nnext";
    item.command = false;
    item.scores = HeardScores{0.5, {{"Say", 0.9}}, -31.5, false};
    item.timing = HistoryItem::Timing{2.5, 310, 12, "rules"};
    item.cancelled = true;
    return item;
}

TEST_F(HistoryFileTest, EncodesOneCompactObjectPerLine) {
    EXPECT_EQ(HistoryFile::encodeLine(fullItem()),
              R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","date":815835720.25,"app":"Slack",)"
              R"("raw":"say \"hi\"\/bye\\ \u0001 power send","text":"Say \"hi\"\/bye\\ \u0001 é\nnext",)"
              R"("command":false,"scores":{"overall":0.5,"words":[{"word":"Say","score":0.9}],"level":-31.5,)"
              R"("dictionaryChanged":false},"timing":{"audio":2.5,"asr":310,"cleanup":12,"via":"rules"},)"
              R"("cancelled":true})"
              "\n");
    // Each historyItem has its own id, so the id is replaced by a fixed one to make the expected
    // text predictable. The whole-number date must print without a fraction.
    HistoryItem bare = historyItem(0);
    bare.id = fullItem().id;
    bare.command = true;
    EXPECT_EQ(HistoryFile::encodeLine(bare),
              R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","date":815835720,"app":"Notes","raw":"raw 0",)"
              R"("text":"d0","command":true})"
              "\n");
}

TEST_F(HistoryFileTest, WrittenLinesReadBackAsTheSameItemsOldestFirstOnDisk) {
    HistoryItems items{fullItem(), historyItem(2), historyItem(1)};
    // Scores that are present but hold only defaults must come back as present. Were they read
    // back as absent, the comparison of items below would fail.
    items[1].scores = HeardScores{};
    file.write(items);
    auto lines = testing::fileLines(file.url);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("\"d1\""), std::string::npos);  // the oldest first
    auto loaded = file.load();
    EXPECT_EQ(loaded.items, items);
    EXPECT_EQ(loaded.lineCount, 3);
    // A plain load of a good file raises none of the flags, so one failing here means that load
    // took a path meant for trouble or for the legacy copy.
    EXPECT_FALSE(loaded.copied || loaded.writeFailed || loaded.unreadableNotKept);

    // The new line goes to the end of the file and therefore loads as the first item.
    file.append(historyItem(9));
    EXPECT_EQ(texts(file.load().items), (std::vector<std::string>{"d9", items[0].text, "d2", "d1"}));

    HistoryItem broken = historyItem(5);
    // The division gives infinity, which JSON cannot express, so encoding throws. The whole text
    // has to be encoded before the file is touched, or the old contents would be lost with the
    // failure.
    broken.timing = HistoryItem::Timing{1.0 / 0.0, 0, 0, "rules"};
    std::string before = read("history.jsonl");
    EXPECT_ANY_THROW(file.write({broken, historyItem(1)}));
    EXPECT_EQ(read("history.jsonl"), before);  // nothing written
}

TEST_F(HistoryFileTest, SkipsLinesThatAreNotDictationsButCountsThem) {
    auto line = [](int n) { return HistoryFile::encodeLine(historyItem(n)); };
    std::string good = line(1);
    // Replaces the first match in a copy of the good line. If the pattern is not there, find gives
    // npos and replace throws, so a change in the encoding breaks the test loudly instead of
    // leaving a case untested.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string changed = good;
        changed.replace(changed.find(from), from.size(), to);
        return changed;
    };
    put("history.jsonl", "\n" + good + "\n\n" +
                             with("\"command\":false", "\"command\":false,\"extra\":[1]") +  // unknown key: kept
                             with(",\"command\":false", "") +                            // no "command"
                             with("\"app\":\"Notes\"", "\"app\":null") +                  // null required
                             with("\"date\":815835721", "\"date\":\"today\"") +            // wrong type
                             with(good.substr(7, 36), "not-a-uuid") +                       // bad UUID
                             "[1,2]\n" +
                             line(3).substr(0, 20));  // cut short, no final line feed
    auto loaded = file.load();
    // The plain line and the one with an unknown key both load although they share an id: decoding
    // does not drop duplicates.
    EXPECT_EQ(texts(loaded.items), (std::vector<std::string>{"d1", "d1"}));
    // Eight is the plain line, the copy with an extra key, four copies with one bad member each,
    // the array and the cut line. Empty lines are not counted.
    EXPECT_EQ(loaded.lineCount, 8);

    std::string lower = good;
    for (size_t i = 8; i < 44; ++i) lower[i] = static_cast<char>(std::tolower(lower[i]));
    put("history.jsonl", lower);
    EXPECT_EQ(file.load().items.size(), 1u);  // a lower-case UUID is read too
}

TEST_F(HistoryFileTest, LinesThatDoNotDecodeAreWrittenBackInTheirPlaces) {
    std::vector<std::string> lines;  // each dictation's line, made once (every item has its own id)
    for (int n = 0; n <= 4; ++n) lines.push_back(HistoryFile::encodeLine(historyItem(n)));
    // The index is the dictation's number, so line(2) is the line of d2.
    auto line = [&](int n) { return lines[static_cast<size_t>(n)]; };
    // A newer version's date form, a damaged line, a line from another tool, a cut last line.
    const std::string newer = R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","date":"2026-11-08T13:02:00Z"})";
    // Holds bytes outside ASCII and a raw control character, to show that a kept line is carried
    // as bytes and not escaped or repaired.
    const std::string damaged = "{\"id\":\"7C7A\u00e9\x01";
    // The carriage return is part of the line, since only the line feed separates lines; it has to
    // survive the rewrite.
    const std::string foreign = "[1,2]\r";
    // Stands last in the file with no line feed, as an append broken off in the middle would leave
    // it.
    const std::string cut = line(4).substr(0, 25);
    const std::string bytes = newer + "\n" + line(1) + damaged + "\n" + foreign + "\n" + line(2) + line(3) + cut;
    auto loaded = HistoryFile::decode(bytes);
    ASSERT_EQ(texts(loaded.items), (std::vector<std::string>{"d3", "d2", "d1"}));
    // The items are d3, d2, d1, so dictation n sits at index 3 - n; this holds for 1 to 3 only.
    // The optional matches the type of a kept line's anchor.
    const auto id = [&](int n) { return std::optional(loaded.items[static_cast<size_t>(3 - n)].id); };
    // Each kept line carries the id of the nearest dictation above it, or nullopt when there is
    // none. Two lines after d1 share its id, and their order in the list is what keeps them in
    // order in the file.
    EXPECT_EQ(loaded.kept, (KeptLines{{std::nullopt, newer}, {id(1), damaged}, {id(1), foreign}, {id(3), cut}}));
    // The input ended in the cut line without a line feed; encoding ends every line with one,
    // hence the one added byte.
    EXPECT_EQ(HistoryFile::encode(loaded.items, loaded.kept), bytes + "\n");

    // When the dictation a line follows goes, the line follows the one before it.
    struct Case { std::vector<int> deleted; std::string bytes; };
    // Without d1 its two lines fall back to the top of the file, behind the line already there.
    // Without d3 the cut line moves to d2, and with all three gone every kept line is anchored to
    // nothing, still in the old order.
    const std::vector<Case> cases{
        {{1}, newer + "\n" + damaged + "\n" + foreign + "\n" + line(2) + line(3) + cut + "\n"},
        {{3}, newer + "\n" + line(1) + damaged + "\n" + foreign + "\n" + line(2) + cut + "\n"},
        {{1, 2, 3}, newer + "\n" + damaged + "\n" + foreign + "\n" + cut + "\n"},
    };
    for (const auto& c : cases) {
        // Each case works on copies, so one deletion does not carry over into the next.
        HistoryItems items = loaded.items;
        KeptLines kept = loaded.kept;
        std::set<foundation::UUID> leaving;
        for (int n : c.deleted) leaving.insert(*id(n));
        // Has to run while the leaving dictations are still in the list, because their places tell
        // which remaining dictation comes before them. Erasing first would lose that.
        HistoryFile::moveKeptLines(kept, items, leaving);
        std::erase_if(items, [&](const HistoryItem& item) { return leaving.count(item.id) > 0; });
        EXPECT_EQ(HistoryFile::encode(items, kept), c.bytes) << c.deleted.size() << " deleted, first d" << c.deleted[0];
    }

    // A deletion note's dictation is gone at load; the line after it moves up.
    auto noted = HistoryFile::decode(line(1) + line(2) + damaged + "\n{\"deleted\":[\"" + id(2)->uuidString() + "\"]}\n");
    // The line stood after d2, which the note deletes, so its anchor becomes d1. The note itself
    // is not among the kept lines.
    EXPECT_EQ(noted.kept, (KeptLines{{id(1), damaged}}));
    // Two dictations, the damaged line and the note: the count is of lines in the file, not of
    // what is left after the note takes effect.
    EXPECT_EQ(noted.lineCount, 4);

    // Through the file itself.
    put("history.jsonl", bytes);
    auto fromFile = file.load();
    file.write(fromFile.items, fromFile.kept);
    EXPECT_EQ(read("history.jsonl"), bytes + "\n");
}

// A newer version's members of a dictation line are not ours to drop: every rewrite writes them
// back after ours, each value byte for byte as it stood.
TEST_F(HistoryFileTest, MembersThisVersionDoesNotKnowSurviveRewrites) {
    const std::string line = HistoryFile::encodeLine(historyItem(1));
    // The spellings are ones that parsing and printing again would change, such as 1.50, 2.0E+1
    // and the escaped slash. Finding them unchanged later shows that the text itself was carried.
    const std::vector<std::string> unknown = {R"("mood":{"score":1.50,"tags":["a\/b","\u00e9"]})",
                                              R"("pinned":true)", R"("weight" : 2.0E+1)", R"("note":"x\"y")"};
    // Drops the closing brace and the line feed, so that more members can be added before a new
    // brace.
    std::string extended = line.substr(0, line.size() - 2);  // without "}\n"
    for (const auto& member : unknown) extended += "," + member;
    extended += "}";
    const std::string plain = HistoryFile::encodeLine(historyItem(2));
    put("history.jsonl", extended + "\n" + plain);
    auto loaded = file.load();
    ASSERT_EQ(texts(loaded.items), (std::vector<std::string>{"d2", "d1"}));
    EXPECT_TRUE(loaded.kept.empty());
    // With d2 in front, index 1 is d1. Editing it shows that the line really is encoded anew and
    // not copied from the old file.
    loaded.items[1].text = "d1 edited";
    file.write(loaded.items, loaded.kept);
    const auto lines = testing::fileLines(file.url);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("\"text\":\"d1 edited\""), std::string::npos) << lines[0];
    // Looks for the values alone, since the blanks around the colon of "weight" are not part of
    // its value and need not survive.
    for (const std::string value : {R"({"score":1.50,"tags":["a\/b","\u00e9"]})", "true", "2.0E+1", R"("x\"y")"})
        EXPECT_NE(lines[0].find(value), std::string::npos) << value << " in " << lines[0];
    EXPECT_EQ(file.load().items, loaded.items);  // and read again the same
    EXPECT_EQ(lines[1] + "\n", plain);  // a line of known members only stays as it was
}

TEST_F(HistoryFileTest, NewFilesAreTheUsersAloneAndRewritesKeepTheMode) {
    // Under this mask a file created with the usual 0666 would end up as 0644, so finding 0600
    // shows that the mode is set by HistoryFile. The mask belongs to the whole process and is put
    // back at the end.
    const mode_t previousMask = ::umask(022);
    auto modeOf = [](const std::filesystem::path& path) {
        return static_cast<int>(std::filesystem::status(path).permissions() & std::filesystem::perms::mask);
    };
    file.append(historyItem(1));  // the first dictation makes the file
    EXPECT_EQ(modeOf(file.url), 0600);
    // Removed between the steps so that each of the three ways to create the file is tried: an
    // append, a write, and the copy made by load.
    std::filesystem::remove(file.url);
    file.write({historyItem(1)});
    EXPECT_EQ(modeOf(file.url), 0600);
    std::filesystem::remove(file.url);
    testing::writeLegacyFile(file.legacyURL, {historyItem(1)});
    EXPECT_TRUE(file.load().copied);
    EXPECT_EQ(modeOf(file.url), 0600);

    std::filesystem::permissions(file.url, std::filesystem::perms(0640));  // the user's own choice
    file.write({historyItem(2), historyItem(1)});
    // A rewrite may replace the file and an append does not, so both are run before the mode is
    // checked.
    file.append(historyItem(3));
    EXPECT_EQ(modeOf(file.url), 0640);
    EXPECT_EQ(file.load().items.size(), 3u);
    ::umask(previousMask);
}

TEST_F(HistoryFileTest, AnAppendAfterACutLineStartsANewLine) {
    file.write({historyItem(1)});
    std::string whole = read("history.jsonl");
    // Thirty characters of d2's line with no line feed. Without a new line started first, d3 would
    // be glued to this rest and both would be unreadable.
    put("history.jsonl", whole + HistoryFile::encodeLine(historyItem(2)).substr(0, 30));
    file.append(historyItem(3));
    // The append may add to the file but not alter what was there, including the good line before
    // the cut one.
    EXPECT_EQ(read("history.jsonl").substr(0, whole.size()), whole);
    auto loaded = file.load();
    EXPECT_EQ(texts(loaded.items), (std::vector<std::string>{"d3", "d1"}));
    // The whole line, the cut one and the new one: the rest of d2 is counted but gives no item.
    EXPECT_EQ(loaded.lineCount, 3);
}

TEST_F(HistoryFileTest, CopiesTheLegacyListOnceAndKeepsIt) {
    HistoryItems items{historyItem(3), historyItem(2), historyItem(1)};
    testing::writeLegacyFile(home.root() / "history.json", items);
    // Taken before the load, to prove below that the legacy file keeps its bytes after the copy.
    std::string legacy = read("history.json");

    auto loaded = file.load();
    EXPECT_EQ(loaded.items, items);
    EXPECT_TRUE(loaded.copied);
    EXPECT_EQ(loaded.lineCount, 3);
    // The legacy list is in the items' order, so the copy turns it round to put the oldest line
    // first.
    EXPECT_EQ(read("history.jsonl"), HistoryFile::encodeLine(items[2]) + HistoryFile::encodeLine(items[1]) +
                                         HistoryFile::encodeLine(items[0]));
    EXPECT_EQ(read("history.json"), legacy);
    // The second load finds history.jsonl and reads that, so it does not report a copy again.
    auto again = file.load();
    EXPECT_FALSE(again.copied);
    EXPECT_EQ(again.items, items);

    put("history.jsonl", "");
    EXPECT_TRUE(file.load().items.empty());  // an empty history.jsonl: history.json is not read
}

TEST_F(HistoryFileTest, AnUndecodableLegacyListGivesNothingAndWritesNothing) {
    // One good entry and one that lacks most members. The list is taken whole or not at all,
    // unlike history.jsonl, where a bad line costs only itself.
    put("history.json", "[" + HistoryFile::encodeLine(historyItem(1)) + ", {\"id\":1}]");
    auto loaded = file.load();
    EXPECT_TRUE(loaded.items.empty());
    EXPECT_FALSE(loaded.copied || loaded.writeFailed);
    EXPECT_FALSE(std::filesystem::exists(file.url));
}

TEST_F(HistoryFileTest, AnUnreadableFileIsMovedAsideOrReportedAsNotKept) {
    put("history.jsonl", "");
    std::filesystem::remove(file.url);
    // The inner folder makes the moved folder recognisable afterwards, so the test can tell a move
    // from a deletion followed by a new empty folder.
    std::filesystem::create_directories(file.url / "inside");  // reading a folder fails
    auto loaded = file.load();
    EXPECT_TRUE(loaded.items.empty());
    EXPECT_EQ(loaded.lineCount, 0);
    EXPECT_FALSE(loaded.unreadableNotKept);
    EXPECT_TRUE(std::filesystem::is_directory(home.root() / "history.jsonl.unreadable" / "inside"));

    // With every name aside taken, it can be neither read nor kept.
    foundation::testing::takeEveryNameAside(file.url);
    // The first load moved the earlier folder away, which left this path free. It is now blocked
    // again, but with no name left to move it to.
    std::filesystem::create_directory(file.url);
    loaded = file.load();
    EXPECT_TRUE(loaded.items.empty());
    EXPECT_TRUE(loaded.unreadableNotKept);
    // What could not be moved has to stay in place rather than be removed to make room.
    EXPECT_TRUE(std::filesystem::is_directory(file.url));

    // This works because the second folder is empty; remove fails on one with contents.
    std::filesystem::remove(file.url);
    put("history.jsonl", "kept as it was\n");
    ASSERT_TRUE(file.keepUnreadableCopy());
    int copies = 0;
    // Part of the copy's name varies, so it is found by its beginning and end. The names used for
    // moving a file aside start with history.jsonl and do not match.
    for (const auto& entry : std::filesystem::directory_iterator(home.root())) {
        auto name = entry.path().filename().string();
        if (name.starts_with("history.unreadable-") && name.ends_with(".jsonl")) {
            ++copies;
            EXPECT_EQ(foundation::readFileText(entry.path()), "kept as it was\n");
        }
    }
    EXPECT_EQ(copies, 1);
}

TEST_F(HistoryFileTest, DeletionNotesHideTheirDictations) {
    HistoryItems items{historyItem(3), historyItem(2), historyItem(1)};
    file.write(items);
    // Adds a line and leaves d2's own line in the file, which is why the count below is four while
    // only two items load.
    file.appendDeletionNote({items[1].id});
    auto loaded = file.load();
    EXPECT_EQ(texts(loaded.items), (std::vector<std::string>{"d3", "d1"}));
    EXPECT_TRUE(loaded.hadDeletionNotes);
    EXPECT_EQ(loaded.lineCount, 4);
    auto contents = file.contents();
    // contents still lists the id that the note deletes, and names it again under deleted; the
    // caller has to combine the two.
    EXPECT_EQ(contents.ids.size(), 3u);
    EXPECT_EQ(contents.deleted, (std::set<foundation::UUID>{items[1].id}));
}

TEST_F(HistoryFileTest, HasDictations) {
    std::string legacyItem = "[" + HistoryFile::encodeLine(historyItem(1)) + "]";
    // A null jsonl and an empty json both mean that the file is not created.
    struct Case { const char* jsonl; std::string json; bool want; };
    // In history.jsonl the object {"text":"hi"} counts although it has no id or date, while the
    // same object in the legacy list does not.
    const std::vector<Case> cases{
        {nullptr, "", false}, {"\n\n", "", false}, {"{\"text\":\"hi\"}\n", "", true},
        {"\n", legacyItem, false},  // history.jsonl exists: history.json is not asked
        {nullptr, legacyItem, true}, {nullptr, "[]", false}, {nullptr, "[{\"text\":\"hi\"}]", false},
        {nullptr, "not json", false}};
    for (const auto& c : cases) {
        // Hides the fixture's home, so no case sees a file left by the one before.
        testing::TemporaryHome home;
        if (c.jsonl) foundation::writeFileAtomically(home.root() / "history.jsonl", std::string(c.jsonl));
        if (!c.json.empty()) foundation::writeFileAtomically(home.root() / "history.json", c.json);
        EXPECT_EQ(HistoryFile(home.root()).hasDictations(), c.want) << (c.jsonl ? c.jsonl : "-") << " / " << c.json;
        EXPECT_FALSE(!c.jsonl && std::filesystem::exists(home.root() / "history.jsonl"));  // it only reads
    }
}

// Two writers of one file, as two processes are (each its own HistoryFile): appends at once from
// no file at all, then a rewrite by one of them (a compaction, a deletion) keep every dictation
// of the other, while what the rewriting one deleted stays deleted.
TEST_F(HistoryFileTest, TwoWritersKeepEveryDictation) {
    const HistoryFile other(home.root());
    constexpr int each = 100;
    HistoryItems ours, theirs;  // newest first
    for (int n = 1; n <= each; ++n) {
        // Ours are numbered 1 to 100 and theirs 1001 to 1100, so their texts cannot collide in the
        // sets below.
        ours.push_front(historyItem(n));
        theirs.push_front(historyItem(1000 + n));
    }
    const auto appendAll = [](const HistoryFile& into, const HistoryItems& items) {
        // Walks from the back, so each writer appends its own oldest dictation first, as real use
        // would.
        for (auto item = items.rbegin(); item != items.rend(); ++item) into.append(*item);
    };
    // std::thread copies its arguments unless they are wrapped in std::cref. The lists have to
    // stay unchanged until both joins.
    std::thread first(appendAll, std::cref(file), std::cref(ours));
    std::thread second(appendAll, std::cref(other), std::cref(theirs));
    first.join();
    second.join();
    EXPECT_EQ(HistoryFile(home.root()).load().items.size(), size_t(2 * each));

    const HistoryItems kept(ours.begin() + 1, ours.end());  // the newest of ours deleted
    // This writer has never loaded the other's lines, so its list lacks them and the write has to
    // find them in the file. It must also not mistake d100, which it appended itself and now
    // leaves out, for one of those.
    file.write(kept);
    const auto loaded = HistoryFile(home.root()).load();
    // How the two threads interleave is not fixed, so the texts are compared as sets.
    std::set<std::string> expected, found;
    for (const auto& item : kept) expected.insert(item.text);
    for (const auto& item : theirs) expected.insert(item.text);
    for (const auto& item : loaded.items) found.insert(item.text);
    EXPECT_EQ(found, expected);
    // Sets hide duplicates; the count of 99 + 100 = 199 catches a dictation written twice.
    EXPECT_EQ(loaded.items.size(), expected.size());
}

// The lines another process adds that do not decode here (damaged, or a later version's) are
// that process's to keep: a rewrite keeps each once, after the dictation it followed, and the
// lines this writer loaded stay as many as they were.
TEST_F(HistoryFileTest, ARewriteKeepsTheLinesAnotherWriterAddedThatDoNotDecode) {
    const std::string damaged = "{\"text\":";
    const HistoryItem first = historyItem(1), theirs = historyItem(2);
    foundation::writeFileAtomically(file.url, HistoryFile::encodeLine(first) + damaged + "\n");
    auto loaded = file.load();
    ASSERT_EQ(loaded.kept.size(), 1u);

    const HistoryFile other(home.root());
    other.append(theirs);
    // The file now has this text twice while one was loaded, so comparing by text alone would take
    // the new one for the old. The rewrite has to count occurrences.
    foundation::appendLine(file.url, damaged + "\n");  // the same text again, and a new one
    foundation::appendLine(file.url, "{\"version\":9}\n");
    file.write(loaded.items, loaded.kept);

    EXPECT_EQ(foundation::readFileText(file.url), HistoryFile::encodeLine(first) + damaged + "\n" +
                                                       HistoryFile::encodeLine(theirs) + damaged + "\n" +
                                                       "{\"version\":9}\n");
    // The lists passed in still hold one dictation and one kept line. What the first write merged
    // must be recognised as already in the file, leaving three kept lines and not more.
    file.write(loaded.items, loaded.kept);  // and again: nothing doubles
    EXPECT_EQ(HistoryFile(home.root()).load().kept.size(), 3u);
}

}  // namespace
}  // namespace quendra
