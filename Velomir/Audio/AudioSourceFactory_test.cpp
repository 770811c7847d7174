#include "Velomir/Audio/AudioSourceFactory.hpp"

#include "Platform/AVFoundation/testdata/AudioFixtures.hpp"
#include "Velomir/Audio/AudioConverter.hpp"
#include "Velomir/Audio/AudioSource.hpp"
#include "Velomir/Foundation/SystemInfo.hpp"

#include <atomic>
#include <charconv>
#include <fstream>
#include <gtest/gtest.h>
#include <malloc.h>
#include <optional>
#include <regex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__has_include) && __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#endif

namespace velomir {
namespace {

using audiofixtures::TemporaryFolder;

// Points the temporary folder at a private one for the test's length.
class AudioSourceFactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("TMPDIR");
        previous = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("TMPDIR", temporary.path().c_str(), 1);
    }
    void TearDown() override {
        if (previous) ::setenv("TMPDIR", previous->c_str(), 1);
        else ::unsetenv("TMPDIR");
    }
    std::string failureOf(const std::filesystem::path& path) {
        try {
            AudioSourceFactory().makeDiskBackedSource(path, 16000);
        } catch (const AudioSourceError& error) {
            return error.what();
        }
        return "no failure";
    }
    TemporaryFolder temporary;
    TemporaryFolder inputs;
    std::optional<std::string> previous;
};

TEST_F(AudioSourceFactoryTest, ConvertsToAPrivateSampleFileAndMatchesTheInMemoryConversion) {
    auto path = inputs / "stereo.wav";
    // The voice is on the second channel only: the channels are averaged, not the first kept.
    audiofixtures::writeToneWAV(path, 44100, {0, 1000}, 2.0);
    auto [source, seconds] = AudioSourceFactory().makeDiskBackedSource(path, 16000);
    EXPECT_GE(seconds, 0.0);
    EXPECT_NEAR(double(source.sampleCount()), 32000, 1);
    EXPECT_EQ(source.floatStride(), 4);
    EXPECT_EQ(source.fileURL().parent_path(), temporary.path());
    EXPECT_TRUE(std::regex_match(source.fileURL().filename().string(),
                                 std::regex("velomir-streaming-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.raw")));
    struct stat info {};
    ASSERT_EQ(::stat(source.fileURL().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, source.sampleCount() * 4);

    std::vector<float> samples(size_t(source.sampleCount()));
    source.copySamples(samples.data(), 0, source.sampleCount());
    EXPECT_NEAR(audiofixtures::dominantFrequency(samples, 16000), 1000, 2);
    double energy = 0;
    for (const float sample : samples) energy += double(sample) * sample;
    EXPECT_NEAR(std::sqrt(energy / double(samples.size())), 0.177, 0.01);  // half of a 0.5 tone's level

    source.cleanup();
    source.cleanup();  // already gone: no failure
    EXPECT_EQ(temporary.entryCount(), 0u);
}

TEST_F(AudioSourceFactoryTest, AFileWithoutFramesGivesAnEmptySource) {
    avfoundation::WAVFileWriter(inputs / "silent.wav", 16000, 1).close();
    auto [source, seconds] = AudioSourceFactory().makeDiskBackedSource(inputs / "silent.wav", 16000);
    EXPECT_EQ(source.sampleCount(), 0);
    source.cleanup();
}

TEST_F(AudioSourceFactoryTest, FailuresLeaveNoTemporaryFileBehind) {
    std::ofstream(inputs / "notes.wav") << "not audio";
    std::ofstream(inputs / "empty.wav");
    audiofixtures::writeToneWAV(inputs / "cut.wav", 44100, {1000}, 3.0);
    std::filesystem::resize_file(inputs / "cut.wav", 44 + 100000);  // reading fails after about a second
    audiofixtures::writeBytes(inputs / "slow.wav", audiofixtures::wavBytes({.sampleRate = 1}, std::string(20000, '\x10')));
    struct Row {
        const char* name;
        const char* messageStart;
    };
    const Row rows[] = {
        {"notes.wav", "Processing failed: Streaming audio source creation failed: The audio file"},
        {"empty.wav", "Processing failed: Streaming audio source creation failed: The audio file"},
        {"missing.wav", "Processing failed: Streaming audio source creation failed: "},
        {"cut.wav", "Processing failed: Failed while reading audio: The audio file \u201Ccut.wav\u201D is damaged"},
        {"slow.wav", "Processing failed: Streaming audio source creation failed: The audio file \u201Cslow.wav\u201D "
                     "has a sample rate of 1 Hz; only 1000 to 768000 Hz can be read."},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(failureOf(inputs / row.name).rfind(row.messageStart, 0), 0u) << failureOf(inputs / row.name);
        EXPECT_EQ(temporary.entryCount(), 0u) << row.name;
    }
}

// Ten minutes of 44.1 kHz stereo decode to 212 MB of float: the conversion, run in a child
// process, must add far less than that to what the child holds. A plain child hands its freed
// heap back to the system and starts its peak afresh from what it holds now (writing 5 to
// /proc/self/clear_refs), so that neither the memory earlier tests of this process used nor
// freed memory the conversion could reuse unseen hides a rise; where the peak cannot be reset,
// the peak at the fork counts as growth: a failure, never a fault let through. Under
// AddressSanitizer, whose shadow memory and quarantine of freed blocks make a process's peak say
// nothing about what the converter keeps, the child counts instead every block allocated and
// freed from the conversion's start (the sanitizer's allocation hooks) and reports the highest
// sum reached. (GCC names AddressSanitizer with __SANITIZE_ADDRESS__, clang with __has_feature.)
#if defined(__SANITIZE_ADDRESS__)
#define AUDIO_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define AUDIO_TEST_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(AUDIO_TEST_ADDRESS_SANITIZER)
std::atomic<std::int64_t> heapHeldSinceStart{0};
std::atomic<std::int64_t> heapPeakSinceStart{0};
void countAllocatedBlock(const volatile void*, size_t size) {
    const auto held = heapHeldSinceStart.fetch_add(std::int64_t(size)) + std::int64_t(size);
    auto peak = heapPeakSinceStart.load();
    while (held > peak && !heapPeakSinceStart.compare_exchange_weak(peak, held)) {
    }
}
void countFreedBlock(const volatile void* block) {
    heapHeldSinceStart.fetch_sub(std::int64_t(__sanitizer_get_allocated_size(block)));
}
#endif

// The growth of what this process holds while `convert` runs, in bytes (nullopt where it cannot
// be measured).
template <typename Convert>
std::optional<std::uint64_t> heldGrowthDuring(Convert convert) {
#if defined(AUDIO_TEST_ADDRESS_SANITIZER)
    __sanitizer_install_malloc_and_free_hooks(countAllocatedBlock, countFreedBlock);
    convert();
    return std::uint64_t(heapPeakSinceStart.load());
#else
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const auto before = SystemInfo::residentMemoryBytes();
    convert();
    const auto peak = SystemInfo::peakResidentMemoryBytes();
    if (!before || !peak) return std::nullopt;
    return *peak > *before ? *peak - *before : 0;
#endif
}

TEST_F(AudioSourceFactoryTest, ALongFileConvertsInBoundedMemory) {
    auto path = inputs / "long.wav";
    audiofixtures::writeToneWAV(path, 44100, {1000, 300}, 600.0);
    const double decodedBytes = 600.0 * 44100 * 2 * 4;
    // FFmpeg's libraries are loaded when the first file is read: here, before the child starts,
    // so that its growth counts what the conversion keeps and not the libraries' own pages.
    audiofixtures::writeToneWAV(inputs / "short.wav", 44100, {1000, 300}, 1.0);
    AudioSourceFactory().makeDiskBackedSource(inputs / "short.wav", 16000).first.cleanup();
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        int status = 3;
        try {
            std::int64_t samples = 0;
            const auto growthBytes = heldGrowthDuring([&] {
                auto [source, seconds] = AudioSourceFactory().makeDiskBackedSource(path, 16000);
                samples = source.sampleCount();
                source.cleanup();
            });
            status = std::llabs(samples - 600 * 16000) <= 1 ? 0 : 2;
            if (!growthBytes) status = 4;
            char growth[24];
            const auto end = std::to_chars(growth, growth + sizeof growth, growthBytes.value_or(0)).ptr;
            if (::write(report[1], growth, size_t(end - growth)) != end - growth) status = 5;
        } catch (...) {
        }
        ::_exit(status);
    }
    ::close(report[1]);
    std::string growthText;
    char buffer[32];
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;) growthText.append(buffer, size_t(got));
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    std::uint64_t growthBytes = 0;
    ASSERT_EQ(std::from_chars(growthText.data(), growthText.data() + growthText.size(), growthBytes).ec, std::errc())
        << "child reported \"" << growthText << "\"";
    EXPECT_LT(double(growthBytes), decodedBytes / 8) << "the conversion's peak grew by " << growthBytes / 1024 << " KiB";
    EXPECT_EQ(temporary.entryCount(), 0u);
}

}  // namespace
}  // namespace velomir
