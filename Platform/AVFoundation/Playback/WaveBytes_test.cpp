#include "Platform/AVFoundation/Playback/WaveBytes.hpp"

#include <gtest/gtest.h>

#include <string>

namespace avfoundation {
namespace {

void put(std::vector<uint8_t>& bytes, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(uint8_t(value >> (8 * i)));
}
void tag(std::vector<uint8_t>& bytes, const std::string& four) { bytes.insert(bytes.end(), four.begin(), four.end()); }

// A WAVE file as other tools write them: a LIST chunk of odd size before the data.
std::vector<uint8_t> wave(uint16_t format, uint16_t channels, uint16_t bits, const std::vector<int16_t>& samples) {
    std::vector<uint8_t> bytes;
    tag(bytes, "RIFF");
    put(bytes, 0, 4);  // left open, as streaming writers do
    tag(bytes, "WAVE");
    tag(bytes, "LIST");
    put(bytes, 3, 4);
    bytes.insert(bytes.end(), {'a', 'b', 'c', 0});  // padded to an even size
    tag(bytes, "fmt ");
    put(bytes, 18, 4);
    put(bytes, format, 2);
    put(bytes, channels, 2);
    put(bytes, 22050, 4);
    put(bytes, 22050u * channels * 2, 4);
    put(bytes, channels * 2u, 2);
    put(bytes, bits, 2);
    put(bytes, 0, 2);  // the extension size of an 18-byte format
    tag(bytes, "data");
    put(bytes, uint32_t(samples.size() * 2), 4);
    for (int16_t sample : samples) put(bytes, uint16_t(sample), 2);
    return bytes;
}

TEST(WaveBytes, ReadsSixteenBitFilesAsOtherToolsWriteThem) {
    auto sound = decodeWaveBytes(wave(1, 2, 16, {16384, -32768, 0, 32767, 5}));
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->sampleRate, 22050);
    EXPECT_EQ(sound->channels, 2);
    EXPECT_EQ(sound->samples, (std::vector<float>{0.5f, -1.0f, 0.0f, 32767 / 32768.0f}));  // whole frames only

    auto cut = wave(1, 1, 16, {1000, 2000, 3000});
    cut.resize(cut.size() - 3);  // the data chunk stops short
    ASSERT_TRUE(decodeWaveBytes(cut));
    EXPECT_EQ(decodeWaveBytes(cut)->samples.size(), 1u);
}

TEST(WaveBytes, RefusesWhatItCannotPlay) {
    EXPECT_FALSE(decodeWaveBytes(wave(3, 1, 32, {0, 0})));  // float samples
    EXPECT_FALSE(decodeWaveBytes(wave(1, 1, 8, {0, 0})));
    EXPECT_FALSE(decodeWaveBytes(wave(1, 0, 16, {0, 0})));
    EXPECT_FALSE(decodeWaveBytes(std::vector<uint8_t>{'R', 'I', 'F', 'F'}));
    auto noData = wave(1, 1, 16, {});
    noData.resize(noData.size() - 8);
    EXPECT_FALSE(decodeWaveBytes(noData));
}

}  // namespace
}  // namespace avfoundation
