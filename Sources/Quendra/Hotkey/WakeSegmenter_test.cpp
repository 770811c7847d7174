#include "Sources/Quendra/Hotkey/WakeSegmenter.hpp"

#include <cmath>
#include <gtest/gtest.h>

namespace quendra {
namespace {

using Check = WakeSegmenter::Check;
constexpr int L = WakeSegmenter::kChunk;

// A chunk whose every sample is `value`, so a chunk's samples tell which chunk it was.
std::vector<float> flat(float value, size_t size = L) { return std::vector<float>(size, value); }

std::vector<float> speechChunk() { return flat(0.3f); }

// Chunk n holds the value n / 1000.
std::vector<float> numbered(int n) { return flat(float(n) / 1000.0f); }

std::vector<int> chunkNumbersOf(const std::vector<float>& samples) {
    std::vector<int> numbers;
    for (size_t i = 0; i < samples.size(); i += L) numbers.push_back(int(std::lround(samples[i] * 1000)));
    return numbers;
}

TEST(WakeSegmenterTest, PrerollOpensTheSegment) {
    WakeSegmenter segmenter;
    auto step = segmenter.feed(numbered(1), true, false);
    EXPECT_EQ(segmenter.index(), 1);
    EXPECT_EQ(step.firstChunk, 1);
    EXPECT_TRUE(segmenter.before().empty());

    WakeSegmenter later;
    for (int n = 1; n <= 9; ++n) later.feed(numbered(n), false, false);
    step = later.feed(numbered(10), true, false);
    EXPECT_EQ(step.firstChunk, 6);
    EXPECT_EQ(step.speechStarted, 10);
    EXPECT_EQ(chunkNumbersOf(step.segment), (std::vector<int>{6, 7, 8, 9, 10}));
    EXPECT_EQ(chunkNumbersOf(later.before()), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(step.check, Check::early);  // 20,480 samples after the first chunk of speech
}

TEST(WakeSegmenterTest, IgnoredPrerollIsLeftOut) {
    struct Case {
        int ignoredThrough;
        int firstChunk;
        std::vector<int> segment, before;
    } cases[] = {
        {4, 6, {6, 7, 8, 9, 10}, {5}},
        {7, 8, {8, 9, 10}, {}},
        {9, 10, {10}, {}},
    };
    for (const auto& c : cases) {
        WakeSegmenter segmenter;
        for (int n = 1; n <= 9; ++n) segmenter.feed(numbered(n), false, false);
        segmenter.ignoredThrough = c.ignoredThrough;
        auto step = segmenter.feed(numbered(10), true, false);
        EXPECT_EQ(step.firstChunk, c.firstChunk) << c.ignoredThrough;
        EXPECT_EQ(chunkNumbersOf(step.segment), c.segment) << c.ignoredThrough;
        EXPECT_EQ(chunkNumbersOf(segmenter.before()), c.before) << c.ignoredThrough;
    }
}

TEST(WakeSegmenterTest, ShortSegmentIsCheckedEarlyThenFinally) {
    WakeSegmenter segmenter;
    for (int n = 1; n <= 30; ++n) segmenter.feed(numbered(n), false, false);
    segmenter.ignoredThrough = 30;
    std::vector<std::pair<int, Check>> checks;
    for (int n = 31; n <= 40; ++n) {
        auto step = segmenter.feed(numbered(n), n == 31, n == 36);
        if (step.check) checks.push_back({n, *step.check});
        if (n == 36) {
            EXPECT_TRUE(step.ended);
            EXPECT_EQ(chunkNumbersOf(step.segment), (std::vector<int>{31, 32, 33, 34, 35, 36}));
            EXPECT_FALSE(step.afterPause);
        }
    }
    EXPECT_EQ(checks, (std::vector<std::pair<int, Check>>{
                          {33, Check::early}, {34, Check::early}, {35, Check::early}, {36, Check::final}}));
    EXPECT_FALSE(segmenter.inSpeech());
}

TEST(WakeSegmenterTest, EndedSegmentsThatGetNoCheck) {
    WakeSegmenter woken;
    woken.feed(speechChunk(), true, false);
    woken.woke = true;
    auto step = woken.feed(speechChunk(), false, true);
    EXPECT_FALSE(step.check);
    EXPECT_EQ(step.notChecked, "it already woke");

    WakeSegmenter ignored;
    ignored.feed(speechChunk(), false, false);
    ignored.feed(speechChunk(), true, false);
    ignored.ignoredThrough = 1;
    step = ignored.feed(speechChunk(), false, false);
    EXPECT_FALSE(step.check);
    step = ignored.feed(speechChunk(), false, true);
    EXPECT_FALSE(step.check);
    EXPECT_EQ(step.notChecked, "began before the dictation or reading ended");

    // A start while speaking and an end outside speech change nothing.
    WakeSegmenter events;
    step = events.feed(speechChunk(), false, true);
    EXPECT_FALSE(step.ended);
    events.feed(speechChunk(), true, false);
    step = events.feed(speechChunk(), true, false);
    EXPECT_EQ(step.speechStarted, 2);
}

TEST(WakeSegmenterTest, SegmentStopsGrowingAndRecentIsTrimmed) {
    WakeSegmenter segmenter;
    for (int n = 1; n <= 4; ++n) segmenter.feed(speechChunk(), false, false);
    std::vector<Check> checks;
    for (int n = 5; n <= 60; ++n) {
        auto step = segmenter.feed(speechChunk(), n == 5, false);
        if (step.check) checks.push_back(*step.check);
        EXPECT_FALSE(step.afterPause);  // speech that never pauses
    }
    EXPECT_EQ(segmenter.segment().size(), 163840u);
    EXPECT_LE(segmenter.recent().size(), size_t(L + 40000));
    EXPECT_EQ(segmenter.recent().size() / 256, segmenter.levelCount());
    EXPECT_EQ(checks, std::vector<Check>(12, Check::early));  // chunks 5 to 16
    auto step = segmenter.feed(speechChunk(), false, true);
    EXPECT_EQ(step.check, Check::final);
}

TEST(WakeSegmenterTest, LevelsComeInWholeBlocks) {
    WakeSegmenter segmenter;
    segmenter.feed(flat(0.1f, 100), true, false);
    EXPECT_EQ(segmenter.levelCount(), 0u);
    segmenter.feed(flat(0.1f), false, false);
    EXPECT_EQ(segmenter.levelCount(), 16u);
}

// Speech of `loudChunks`, a pause of `quietBlocks` silent blocks at the start of the next chunk
// (the rest of that chunk loud), then loud chunks; answers the steps from the chunk after the pause.
struct PauseRun {
    WakeSegmenter segmenter;
    std::vector<WakeSegmenter::Step> steps;
    PauseRun(int loudChunks, int quietBlocks, float loud = 0.3f) {
        for (int n = 0; n < loudChunks; ++n) segmenter.feed(flat(loud), n == 0, false);
        std::vector<float> pause(L, loud);
        std::fill(pause.begin(), pause.begin() + quietBlocks * 256, 0.0f);
        steps.push_back(segmenter.feed(pause, false, false));
    }
};

TEST(WakeSegmenterTest, PausesNeedTwelveQuietBlocksAboveMinus60DB) {
    // The pause's loud block lies in the newest chunk only when the quiet run ends inside it.
    struct Case {
        int quietBlocks;
        float loud;
        bool pause;
    } cases[] = {{11, 0.3f, false}, {12, 0.3f, true}, {12, 0.0005f, false}};
    for (const auto& c : cases) {
        PauseRun run(14, c.quietBlocks, c.loud);
        // The words after the pause are checked while speaking once they last 0.75 s.
        bool afterPause = false;
        for (int n = 0; n < 4; ++n) afterPause |= bool(run.segmenter.feed(flat(c.loud), false, false).afterPause);
        EXPECT_EQ(afterPause, c.pause) << c.quietBlocks << " " << c.loud;
    }
}

TEST(WakeSegmenterTest, WordsAfterAPauseAreCheckedWhileSpeakingAndAtTheEnd) {
    PauseRun run(14, 12);  // chunk 15 ends the pause at block 12
    // 1,024 samples of lead before the loud block: the words begin at 14 * 4096 + 12 * 256 - 1024.
    const long long pauseEnd = 14LL * L + 12 * 256 - 1024;
    std::vector<std::pair<int, size_t>> checked;
    for (int n = 16; n <= 30; ++n) {
        auto step = run.segmenter.feed(flat(0.3f), false, false);
        EXPECT_FALSE(step.check);
        if (step.afterPause) {
            EXPECT_EQ(step.afterPause->firstChunk, int(pauseEnd / L) + 1);
            EXPECT_DOUBLE_EQ(step.afterPause->into, double(pauseEnd) / 16000);
            EXPECT_FALSE(step.afterPause->final);
            checked.push_back({n, step.afterPause->samples.size()});
        }
    }
    // From 0.75 s after the pause end, every second chunk until 2 s plus a chunk.
    ASSERT_FALSE(checked.empty());
    EXPECT_EQ(checked.front().first, 18);
    EXPECT_EQ(checked.front().second, size_t(18LL * L - pauseEnd));
    for (size_t i = 1; i < checked.size(); ++i) EXPECT_EQ(checked[i].first - checked[i - 1].first, 2);
    EXPECT_LE(checked.back().second, size_t(L + 32000));
    EXPECT_EQ(checked.size(), 3u);

    // Short words after a pause wait for the end of speech.
    PauseRun shortWords(14, 12);
    auto step = shortWords.segmenter.feed(flat(0.3f), false, true);
    EXPECT_EQ(step.check, Check::final);
    ASSERT_TRUE(step.afterPause);
    EXPECT_TRUE(step.afterPause->final);
    EXPECT_TRUE(step.afterPause->ended);
    EXPECT_EQ(step.afterPause->samples.size(), size_t(16LL * L - pauseEnd));
}

TEST(WakeSegmenterTest, ASecondPauseHandsOverTheUncheckedWords) {
    PauseRun run(14, 12);
    // Half a second of words, then a second pause that the next chunk ends.
    std::vector<float> quietHead(L, 0.3f);
    std::fill(quietHead.begin() + 2048, quietHead.end(), 0.0f);
    auto step = run.segmenter.feed(quietHead, false, false);
    EXPECT_FALSE(step.afterPause);
    std::vector<float> resumes(L, 0.3f);
    std::fill(resumes.begin(), resumes.begin() + 1024, 0.0f);
    step = run.segmenter.feed(resumes, false, false);
    ASSERT_TRUE(step.afterPause);
    EXPECT_TRUE(step.afterPause->final);
    EXPECT_FALSE(step.afterPause->ended);
    const long long firstEnd = 14LL * L + 12 * 256 - 1024;
    const long long secondEnd = 16LL * L + 1024 - 1024;
    EXPECT_EQ(step.afterPause->samples.size(), size_t(secondEnd - firstEnd));
    // The words after the second pause are checked afterwards.
    bool later = false;
    for (int n = 0; n < 4; ++n) {
        auto next = run.segmenter.feed(flat(0.3f), false, false);
        if (next.afterPause) {
            later = true;
            EXPECT_EQ(next.afterPause->firstChunk, int(secondEnd / L) + 1);
        }
    }
    EXPECT_TRUE(later);
}

TEST(WakeSegmenterTest, CheckNamesRoundTrip) {
    for (Check check : {Check::early, Check::final})
        EXPECT_EQ(WakeSegmenter::checkNamed(WakeSegmenter::checkName(check)), check);
    EXPECT_FALSE(WakeSegmenter::checkNamed("later"));
}

}  // namespace
}  // namespace quendra
