/*
 * Checks how a log is read against the built-in rules document: text is split into lines, cut to
 * the last week, grouped into entries, masked, and shown with pseudonyms for microphones. The
 * small helpers get literal inputs, while other tests send short logs through read and inspect its
 * entries, counters and shown texts. Many expectations rest on shapes, masks and keywords in the
 * built-in document, so a change there can fail a test although the reading code is untouched.
 */
#include "Sources/Quendra/LogCheck/LogRead.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"

#include <gtest/gtest.h>

namespace quendra::LogCheck {
namespace {

// L1 is 30 days older than L2, so it falls outside the window when both are in one log.
const std::string L1 = "[2026-10-01T09:00:00Z] launched pid=1 accessibility=true";
const std::string L2 = "[2026-10-31T09:00:00Z] launched pid=2 accessibility=true";

// Rules::builtIn gives null when its document is rejected, and that is reported here before a test
// uses the rules.
std::shared_ptr<const Rules> builtIn() {
    auto rules = Rules::builtIn();
    EXPECT_TRUE(rules);
    return rules;
}

TEST(LogRead, SplittingLines) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(splitLines(""), Lines{});
    EXPECT_EQ(splitLines("a"), Lines{"a"});
    // A carriage return with its line feed makes one break, not two, and a lone carriage return
    // breaks as well.
    EXPECT_EQ(splitLines("a\r\nb\rc\n"), (Lines{"a", "b", "c"}));
    // Only one empty piece is dropped at the end; the blank line before it stays and keeps its
    // place in the numbering.
    EXPECT_EQ(splitLines("a\n\n"), (Lines{"a", ""}));
}

TEST(LogRead, StampsAndTheirArithmetic) {
    auto rules = builtIn();
    EXPECT_EQ(stamp("[2026-10-25T06:54:37Z] hands-free finished", *rules), "2026-10-25T06:54:37Z");
    // A stamp has whole seconds, ends in Z and opens at the line's first character, so a fraction,
    // an offset or a leading space leaves the line without one.
    EXPECT_FALSE(stamp("[2026-10-25T06:54:37.5Z] x", *rules));
    EXPECT_FALSE(stamp("[2026-10-25T06:54:37+01:00] x", *rules));
    EXPECT_FALSE(stamp(" [2026-10-25T06:54:37Z] x", *rules));
    EXPECT_EQ(stampMinus("2026-10-31T09:00:00Z", kWeekSeconds), "2026-10-24T09:00:00Z");
    EXPECT_EQ(stampMinus("2026-13-31T09:00:00Z", kWeekSeconds), "");
}

TEST(LogRead, TheWindowIsTheLastSevenDays) {
    auto rules = builtIn();
    const std::string atCut = "[2026-10-24T09:00:00Z] launched pid=3 accessibility=true";
    const std::string secondBefore = "[2026-10-24T08:59:59Z] launched pid=3 accessibility=true";
    struct Row {
        std::string text;
        int64_t before;
    };
    // The count takes in blank, continuation and loose lines ahead of the window: two blank lines
    // and L1 give 3. The limit is inclusive, so an entry stamped exactly 604,800 seconds before L2
    // stays, while one a second older goes together with the two lines after it. In the last row
    // the newest stamp has month 13, so no limit can be worked out and nothing is cut.
    const Row rows[] = {
        {"\n\n" + L1 + "\n" + L2 + "\n", 3},
        {L1 + "\n" + L2, 1},
        {"\n" + L1 + "\n" + L2, 2},
        {L1, 0},
        {"", 0},
        {"\n\n", 0},
        {atCut + "\n" + L2, 0},
        {secondBefore + "\n  mic-levels: no audio\nloose\n" + L2, 3},
        {L1 + "\n[2026-13-31T09:00:00Z] launched pid=2 accessibility=true", 0},
    };
    for (const Row& row : rows) EXPECT_EQ(read(row.text, rules).before, row.before) << row.text;
}

TEST(LogRead, KeptDroppedAndContinuationLines) {
    auto rules = builtIn();
    const std::string text =
        "[2026-10-31T09:00:00Z] mic=0.10s live=1.00s audio=1.0s words=3\n"
        "  mic-levels: no audio\n"   // kept
        "  raw: secret words\n"      // dropped, entry goes on
        "\n"                         // passed over
        "  selection: 4 chars\n"     // kept
        " \n"                        // ends the entry, not counted
        "  mic-levels: no audio\n"   // dropped: no entry
        "[2026-10-31T09:00:01Z] nobody allowed this\n"
        "  mic-levels: no audio\n"   // dropped under a dropped entry
        "[oops\n";
    Read got = read(text, rules);
    ASSERT_EQ(got.entries.size(), 1u);
    EXPECT_EQ(got.lines, 10);
    EXPECT_EQ(got.kept, 3);
    EXPECT_EQ(got.dropped, 5);
    EXPECT_EQ(got.entries[0]->cont, (std::vector<Line>{{2, "  mic-levels: no audio"}, {5, "  selection: 4 chars"}}));
    EXPECT_EQ(got.entries[0]->ruleText(), got.entries[0]->msg + "\n  mic-levels: no audio\n  selection: 4 chars");
}

TEST(LogRead, ShapeMasksReplaceTheirFirstMatchAndRequiredOnesDrop) {
    auto rules = builtIn();
    Read got = read("[2026-10-31T09:00:00Z] voice command: choice 2 → tab Secret Plans (Safari)\n"
                    "[2026-10-31T09:00:01Z] voice command: choice 2 → tab without brackets\n"
                    "[2026-10-31T09:00:02Z] learn: 3 corrections in Mail: pear → pair\n"
                    "[2026-10-31T09:00:03Z] mic=0.10s live=1.00s audio=1.0s words=3 site=bank.example.com site=x.org\n",
                    rules);
    // The second line lacks the bracketed part that a required mask looks for, so its entry is
    // dropped rather than handed out unmasked. In the last line the second site= stays, since only
    // the first match is replaced.
    ASSERT_EQ(got.entries.size(), 3u);
    EXPECT_EQ(got.dropped, 1);
    EXPECT_EQ(got.entries[0]->msg, "voice command: choice 2 → tab <tab> (Safari)");
    EXPECT_EQ(got.entries[1]->msg, "learn: 3 corrections in Mail");
    EXPECT_EQ(got.entries[2]->msg, "mic=0.10s live=1.00s audio=1.0s words=3 site=<host> site=x.org");
}

// Letters count like spreadsheet columns: one letter covers indexes 0 to 25 and two letters the
// next 26 × 26 = 676, up to 701, so 702 starts three letters. The bracketed part holds only
// keywords found in the name, whatever their case, which is why "Pro" is not carried over.
TEST(LogRead, Pseudonyms) {
    const std::vector<std::string> keywords = Rules::builtIn()->keywords;
    const std::tuple<int64_t, const char*, const char*> rows[] = {
        {0, "AirPods Pro", "Device A (AirPods)"},
        {25, "Desk", "Device Z"},
        {26, "airpods", "Device AA (AirPods)"},
        {27, "x", "Device AB"},
        {701, "x", "Device ZZ"},
        {702, "x", "Device AAA"},
        {2, "MacBook Pro Microphone", "Device C (MacBook Microphone)"},
    };
    for (auto [index, name, want] : rows) EXPECT_EQ(deviceName(index, name, keywords), want) << index;
}

TEST(LogRead, ShownTextsMaskNamesAndPrivateText) {
    auto rules = builtIn();
    Read got = read("[2026-10-31T09:00:00Z] mic devices (3): USB [usb], USB Audio Deck [default], System Default [x]\n"
                    "[2026-10-31T09:00:01Z] paste: ax=true into USB Audio Deck for bo@example.com at /home/bo/x and /Users/bo)\n"
                    "[2026-10-31T09:00:02Z] hands-free finished by the phrase \"USB\" and “secret”\n"
                    "[2026-10-31T09:00:03Z] mic start: Desk (kept open after the last dictation): queue 1 ms 00:11:22:33:44:55\n"
                    "[2026-10-31T09:00:04Z] paste: ax=true 00:11:22:33:44:55\n",
                    rules);
    ASSERT_EQ(got.entries.size(), 5u);
    EXPECT_EQ(got.devices, 3);  // "System Default" is no device
    const ShownText& shown = *got.shown;
    EXPECT_EQ(shown(*got.entries[0]),
              "[2026-10-31T09:00:00Z] mic devices (3): Device A (USB) [usb], Device B (USB) [default], System Default [x]");
    // The longer name has to win over "USB", or this would read "Device A (USB) Audio Deck". The
    // letter B was given by the device list in the first entry.
    EXPECT_EQ(shown(*got.entries[1]),
              "[2026-10-31T09:00:01Z] paste: ax=true into Device B (USB) for <email> at /home/~/x and /Users/~)");
    EXPECT_EQ(shown(*got.entries[2]), "[2026-10-31T09:00:02Z] hands-free finished by the phrase \"<phrase>\" and “<phrase>”");
    EXPECT_EQ(shown(*got.entries[3]),
              "[2026-10-31T09:00:03Z] mic start: Device C (kept open after the last dictation): queue 1 ms <id>");
    // The same id is masked in the mic start entry above but stays here: a mask can depend on the
    // entry's shape.
    EXPECT_EQ(shown(*got.entries[4]), "[2026-10-31T09:00:04Z] paste: ax=true 00:11:22:33:44:55");
}

TEST(LogRead, DeviceListsAndNotDevices) {
    auto rules = builtIn();
    const Shape* list = nullptr;
    for (const Shape& shape : rules->shapes)
        if (shape.id == "mic-devices") list = &shape;
    ASSERT_TRUE(list);
    EXPECT_EQ(devices("mic devices (2): Jabra [usb], Desk Mic [built-in]", *list, *rules),
              (std::vector<std::string>{"Jabra", "Desk Mic"}));
    // The microphone lines name the wake word's microphone; logs of older versions say "Power".
    auto shape = [&](const char* id) {
        for (const Shape& candidate : rules->shapes)
            if (candidate.id == id) return &candidate;
        // The cast gives both returns the type const Shape*, which the lambda's deduced return
        // type needs.
        return static_cast<const Shape*>(nullptr);
    };
    const Shape* route = shape("mic-route");
    const Shape* start = shape("mic-start");
    ASSERT_TRUE(route && start);
    const std::tuple<const Shape*, const char*, std::vector<std::string>> lines[] = {
        {route, "mic route (devices): dictation Jabra, wake word Desk Mic, lid closed", {"Jabra", "Desk Mic"}},
        {route, "mic route (devices): dictation Jabra, Power Desk Mic", {"Jabra", "Desk Mic"}},
        {route, "mic route (lid): dictation system default, wake word paused", {}},
        {start, "mic start: Jabra (cold; wake word on Desk Mic): queue 3 ms", {"Jabra", "Desk Mic"}},
        {start, "mic start: Jabra (Bluetooth, cold; Power on Desk Mic): queue 3 ms", {"Jabra", "Desk Mic"}},
        {start, "mic start: Jabra (already open for the wake word): queue 3 ms", {"Jabra"}},
        {start, "mic start: Jabra (already open for Power): queue 3 ms", {"Jabra"}},
    };
    for (const auto& [which, line, names] : lines) EXPECT_EQ(devices(line, *which, *rules), names) << line;
    // This shape is taken by position, so a shape added or moved ahead of it in the document stops
    // the test at the next check.
    const Shape* noAudio = &rules->shapes.at(16);
    ASSERT_EQ(noAudio->id, "no-audio");
    // An empty list means a valid entry that names no microphone; the line after it can't be read
    // for names at all and gives nothing.
    EXPECT_EQ(devices("no audio: held 1s, got 0.00s; default input SYSTEM default, mic access allowed, 0 buffers", *noAudio, *rules),
              std::vector<std::string>{});
    EXPECT_FALSE(devices("no audio: held a while", *noAudio, *rules));
}

TEST(LogRead, TheTailOfTheLogFile) {
    testing::TemporaryHome home;
    auto file = home.root() / "Quendra.log";
    EXPECT_FALSE(readLogTail(file));
    foundation::writeFileAtomically(file, std::string_view(""));
    EXPECT_EQ(readLogTail(file), "");
    // The byte FF can't occur in UTF-8. It becomes the three bytes of U+FFFD, so the returned text
    // can be longer than what was read.
    foundation::writeFileAtomically(file, std::string_view("ok \xff\n"));
    EXPECT_EQ(readLogTail(file), "ok \xEF\xBF\xBD\n");
}

TEST(LogRead, ReplacementTemplates) {
    const std::pair<const char*, const char*> rows[] = {
        {"$1<tab>$2 $$ \\", "$1<tab>$2 \\$ \\\\"},
        {"$a", "\\$a"},
        {"$&", "$0"},
        {"end$", "end\\$"},
        {"", ""},
    };
    for (auto [templ, want] : rows) EXPECT_EQ(escapeReplacement(templ), want) << templ;
}

}  // namespace
}  // namespace quendra::LogCheck
