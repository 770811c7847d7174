#include "Sources/Quendra/Hotkey/WakeAudio.hpp"

#include <chrono>
#include <gtest/gtest.h>
#include <numeric>

namespace quendra {
namespace {

using namespace std::chrono_literals;

// Sample i holds the value i, so a slice tells its positions.
std::vector<float> counting(size_t from, size_t count) {
    std::vector<float> samples(count);
    std::iota(samples.begin(), samples.end(), float(from));
    return samples;
}

TEST(WakeAudioTest, RingKeepsTheLastSixSecondsOnceOverSeven) {
    WakeAudio::Ring ring;
    const foundation::Date t0{};
    ring.append(counting(0, 100000), t0);
    EXPECT_EQ(ring.samples.size(), 100000u);
    ring.append(counting(100000, 12001), t0 + 1s);
    EXPECT_EQ(ring.samples.size(), 96000u);
    EXPECT_EQ(ring.end, 112001);
    EXPECT_EQ(ring.firstPosition(), 16001);
    EXPECT_EQ(ring.samples.front(), 16001.0f);
    EXPECT_EQ(ring.endAt, t0 + 1s);
}

TEST(WakeAudioTest, HeardAudioReachesFromTheWakeToTheRecordersFirstAudio) {
    WakeAudio::Ring ring;
    const foundation::Date t0{};
    EXPECT_FALSE(WakeAudio::heardAudio(ring, 0, t0));
    ring.append(counting(0, 32000), t0 + 2s);  // positions 0 to 32,000, newest at 2 s
    struct Case {
        long long from;
        foundation::Date until;
        std::optional<std::pair<float, size_t>> result;  // first sample, count
    } cases[] = {
        {8000, t0 + 2s, std::pair{8000.0f, size_t(24000)}},
        {8000, t0 + 1500ms, std::pair{8000.0f, size_t(16000)}},  // 0.5 s behind the newest
        {8000, t0 + 2001ms, std::nullopt},                        // after the newest sample
        {24000, t0 + 1500ms, std::nullopt},                       // starts at the end
        {-1, t0 + 2s, std::nullopt},                              // no longer in the ring
    };
    for (const auto& c : cases) {
        auto audio = WakeAudio::heardAudio(ring, c.from, c.until);
        ASSERT_EQ(audio.has_value(), c.result.has_value()) << c.from;
        if (!audio) continue;
        EXPECT_EQ(audio->front(), c.result->first);
        EXPECT_EQ(audio->size(), c.result->second);
    }
}

}  // namespace
}  // namespace quendra
