/*
 * Runs mutated history files through a load, an encode and a second decode, and throws as soon as
 * a dictation or an undecodable line goes missing on the way. The seeds are real encoded lines, so
 * mutations start close to valid input and reach the decoder's deeper branches. Each input
 * replaces the same file in a temporary folder, and load reads it from there; the rewrite after
 * that is compared in memory only.
 */
#include "Sources/Quendra/History/HistoryFile.hpp"

#include "Sources/Quendra/Basics/TemporaryHome.hpp"
#include "Sources/Quendra/History/HistoryTestItems.hpp"
#include "tools/fuzz/Fuzz.hpp"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>

namespace quendra {
namespace {

// Dictation n with a fixed id, so the seeds are the same on every run.
HistoryItem seedItem(int n) {
    // The step of 61.375 seconds is exact in binary and puts a fraction in the dates: n = 2 lies
    // 122.75 seconds after the base date.
    HistoryItem item = testing::historyItem(n, testing::kBaseDate + n * 61.375);
    std::array<uint8_t, 16> bytes{};
    // Sixteen equal bytes, 0x41 for n = 1 and 0x42 for n = 2, so different small n give different
    // ids.
    bytes.fill(static_cast<uint8_t>(0x40 + n));
    item.id = foundation::UUID(bytes);
    return item;
}

std::vector<std::string> seedFiles() {
    HistoryItem full = seedItem(1);
    full.app = "Mail";
    full.raw = "dear anna new line thanks";
    full.text = "Dear Anna,\nthanks \u2014 caf\u00e9 \"soon\"/later";
    full.scores = HeardScores{0.82, {{"Dear", 0.97}, {"Anna", 0.41}}, -28.25, true};
    full.timing = HistoryItem::Timing{3.125, 412, 18, "rules"};
    HistoryItem command = seedItem(2);
    command.command = true;
    command.cancelled = true;
    const std::string lines = HistoryFile::encodeLine(full) + HistoryFile::encodeLine(command) +
                              HistoryFile::encodeLine(seedItem(3));
    // Three whole dictations; the same with a deletion note for the second and a fourth after it;
    // and a file whose last line stops after 60 bytes without a line feed.
    return {
        lines,
        lines + "{\"deleted\":[\"" + seedItem(2).id.uuidString() + "\"]}\n" + HistoryFile::encodeLine(seedItem(4)),
        HistoryFile::encodeLine(full) + HistoryFile::encodeLine(seedItem(5)).substr(0, 60),
    };
}

void check(bool holds, const char* what) {
    if (!holds) throw std::runtime_error(what);
}

// Sorting leaves the place of a line out of the comparison, while a text that occurs twice must
// still occur twice.
std::vector<std::string> sortedTexts(const KeptLines& kept) {
    std::vector<std::string> texts;
    for (const auto& line : kept) texts.push_back(line.text);
    std::sort(texts.begin(), texts.end());
    return texts;
}

// Whatever history.jsonl holds, loading never fails, and a rewrite of what was loaded keeps every
// dictation and every line that did not decode, and reads back as the same file.
TEST(HistoryFileFuzz, AnyFileLoadsAndRewritesWithoutLosingLines) {
    testing::TemporaryHome home;
    const HistoryFile file(home.root());
    auto options = fuzz::fromEnvironment(
        {.runs = 10000,
         .dictionary = {"\"date\":", "\"id\":", "{\"deleted\":[", "\"timing\":{", "\"scores\":{", "null", "\n",
                        "9300000000", "-9.3e9", "1e308", "6279811200", "-3187296000.5", "18446744073709551615",
                        "\"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\"", "\\u0000", "\r\n"}});
    fuzz::run(
        seedFiles(),
        [&](const std::string& bytes) {
            {
                std::filesystem::remove(file.url);  // a new file: ext4 flushes one truncated and rewritten
                // The stream closes at the end of this block, so its bytes are in the file before
                // load opens it.
                std::ofstream out(file.url, std::ios::binary);
                out << bytes;
            }
            const auto loaded = file.load();
            check(!loaded.unreadableNotKept && !loaded.copied, "a file that exists was not read");
            // Not an equality: notes and the dictations they delete count as lines too. The second
            // seed has five lines but gives three dictations and no kept line.
            check(loaded.lineCount >= static_cast<int64_t>(loaded.items.size() + loaded.kept.size()),
                  "more dictations and kept lines than lines");
            for (const auto& item : loaded.items) {
                const double seconds = foundation::timeIntervalSinceReferenceDate(item.date);
                check(seconds >= foundation::kEarliestStoredDate && seconds <= foundation::kLatestStoredDate,
                      "a dictation dated outside the stored range");
            }
            const std::string written = HistoryFile::encode(loaded.items, loaded.kept);  // decoded items encode
            const auto again = HistoryFile::decode(written);
            check(again.items.size() == loaded.items.size(), "a rewrite lost or added a dictation");
            check(sortedTexts(again.kept) == sortedTexts(loaded.kept), "a rewrite changed the kept lines");
            check(!again.hadDeletionNotes, "a rewrite kept a deletion note");
            // Here the counts must be equal, because encoding has dropped the notes and the
            // dictations they named.
            check(again.lineCount == static_cast<int64_t>(again.items.size() + again.kept.size()),
                  "a rewrite wrote a line that is neither");
            check(HistoryFile::encode(again.items, again.kept) == written, "a second rewrite changed the file");
        },
        options);
}

}  // namespace
}  // namespace quendra
