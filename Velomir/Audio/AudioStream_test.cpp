/*
 * Feeds streams with samples whose values tell their position, then checks which values each chunk
 * holds and what time it carries. Chunks are taken by readChunk() or collected by a bound
 * callback, which runs inside write(), so results can be checked right after it. Within a test
 * each write builds on what earlier ones left in the buffer, so the order of the steps matters.
 * Several tests use 10 Hz, where a chunk is only a few samples.
 */
#include "Velomir/Audio/AudioStream.hpp"

#include <gtest/gtest.h>
#include <latch>
#include <numeric>

namespace velomir {
namespace {

using Chunking = AudioStreamChunkingStrategy;
using Startup = AudioStreamStartupStrategy;

// With the default start a sample's value is its place in the stream counted from 1. Floats hold
// these whole numbers exactly, so they can be compared with ==.
std::vector<float> counting(size_t n, float from = 1) {
    std::vector<float> v(n);
    std::iota(v.begin(), v.end(), from);
    return v;
}

TEST(AudioStreamTest, SizesAndConstructionFailures) {
    AudioStream stream(10, 0, 16000, 5.0, std::nullopt, Chunking::useFixedSkip, Startup::waitForFullChunk);
    EXPECT_EQ(stream.chunkSize(), 160000);
    EXPECT_EQ(stream.skipSize(), 80000);
    // The default capacity is chunk plus hop: 15 s at 16000 Hz.
    EXPECT_EQ(stream.capacity(), 240000);
    EXPECT_EQ(stream.overlapSize(), 80000);
    EXPECT_EQ(stream.overlapDuration(), 5.0);
    EXPECT_EQ(stream.converter().targetFormat().sampleRate(), 16000);

    struct Row {
        double duration;
        std::optional<double> skip, capacity;
        AudioStreamError::Case expected;
    };
    // At 16000 Hz the rows give a hop of 32000 over a chunk of 16000, a hop that rounds to 0, room
    // for 8000 of 16000 samples, and twice a chunk that rounds to 0.
    const Row rows[] = {
        {1.0, 2.0, std::nullopt, AudioStreamError::Case::invalidChunkSkip},
        {1.0, 0.00001, std::nullopt, AudioStreamError::Case::invalidChunkSkip},
        {1.0, std::nullopt, 0.5, AudioStreamError::Case::bufferTooSmall},
        {0.00001, std::nullopt, std::nullopt, AudioStreamError::Case::invalidChunkDuration},
        {0.00001, 2.0, 0.0, AudioStreamError::Case::invalidChunkDuration},  // tested first
    };
    for (const auto& row : rows) {
        try {
            AudioStream(row.duration, 0, 16000, row.skip, row.capacity, Chunking::useFixedSkip, Startup::startSilent);
            ADD_FAILURE() << row.duration;
        } catch (const AudioStreamError& error) {
            EXPECT_EQ(error.kind(), row.expected) << row.duration;
        }
    }
}

TEST(AudioStreamTest, StartSilentPrependsTheOverlapAsSilenceDatedBeforeTheStart) {
    AudioStream stream(10, 0, 16000, 5.0, std::nullopt, Chunking::useFixedSkip, Startup::startSilent);
    // 80000 zeros and 79999 samples make 159999, one short of a chunk.
    stream.write(counting(79999));
    EXPECT_FALSE(stream.hasChunkReady());
    // Braces make this a single sample of value 80000, not 80000 samples.
    stream.write(std::vector<float>{80000});
    auto chunk = stream.readChunk();
    ASSERT_TRUE(chunk);
    EXPECT_EQ(chunk->second, -5.0);
    ASSERT_EQ(chunk->first.size(), 160000u);
    EXPECT_EQ(chunk->first[79999], 0.0f);
    EXPECT_EQ(chunk->first[80000], 1.0f);
    EXPECT_EQ(chunk->first[159999], 80000.0f);
    // The hop was dropped with the chunk, which leaves 80000 samples of the 160000 needed.
    EXPECT_FALSE(stream.readChunk());

    // Without a skip the chunks do not overlap, so there is no silence to start with.
    AudioStream plain(1, 0, 10, std::nullopt, std::nullopt, Chunking::useFixedSkip, Startup::startSilent);
    plain.write(counting(10));
    EXPECT_EQ(plain.readChunk()->first, counting(10));
}

TEST(AudioStreamTest, RampUpGrowsChunksByTheHopThenDeliversFullOnes) {
    // 10 Hz keeps the numbers small: chunks of 4, hop 2.
    AudioStream stream(0.4, 3, 10, 0.2, 2.0, Chunking::useFixedSkip, Startup::rampUpChunkSize);
    std::vector<std::pair<std::vector<float>, double>> chunks;
    stream.bind([&](const std::vector<float>& chunk, double time) { chunks.emplace_back(chunk, time); });
    stream.write(counting(8));
    // The first chunk of 2 drops nothing; each of the next three has 4 samples and drops 2, so the
    // 8 held go down to 6, 4 and 2, too few for a fifth.
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(chunks[0], std::make_pair(counting(2), 3.0));
    EXPECT_EQ(chunks[1], std::make_pair(counting(4), 3.0));
    EXPECT_EQ(chunks[2].first, counting(4, 3));
    // The start time is a sum of fractions such as 2/10, which doubles do not hold exactly.
    EXPECT_NEAR(chunks[2].second, 3.2, 1e-9);
    EXPECT_EQ(chunks[3].first, counting(4, 5));
    stream.write(std::vector<float>{});
    EXPECT_EQ(chunks.size(), 4u);
}

TEST(AudioStreamTest, MostRecentKeepsOnlyTheNewestAudio) {
    AudioStream stream(0.4, 0, 10, 0.2, 2.0, Chunking::useMostRecent, Startup::waitForFullChunk);
    std::vector<std::pair<std::vector<float>, double>> chunks;
    stream.bind([&](const std::vector<float>& chunk, double time) { chunks.emplace_back(chunk, time); });
    // All 15 fit in the room for 20, so it is the taking of the chunk that skips 1 to 11. The
    // chunk starts at index 11, which is 1.1 s at 10 Hz.
    stream.write(counting(15));
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].first, counting(4, 12));
    EXPECT_NEAR(chunks[0].second, 1.1, 1e-9);
    stream.write(counting(2, 16));  // the overlap of two stays, two new samples complete a chunk
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[1].first, counting(4, 14));
}

TEST(AudioStreamTest, StampedWritesFillGapsAndOverwriteOverlaps) {
    AudioStream stream(2, 0, 16000, std::nullopt, 4.0, Chunking::useFixedSkip, Startup::waitForFullChunk);
    stream.write(std::vector<float>(8000, 1.0f), 0.5);
    stream.write(std::vector<float>(8000, 2.0f), 1.5);  // half a second late: 8000 zeros first
    stream.write(std::vector<float>(8000, 3.0f), 1.5);  // half a second early: replaces the 2s
    // After the third write 24000 samples are held, so 8000 more end exactly at 32000, or 2.0 s:
    // neither gap nor overlap, and the chunk is full.
    stream.write(std::vector<float>(8000, 4.0f), 2.0);
    auto chunk = stream.readChunk();
    ASSERT_TRUE(chunk);
    EXPECT_EQ(chunk->second, 0.0);
    // One value for each half second, read from its middle, 4000 samples in.
    const float expected[] = {1, 0, 3, 4};
    for (int quarter = 0; quarter < 4; ++quarter)
        EXPECT_EQ(chunk->first[size_t(quarter) * 8000 + 4000], expected[quarter]) << quarter;
}

TEST(AudioStreamTest, CallbackErrorsEndTheWriteAndAsyncCallbacksRunElsewhere) {
    AudioStream stream(0.2, 0, 10, std::nullopt, 1.0, Chunking::useFixedSkip, Startup::waitForFullChunk);
    int calls = 0;
    stream.bind([&](const std::vector<float>&, double) {
        ++calls;
        throw std::runtime_error("busy");
    });
    EXPECT_THROW(stream.write(counting(6)), std::runtime_error);
    // Six samples hold three chunks of 2. The first was removed before its callback threw; the
    // other 4 samples stay buffered.
    EXPECT_EQ(calls, 1);  // the write ended with the first chunk's error

    // One count for each chunk expected. Waiting for all three also keeps the locals captured by
    // reference alive while the detached threads use them.
    std::latch done(3);
    std::thread::id writer = std::this_thread::get_id();
    // Atomic because the three callback threads may run at the same time.
    std::atomic<bool> elsewhere = true;
    stream.bindAsync([&](const std::vector<float>&, double) {
        if (std::this_thread::get_id() == writer) elsewhere = false;
        done.count_down();
    });
    stream.write(counting(2));  // two chunks left from before, one new
    done.wait();
    EXPECT_TRUE(elsewhere);

    stream.unbind();
    stream.write(counting(2));
    // With no callback bound, write() leaves the finished chunk in the buffer for readChunk()
    // below.
    EXPECT_TRUE(stream.hasChunkReady());
    // The body gets the chunk as doubles, and its return value comes back inside the optional.
    auto asList = stream.readChunk<std::vector<double>>([](std::vector<double> c, double) { return c.size(); });
    EXPECT_EQ(asList, std::optional<size_t>(2));
}

}  // namespace
}  // namespace velomir
