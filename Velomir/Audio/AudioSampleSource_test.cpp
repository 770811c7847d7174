#include "Velomir/Audio/AudioSampleSource.hpp"

#include "Platform/AVFoundation/testdata/AudioFixtures.hpp"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>

namespace velomir {
namespace {

TEST(AudioSampleSourceTest, BothSourcesCopyTheSameWindows) {
    std::vector<float> samples = {1, 2, 3, 4, 5};
    audiofixtures::TemporaryFolder folder;
    auto path = folder / "samples.raw";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(samples.data()), 20);
    ArrayAudioSampleSource inMemory(samples);
    DiskBackedAudioSampleSource onDisk(foundation::MappedData::map(path), path);

    struct Row {
        int64_t offset, count;
        std::vector<float> expected;  // the destination afterwards, from all -1
    };
    const Row rows[] = {
        {0, 5, {1, 2, 3, 4, 5, -1}},
        {-5, 2, {1, 2, -1, -1, -1, -1}},
        {3, 10, {4, 5, -1, -1, -1, -1}},
        {5, 3, {-1, -1, -1, -1, -1, -1}},
        {1, 0, {-1, -1, -1, -1, -1, -1}},
        {1, -4, {-1, -1, -1, -1, -1, -1}},
    };
    for (const AudioSampleSource* source : {static_cast<const AudioSampleSource*>(&inMemory),
                                            static_cast<const AudioSampleSource*>(&onDisk)}) {
        EXPECT_EQ(source->sampleCount(), 5);
        for (const auto& row : rows) {
            std::vector<float> destination(6, -1);
            source->copySamples(destination.data(), row.offset, row.count);
            EXPECT_EQ(destination, row.expected) << row.offset << "," << row.count;
        }
    }
    ArrayAudioSampleSource empty({});
    float untouched = -1;
    empty.copySamples(&untouched, 0, 1);
    EXPECT_EQ(untouched, -1);
}

// The pages a copy has read are handed back to the system: reading them again, whole or from
// a window that starts or ends inside one, must still give the file's samples.
TEST(AudioSampleSourceTest, DiskSourceReadsAgainWhatItHasHandedBack) {
    std::vector<float> samples(5000);
    for (size_t k = 0; k < samples.size(); ++k) samples[k] = float(k) * 0.5f - 7;
    audiofixtures::TemporaryFolder folder;
    auto path = folder / "samples.raw";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * sizeof(float)));
    DiskBackedAudioSampleSource onDisk(foundation::MappedData::map(path), path);

    struct Window {
        int64_t offset, count;
    };
    const Window windows[] = {{0, 5000}, {0, 5000}, {-100, 2100}, {1023, 2050}, {1500, 1000}, {4000, 2000}, {0, 5000}};
    for (const auto& window : windows) {
        std::vector<float> copied(size_t(window.count), -1);
        onDisk.copySamples(copied.data(), window.offset, window.count);
        for (int64_t k = 0; k < window.count; ++k) {
            const int64_t at = std::max<int64_t>(window.offset, 0) + k;
            const float expected = at < int64_t(samples.size()) ? samples[size_t(at)] : -1;
            ASSERT_EQ(copied[size_t(k)], expected) << window.offset << "," << window.count << " at " << k;
        }
    }
}

}  // namespace
}  // namespace velomir
