#include "Velomir/Audio/AudioSampleSource.hpp"

#include "Platform/AVFoundation/testdata/AudioFixtures.hpp"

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

}  // namespace
}  // namespace velomir
