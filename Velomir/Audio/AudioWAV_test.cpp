/*
 * Checks pcm16Data byte for byte on an empty input, then by reading samples and header fields back
 * out of the returned bytes. The two helpers copy in the machine's own byte order, so their
 * results match the file's little-endian fields on a little-endian machine.
 */
#include "Velomir/Audio/AudioWAV.hpp"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace velomir {
namespace {

// Needs at least 44 bytes, since a shorter vector would make the unsigned subtraction wrap.
std::vector<int16_t> samplesOf(const std::vector<uint8_t>& bytes) {
    std::vector<int16_t> samples((bytes.size() - 44) / 2);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    return samples;
}

uint32_t field32(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

TEST(AudioWAVTest, EmptyInputIsTheBareHeader) {
    auto bytes = AudioWAV::pcm16Data({}, 22050.7, false);
    // The byte rate comes from the unrounded rate: 22050.7 × 2 = 44101.4 gives 44101 (0xAC45),
    // while the rate itself is cut to 22050 (0x5622).
    const uint8_t expected[44] = {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                  16, 0, 0, 0, 1, 0, 1, 0, 0x22, 0x56, 0, 0, 0x45, 0xAC, 0, 0,
                                  2, 0, 16, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0};
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(std::memcmp(bytes.data(), expected, 44), 0);  // 22050 Hz and 44101 bytes per second
}

TEST(AudioWAVTest, SamplesAreLimitedScaledAndOptionallyNormalized) {
    struct Row {
        std::vector<float> input;
        bool normalize;
        std::vector<int16_t> expected;
    };
    // NaN comes out as positive full scale. In the second row 0.5 is the loudest, so 0.125 becomes
    // 0.25, and 0.25 × 32767 = 8191.75 is cut to 8191.
    const Row rows[] = {
        {{1.5f, -1.5f, 0.5f, -0.5f, NAN, 0.0f}, false, {32767, -32767, 16383, -16383, 32767, 0}},
        {{0.25f, -0.5f, 0.125f}, true, {16383, -32767, 8191}},
        {{0.0f, 0.0f}, true, {0, 0}},
    };
    for (const auto& row : rows) {
        auto bytes = AudioWAV::pcm16Data(row.input, 16000, row.normalize);
        EXPECT_EQ(samplesOf(bytes), row.expected);
        EXPECT_EQ(field32(bytes, 40), 2 * row.input.size());
        EXPECT_EQ(field32(bytes, 4), 36 + 2 * row.input.size());
        EXPECT_EQ(field32(bytes, 24), 16000u);
    }
    // 3e9 still fits 32 bits, but two bytes per sample make 6e9 bytes per second, which does not.
    EXPECT_THROW(AudioWAV::pcm16Data({}, 3e9, false), std::length_error);
}

}  // namespace
}  // namespace velomir
