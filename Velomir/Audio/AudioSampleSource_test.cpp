#include "Velomir/Audio/AudioSampleSource.hpp"

#include "Platform/AVFoundation/testdata/AudioFixtures.hpp"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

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

// The resident bytes of this process's mapping that holds `address`, from /proc/self/smaps.
size_t residentBytesOfMappingAt(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    bool holds = false;
    for (std::string line; std::getline(smaps, line);) {
        const auto dash = line.find('-'), space = line.find(' ');
        if (dash != std::string::npos && space != std::string::npos && dash < space) {  // a mapping's range
            const auto begin = std::stoull(line.substr(0, dash), nullptr, 16), end = std::stoull(line.substr(dash + 1, space), nullptr, 16);
            holds = begin <= at && at < end;
        } else if (holds && line.starts_with("Rss:")) {
            return size_t(std::stoull(line.substr(4))) * 1024;
        }
    }
    return 0;
}

// A recording read as the chunked road reads it, windows that overlap their predecessors, leaves
// none of its file resident: where the file cache holds it in large folios, the read of a window
// maps a whole folio again, the pages before the window that the previous one handed back too.
TEST(AudioSampleSourceTest, DiskSourceReadInOverlappingWindowsLeavesNothingResident) {
    constexpr size_t kSamples = size_t(16) << 18;  // 16 MiB of floats, written a MiB at a time
    audiofixtures::TemporaryFolder folder;
    auto path = folder / "samples.raw";
    {
        std::ofstream out(path, std::ios::binary);
        std::vector<float> block(size_t(1) << 18);
        for (size_t written = 0; written < kSamples; written += block.size()) {
            for (size_t k = 0; k < block.size(); ++k) block[k] = float((written + k) % 4096);
            out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size() * sizeof(float)));
        }
    }
    DiskBackedAudioSampleSource onDisk(foundation::MappedData::map(path), path);
    constexpr int64_t kWindow = 240000, kStep = 208000;  // 15 s windows every 13 s at 16 kHz
    std::vector<float> window(kWindow);
    size_t mostResident = 0;
    for (int64_t offset = 0; offset < int64_t(kSamples); offset += kStep) {
        onDisk.copySamples(window.data(), offset, kWindow);
        ASSERT_EQ(window[0], float(size_t(offset) % 4096)) << offset;
        mostResident = std::max(mostResident, residentBytesOfMappingAt(onDisk.mappedData().bytes()));
    }
    // What a window maps past its end stays until the next one: one folio at most, 2 MiB.
    EXPECT_LE(mostResident, size_t(2) << 20);
    EXPECT_EQ(residentBytesOfMappingAt(onDisk.mappedData().bytes()), 0u);
}

}  // namespace
}  // namespace velomir
