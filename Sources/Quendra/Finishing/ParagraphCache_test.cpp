/*
 * Checks the chunk cache from its text cutting up to its threads. The text tests use sentences of
 * known length, so the chunk borders can be worked out by hand. The task tests pass in small
 * makers instead of a model and look at the outcome through stats and the returned tasks. Where a
 * maker captures a local by reference, the test waits for the work before that local goes.
 */
#include "Sources/Quendra/Finishing/ParagraphCache.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace quendra {
namespace {

// Twelve sentences of 81 characters each, told apart by a six-letter word.
std::vector<std::string> twelveSentenceList() {
    // 17 characters before the word, 6 in it and 58 after it make 81.
    std::vector<std::string> sentences;
    for (const char* word : {"alpine", "bronze", "cobalt", "dapple", "falcon", "garnet", "hollow", "indigo",
                             "jungle", "kernel", "lagoon", "meadow"})
        sentences.push_back(std::string("The story of the ") + word +
                            " garden tells how we walked along the quiet rivers slowly.");
    return sentences;
}

// Takes the parts from `from` up to but not including `to`, with one blank between them, as chunks
// joins its sentences.
std::string joinedWithBlanks(const std::vector<std::string>& parts, size_t from, size_t to) {
    std::string joined;
    for (size_t index = from; index < to; ++index) joined += (joined.empty() ? "" : " ") + parts[index];
    return joined;
}

TEST(ParagraphCacheText, SentencesSplitAfterSentenceMarksOnly) {
    // The dot in 3.5 has no white space after it, and the last sentence counts although it has no
    // mark.
    EXPECT_EQ(ParagraphCache::sentences("One. Two!  Three?\nFour 3.5 five"),
              (std::vector<std::string>{"One.", "Two!", "Three?", "Four 3.5 five"}));
    EXPECT_TRUE(ParagraphCache::sentences("  \n ").empty());
}

TEST(ParagraphCacheText, SentencesOf81CharactersGroupFourToAChunkInOrder) {
    auto sentences = twelveSentenceList();
    // The borders below rest on this length: four sentences and three blanks are 327 characters,
    // past the minimum of 320, while three are 245.
    ASSERT_EQ(sentences[0].size(), 81u);
    std::string text = joinedWithBlanks(sentences, 0, 12);
    auto chunks = ParagraphCache::chunks(text);
    ASSERT_EQ(chunks.size(), 3u);
    for (size_t chunk = 0; chunk < 3; ++chunk)
        EXPECT_EQ(chunks[chunk], joinedWithBlanks(sentences, chunk * 4, chunk * 4 + 4));
    EXPECT_EQ(ParagraphCache::chunks(joinedWithBlanks(sentences, 0, 3)).size(), 1u);  // 245 characters
    EXPECT_TRUE(ParagraphCache::chunks("").empty());
}

TEST(ParagraphCacheText, ChunkLengthCountsCharactersNotBytes) {
    // 100 sentences of "é." (3 bytes, 2 characters) joined by blanks: 299 characters, 399 bytes.
    std::string text;
    for (int index = 0; index < 100; ++index) text += (index ? " " : "") + std::string("\xC3\xA9.");
    // Counted in bytes, the group would reach 323 at the 81st sentence and a second chunk would
    // begin.
    EXPECT_EQ(ParagraphCache::chunks(text).size(), 1u);
}

TEST(ParagraphCacheText, AChunkOpeningWithACorrectionJoinsTheOneBefore) {
    auto sentences = twelveSentenceList();
    // The fifth sentence opens the second group, so that group joins the first. The third group
    // opens plainly and stays apart, which leaves two chunks.
    sentences[4] = "Scratch that, " + sentences[4];
    auto chunks = ParagraphCache::chunks(joinedWithBlanks(sentences, 0, 12));
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0], joinedWithBlanks(sentences, 0, 8));
    // The blanks and the quote are skipped and case is ignored.
    EXPECT_TRUE(ParagraphCache::startsWithCorrection("  \"Actually, no the blue one"));
    EXPECT_FALSE(ParagraphCache::startsWithCorrection("Waiting for the bus"));
}

TEST(ParagraphCacheText, OnlyChunksThatCanNoLongerChangeAreSettled) {
    auto sentences = twelveSentenceList();
    auto settled = ParagraphCache::settledChunks(joinedWithBlanks(sentences, 0, 12));
    // Eleven sentences cut 4, 4, 3; the last chunk still grows.
    ASSERT_EQ(settled.size(), 2u);
    EXPECT_EQ(settled[1], joinedWithBlanks(sentences, 4, 8));
    // Of five sentences the last is dropped, and the other four form a single chunk, which is also
    // the last one and so not settled.
    EXPECT_TRUE(ParagraphCache::settledChunks(joinedWithBlanks(sentences, 0, 5)).empty());
}

TEST(ParagraphCacheText, LightAndParagraphsShareKeysSmartHasItsOwn) {
    EXPECT_EQ(ParagraphCache::chunkKey("Hi.", CleanupLevel::paragraphs, "Notes"), "light|Notes|Hi.");
    EXPECT_EQ(ParagraphCache::chunkKey("Hi.", CleanupLevel::light, "Notes"), "light|Notes|Hi.");
    EXPECT_EQ(ParagraphCache::chunkKey("Hi.", CleanupLevel::smart, "Notes"), "smart|Notes|Hi.");
}

TEST(ParagraphCacheText, SummaryNamesEveryFigure) {
    ParagraphCache::Stats stats;
    stats.chunks = 3;
    stats.reused = 2;
    stats.formattedAtEnd = 1;
    stats.background = 2;
    // One result of each kind: the flagged error is a fact trip, the plain one a failure, and the
    // text counts nowhere. With no refusal the summary leaves that part out.
    stats.record(PieceError{"facts changed (number)", true});
    stats.record(PieceError{"failed: x", false});
    stats.record(std::string("fine"));
    EXPECT_EQ(stats.summary(), "3 chunks, 2 reused, 1 at end, 2 in background, 1 failed, 1 fact guard");
}

// A full wave takes about 126 samples, so a window of 9600 holds some 76 waves and its level is
// close to that of the whole tone.
std::vector<float> tone(size_t count, float amplitude) {
    std::vector<float> samples(count);
    for (size_t index = 0; index < count; ++index) samples[index] = amplitude * std::sin(0.05f * float(index));
    return samples;
}

TEST(ParagraphCachePause, QuietLastWindowIsAPauseSteadyTalkAndShortRecordingsAreNot) {
    EXPECT_FALSE(ParagraphCache::pausedAtEnd(tone(16000 * 3, 0.3f), 16000));
    auto paused = tone(16000 * 3, 0.3f);
    // The last 0.6 s drop to -60 dB while the whole stays near -14 dB, far beyond the 10 dB
    // needed.
    std::fill(paused.end() - 9600, paused.end(), 0.001f);
    EXPECT_TRUE(ParagraphCache::pausedAtEnd(paused, 16000));
    auto shortRecording = tone(9600 * 3, 0.3f);  // exactly three windows
    std::fill(shortRecording.end() - 9600, shortRecording.end(), 0.0f);
    // Silent at its end, yet no pause, because the recording must be longer than three windows.
    EXPECT_FALSE(ParagraphCache::pausedAtEnd(shortRecording, 16000));
    // Independent: 10 log10 of the mean square of {0.5, 0.5} is about -6.02 dB.
    float half[] = {0.5f, 0.5f};
    EXPECT_NEAR(ParagraphCache::level(half, 2), 10 * std::log10(0.25), 1e-9);
    EXPECT_NEAR(ParagraphCache::level(half, 0), -120, 1e-9);
}

TEST(ParagraphCacheTasks, AStoredTaskIsReusedAndANewOneStartsAtOnce) {
    ParagraphCache cache;
    auto first = cache.task("light|Notes|A.", [] { return PieceResult(std::string("a")); });
    EXPECT_FALSE(first.found);
    // This maker must not run: the stored task answers "a" and the call counts as a reuse.
    auto again = cache.task("light|Notes|A.", [] { return PieceResult(std::string("never")); });
    EXPECT_TRUE(again.found);
    EXPECT_EQ(std::get<std::string>(again.task.get()), "a");
    auto stats = cache.stats();
    EXPECT_EQ(stats.reused, 1);
    EXPECT_EQ(stats.formattedAtEnd, 1);
}

TEST(ParagraphCacheTasks, AfterResetALateAnswerChangesNothing) {
    ParagraphCache cache;
    std::atomic<bool> release{false};
    // The flag holds the task back until the reset is over, so its error arrives with an old
    // generation and neither the stats nor the entries may change.
    auto late = cache.task("k", [&release] {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return PieceResult(PieceError{"failed: late", false});
    });
    // The entry goes as well, which is why the same key starts a new task at the end.
    cache.reset();
    release = true;
    late.task.wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the bookkeeping follows the value
    EXPECT_EQ(cache.stats(), ParagraphCache::Stats{});
    EXPECT_FALSE(cache.task("k", [] { return PieceResult(std::string("new")); }).found);
}

TEST(ParagraphCacheTasks, BackgroundChunksRunOneAfterAnotherAndAreCounted) {
    ParagraphCache cache;
    auto sentences = twelveSentenceList();
    std::atomic<int> running{0};
    std::atomic<int> mostAtOnce{0};
    cache.prefetch(joinedWithBlanks(sentences, 0, 12), CleanupLevel::smart, "Notes",
                   [&](const std::string& rules) {
                       int now = ++running;
                       mostAtOnce = std::max(mostAtOnce.load(), now);
                       // Long enough for two makers to overlap visibly if the second did not wait
                       // for the first.
                       std::this_thread::sleep_for(std::chrono::milliseconds(30));
                       --running;
                       return PieceResult(rules);
                   });
    // Gives the two settled chunks up to 2 s. A chunk is counted after its maker has returned, so
    // the captured counters are no longer in use once both are counted.
    for (int wait = 0; wait < 400 && cache.stats().background < 2; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auto stats = cache.stats();
    EXPECT_EQ(stats.background, 2);
    EXPECT_EQ(mostAtOnce.load(), 1);
    ASSERT_EQ(stats.events.size(), 2u);
    // Compares only the start of the line, since the times differ from run to run. 327 is four
    // sentences of 81 and three blanks.
    EXPECT_EQ(stats.events[0].rfind("chunk 1 (327 chars) formatted at t=", 0), 0u) << stats.events[0];
}

}  // namespace
}  // namespace quendra
