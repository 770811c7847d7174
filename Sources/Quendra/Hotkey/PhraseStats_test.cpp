/*
 * Tests the phrase counts in a temporary folder with a clock moved by hand, so that the age of a
 * near miss is exact. The fixture's cases drive a store and then compare its report, its entries
 * or the file's text; one case tests the helper functions directly, and the last runs two stores
 * over one file on two threads.
 */
#include "Sources/Quendra/Hotkey/PhraseStats.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <thread>

namespace quendra {
namespace {

using namespace std::chrono_literals;
using PhraseStats::Clock;

// A store in a private folder, on a clock the test moves.
struct StatsFixture : ::testing::Test {
    testing::TemporaryHome home;
    std::filesystem::path file = home.root() / "phrase-stats.json";
    Clock::time_point now{std::chrono::seconds(1'000'000)};
    // Declared last, since it is built from file and its clock reads now through this.
    PhraseStats::Store store{file, [this] { return now; }};
};

TEST_F(StatsFixture, WakeHitsAfterANearMissReportHowOftenThePhraseWorked) {
    store.noteNearMiss("power", "Tower.");
    now += 10s;
    // Ten seconds is within the limit of 15, so this hit also takes the noted "tower" as a miss
    // and clears it; the two hits after it find none pending.
    store.record("wake", "power", "Power.", 0.8);
    store.record("wake", "power", "Power, take a note", 0.6);
    store.record("wake", "power", "Powell", 0.7);
    // 3 hits and 1 miss make 4 attempts, and 0.8 + 0.6 + 0.7 = 2.1 s over 3 hits is 0.70 s.
    EXPECT_EQ(store.report(),
              "wake word \"power\": 3 of 4 worked (75%), 0.70 s to wake on average\n"
              "  heard as: \"power\" ×2, \"powell\" ×1\n"
              "  missed as: \"tower\" ×1");
    // The file holds the whole list with the seven keys, and a new store reads it back.
    auto json = nlohmann::json::parse(foundation::readFileText(file));
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(json[0].size(), 7u);
    EXPECT_DOUBLE_EQ(json[0]["wakeSeconds"].get<double>(), 2.1);
    PhraseStats::Store again(file);
    // Entry's == covers wakeSeconds as well, so the sum must survive the way through text exactly.
    EXPECT_EQ(again.entries(), store.entries());
}

TEST_F(StatsFixture, NearMissesCountOnlyWhenRecentShortAndForTheSamePhrase) {
    store.noteNearMiss("power", "tower");
    now += 16s;
    store.record("wake", "power", "power", 1);  // too old
    store.noteNearMiss("hey quenny", "hay queen");
    store.record("wake", "power", "power", 1);  // another phrase
    store.noteNearMiss("power", "one two three four five");
    store.record("wake", "power", "power", 1);  // five words
    store.noteNearMiss("power", "tower");
    store.record("wake", "power", "power", 1);
    store.record("wake", "power", "power", 1);  // the hit before cleared it
    auto entries = store.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].hits, 5);
    EXPECT_EQ(entries[0].likelyMisses, 1);
}

TEST_F(StatsFixture, EndPhrasesHitsAndMisses) {
    // The text before the hit ends in "Power sand.", so one hit and one miss are counted; the next
    // hit has no such text, which makes 2 of 3, or 67%.
    store.recordHit("end", "Power, send.", "See you then. Power sand.");
    store.recordHit("end", "power send", "See you then.");
    // The empty phrase is skipped and "power done" takes the miss, so "power send" is not charged
    // for it.
    store.recordMisses({"", "power done", "power send"}, "I said that, okay. Power dine");  // the first that fits
    EXPECT_EQ(store.report(),
              "end phrase \"power send\": 2 of 3 worked (67%)\n"
              "  missed as: \"power sand\" ×1\n"
              "end phrase \"power done\": 0 of 1 worked (0%)\n"
              "  missed as: \"power dine\" ×1");
    auto before = foundation::readFileText(file);
    store.recordMisses({"power send", "power done"}, "See you at three.");
    EXPECT_EQ(foundation::readFileText(file), before);
}

TEST_F(StatsFixture, AMalformedFileIsKeptAsideBeforeItIsReplaced) {
    const std::string broken = R"([{"kind": "wake", "phrase": "power", "hits": 4}])";  // keys missing
    foundation::writeFileAtomically(file, broken);
    // The report loads the file and finds it malformed, but does not replace it; the copy is made
    // by the save in record.
    EXPECT_EQ(store.report(), "No wake words or end phrases recorded yet.");
    store.record("wake", "power", "power", 1);
    EXPECT_EQ(foundation::readFileText(home.root() / "phrase-stats.json.unreadable"), broken);
    EXPECT_EQ(PhraseStats::Store(file).entries().size(), 1u);
    // The file is whole by now, so a second save makes no second copy.
    store.record("wake", "power", "power", 1);
    EXPECT_FALSE(std::filesystem::exists(home.root() / "phrase-stats.json.unreadable-2"));
}

TEST(PhraseStatsTest, FormattingAndNearMissHelpers) {
    PhraseStats::Entry wake{"other", "x", 0, 2, 0, {}, {}};
    EXPECT_EQ(wake.summary(), "end phrase \"x\": 0 of 2 worked (0%)");
    // Seven texts, so "a" with the lowest count falls off.
    std::map<std::string, int64_t> counts{{"a", 1}, {"b", 7}, {"c", 3}, {"d", 2}, {"e", 6}, {"f", 5}, {"g", 4}};
    EXPECT_EQ(PhraseStats::topCounts(counts), "\"b\" ×7, \"e\" ×6, \"f\" ×5, \"g\" ×4, \"c\" ×3, \"d\" ×2");
    EXPECT_EQ(PhraseStats::nearMiss("See you then, power sand.", "power send", 0.6), "power sand");
    EXPECT_EQ(PhraseStats::nearMiss("See you at three.", "power send", 0.6), std::nullopt);
    EXPECT_EQ(PhraseStats::nearMiss("so then powersand", "power send", 0.7), "powersand");  // n - 1 words
    EXPECT_EQ(PhraseStats::nearMiss("anything", "", 0.6), std::nullopt);
    EXPECT_EQ(PhraseStats::heardWords("Power, take a note.", "power"), "power");
    EXPECT_EQ(PhraseStats::heardWords("Hey", "hey quenny"), "hey");
}

// Two stores over one file, as two processes have them, counting at the same time: a save adds
// what its store counted to what the file holds, so none of the other's counts is lost.
TEST_F(StatsFixture, TwoStoresOverOneFileKeepEveryCount) {
    PhraseStats::Store other{file, [this] { return now; }};
    // Loading now gives both an empty base_, so each save must merge with what the other wrote
    // meanwhile.
    EXPECT_TRUE(store.entries().empty() && other.entries().empty());  // both have read the file
    constexpr int each = 40;
    const auto count = [](PhraseStats::Store& into, const char* heard) {
        for (int i = 0; i < each; ++i) into.record("wake", "power", heard, 0.5);
    };
    std::thread first(count, std::ref(store), "Power.");
    std::thread second(count, std::ref(other), "Tower.");
    first.join();
    second.join();
    const auto entries = PhraseStats::Store(file).entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].hits, 2 * each);
    EXPECT_EQ(entries[0].heardAs, (std::map<std::string, int64_t>{{"power", each}, {"tower", each}}));
    // 80 hits of 0.5 s are 40 s, the value of each, and halves add up without rounding.
    EXPECT_DOUBLE_EQ(entries[0].wakeSeconds, each);
}

}  // namespace
}  // namespace quendra
