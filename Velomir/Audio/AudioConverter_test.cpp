/*
 * Checks the converter from outside: generated files, PCM buffers and sample buffers go in, and
 * the length, pitch, level or exact values of the samples are compared. Tones are used where a
 * resampler may alter single values, and ramps where the result can be computed exactly. Failure
 * tests tell the file's own foundation::Error from AudioConverterError. The tests of debug lines
 * swap the process's log sink for one in memory and put the former one back at the end.
 */
#include "Velomir/Audio/AudioConverter.hpp"

#include "Platform/AVFoundation/AVAudioFile.hpp"
#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "Platform/AVFoundation/CMSampleBuffer.hpp"
#include "Platform/AVFoundation/testdata/AudioFixtures.hpp"
#include "Platform/Foundation/SystemLog.hpp"
#include "Velomir/Audio/AudioConverterError.hpp"
#include "tools/fuzz/Fuzz.hpp"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>

namespace velomir {
namespace {

using avfoundation::AVAudioCommonFormat;
using avfoundation::AVAudioFormat;
using avfoundation::AVAudioPCMBuffer;
using audiofixtures::TemporaryFolder;

// A buffer of `format` whose channel c holds `channelValues(c, i)`.
template <typename Value>
std::unique_ptr<AVAudioPCMBuffer> bufferOf(const AVAudioFormat& format, uint32_t frames, Value channelValues) {
    // Samples are stored one channel at a time through the buffer's own setter, so the same helper
    // fills interleaved and separate channel layouts.
    auto buffer = AVAudioPCMBuffer::make(format, frames);
    buffer->setFrameLength(frames);
    std::vector<float> samples(frames);
    for (uint32_t c = 0; c < format.channelCount(); ++c) {
        for (uint32_t i = 0; i < frames; ++i) samples[i] = channelValues(c, i);
        buffer->storeChannelFromFloat(c, 0, frames, samples.data());
    }
    return buffer;
}

// Peaks at 0.5, which leaves headroom below full scale. At 1000 Hz and 48000 Hz a cycle takes 48
// samples, so sample 12 is the first peak.
float tone(double frequency, double rate, uint32_t i) { return 0.5f * float(std::sin(2 * M_PI * frequency * i / rate)); }

TEST(AudioConverterTest, FilesOfEveryKindBecome16kHzMonoOfTheRightLengthAndPitch) {
    TemporaryFolder folder;
    struct Row {
        const char* name;
        double seconds;
        std::function<void(const std::filesystem::path&)> make;
    };
    const Row rows[] = {
        // The second channel is silent.
        {"stereo.wav", 1.5, [](auto& p) { audiofixtures::writeToneWAV(p, 44100, {1000, 0}, 1.5); }},
        {"tone.mp3", 1.5, [](auto& p) { audiofixtures::makeToneWithFfmpeg(p, 48000, 1.5, false); }},
        {"tone.m4a", 1.5, [](auto& p) { audiofixtures::makeToneWithFfmpeg(p, 48000, 1.5, false); }},
        {"clip.mp4", 1.5, [](auto& p) { audiofixtures::makeToneWithFfmpeg(p, 48000, 1.5, true); }},
    };
    // Default target, so 1.5 seconds must come out as 24000 samples, give or take one. No row is
    // at 16 kHz already, so each of them is resampled.
    AudioConverter converter;
    for (const auto& row : rows) {
        auto path = folder / row.name;
        row.make(path);
        auto samples = converter.resampleAudioFile(path);
        EXPECT_NEAR(double(samples.size()), row.seconds * 16000, 1.0) << row.name;
        // A wrong rate would shift the pitch even if the length happened to fit, so both are
        // checked.
        EXPECT_NEAR(audiofixtures::dominantFrequency(samples, 16000), 1000, 2) << row.name;
    }
}

TEST(AudioConverterTest, BrokenOrMissingFilesFailWithTheFileError) {
    TemporaryFolder folder;
    std::ofstream(folder / "notes.wav") << "RIFF? not really. Just text.";
    // Opening the stream and dropping it at once leaves a file of zero bytes.
    std::ofstream(folder / "empty.wav");
    audiofixtures::writeToneWAV(folder / "cut.wav", 16000, {1000}, 3.0);
    // Keeps the 44-byte header and 40000 bytes of data. Three seconds at 16 kHz are 48000 samples,
    // so even at one byte each the data falls short of what was written.
    std::filesystem::resize_file(folder / "cut.wav", 44 + 40000);
    // Rates no recording has: 1 Hz would become sixteen thousand times its size at 16 kHz.
    const std::string samples(20000, '\x10');
    audiofixtures::writeBytes(folder / "slow.wav", audiofixtures::wavBytes({.sampleRate = 1}, samples));
    audiofixtures::writeBytes(folder / "fast.wav", audiofixtures::wavBytes({.sampleRate = 1900000000}, samples));
    struct Row {
        const char* name;
        long code;
    };
    const Row rows[] = {
        {"notes.wav", avfoundation::AudioFileErrorCode::unsupportedFileType},
        {"empty.wav", avfoundation::AudioFileErrorCode::unsupportedFileType},
        {"cut.wav", avfoundation::AudioFileErrorCode::invalidFile},
        {"missing.wav", ENOENT},
        {"slow.wav", avfoundation::AudioFileErrorCode::unsupportedDataFormat},
        {"fast.wav", avfoundation::AudioFileErrorCode::unsupportedDataFormat},
    };
    AudioConverter converter;
    for (const auto& row : rows) {
        try {
            auto samples = converter.resampleAudioFile(folder / row.name);
            // Returning samples at all is the failure here, above all for cut.wav, where a
            // plausible but shortened recording could pass unnoticed.
            ADD_FAILURE() << row.name << " gave " << samples.size() << " samples";
        } catch (const foundation::Error& error) {
            // Only the file's error type is caught. An AudioConverterError would leave the loop
            // and fail the test.
            EXPECT_EQ(error.code(), row.code) << row.name << ": " << error.what();
        }
    }
}

// Tiny files whose headers state gigabytes: read under a data-size cap far below what the headers
// state, they end in the file's own error (a length stated exactly, and not there) or give the
// few samples there are (a size left open, as streaming recorders leave it).
TEST(AudioConverterTest, HeadersThatOverstateTheirDataAreReadWithinTheFileSize) {
    using audiofixtures::WAVLayout;
    struct Row {
        const char* name;
        WAVLayout layout;
        uint32_t frames;
        // In the last row, 12 frames at 96 kHz shrink by a factor of 6 to 2 samples at 16 kHz.
        size_t samples;  // or 0: damaged
    };
    const Row rows[] = {
        {"68 bytes at 96 kHz", {.sampleRate = 96000, .statedDataSize = 0x7FFFFFF0}, 12, 0},
        {"64 channels at 768 kHz",
         {.channels = 64, .sampleRate = 768000, .extensible = true, .statedDataSize = 0xFFFFFF80}, 2, 0},
        {"24-bit stereo at 192 kHz",
         {.channels = 2, .sampleRate = 192000, .bitsPerSample = 24, .extensible = true, .channelMask = 3,
          .listChunk = true, .statedDataSize = 0xFFFFFFF0},
         24, 0},
        {"a size left open at 96 kHz", {.sampleRate = 96000, .statedDataSize = 0xFFFFFFFF}, 12, 2},
    };
    TemporaryFolder folder;
    for (const auto& row : rows) {
        const auto path = folder / "lying.wav";
        audiofixtures::writeBytes(path, audiofixtures::wavBytes(row.layout, std::string(row.frames * row.layout.blockAlign(), '\x01')));
        // Set up after the file is written, so the cap is there for the reading.
        const fuzz::DataSizeLimit limit(256);
        try {
            const auto samples = AudioConverter().resampleAudioFile(path);
            EXPECT_EQ(samples.size(), row.samples) << row.name;
            // A damaged row that came back empty would satisfy the size check above, since its
            // expected count is 0. This line catches that case.
            EXPECT_NE(row.samples, 0u) << row.name << ": the missing data was not reported";
        } catch (const foundation::Error& error) {
            EXPECT_EQ(row.samples, 0u) << row.name << ": " << error.what();
            EXPECT_EQ(error.code(), avfoundation::AudioFileErrorCode::invalidFile) << row.name << ": " << error.what();
        } catch (const std::exception& error) {
            // Handlers are tried in order, so this broad one stands last. It names the row for
            // failures such as an exhausted allocation and lets the remaining rows run.
            ADD_FAILURE() << row.name << ": " << error.what();
        }
    }
}

TEST(AudioConverterTest, AFileWithoutFramesGivesNoSamples) {
    TemporaryFolder folder;
    // Closed without a single write, so the file has a format but no frames. The read loop never
    // runs, and the differing rate of 44100 Hz does not matter.
    avfoundation::WAVFileWriter(folder / "silent.wav", 44100, 2).close();
    EXPECT_TRUE(AudioConverter().resampleAudioFile(folder / "silent.wav").empty());
}

TEST(AudioConverterTest, BuffersInTheTargetFormatAreCopiedOthersConverted) {
    AudioConverter converter;
    auto ramp = [](uint32_t, uint32_t i) { return float(i) / 1000.0f; };
    auto target = bufferOf(*AVAudioFormat::standard(16000, 1), 1000, ramp);
    auto copied = converter.resampleBuffer(*target);
    ASSERT_EQ(copied.size(), 1000u);
    // 1000 floats of 4 bytes each, compared bit for bit: a copy may not change even the last
    // digit.
    EXPECT_EQ(std::memcmp(copied.data(), target->floatChannelData()[0], 4000), 0);

    // The same samples interleaved: converted (same rate, so the values survive) rather than copied.
    auto interleaved = bufferOf(*AVAudioFormat::make(AVAudioCommonFormat::pcmFormatFloat32, 16000, 1, true), 1000, ramp);
    // Compared exactly, without a tolerance, because neither mixing nor a rate change is involved.
    EXPECT_EQ(converter.resampleBuffer(*interleaved), copied);
}

double rootMeanSquare(const std::vector<float>& samples) {
    double sum = 0;
    for (const float sample : samples) sum += double(sample) * sample;
    // Empty input gives 0 instead of a division by zero. The size checks beside it keep an empty
    // result from passing as silence.
    return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
}

// A voice on the second channel only, and the two channels of one tone in opposite phase: every
// road into the converter averages the channels, so the first is heard at half its level and the
// second cancels out.
TEST(AudioConverterTest, EveryChannelIsMixedIntoTheMonoSamples) {
    TemporaryFolder folder;
    AudioConverter converter;
    const auto sampleBufferOf = [](double rate, const std::vector<float>& interleaved) {
        avfoundation::CMSampleBuffer sampleBuffer;
        const auto format = *AVAudioFormat::make(AVAudioCommonFormat::pcmFormatInt16, rate, 2, true);
        sampleBuffer.formatDescription = avfoundation::CMAudioFormatDescription{format.streamDescription()};
        // Two interleaved values make one frame, so 32000 values are 16000 samples in the sample
        // buffer's count.
        sampleBuffer.numSamples = int64_t(interleaved.size() / 2);
        std::vector<int16_t> pcm(interleaved.size());
        // Scaled by 32767 and rounded: a peak of 0.5 becomes 16383.5 and is stored as 16384.
        for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(std::lround(interleaved[i] * 32767));
        sampleBuffer.dataBuffer.resize(pcm.size() * 2);
        std::memcpy(sampleBuffer.dataBuffer.data(), pcm.data(), sampleBuffer.dataBuffer.size());
        return sampleBuffer;
    };
    // Each road takes one second of stereo, as many frames as the rate, so every result should
    // have 16000 samples whatever the input rate.
    struct Road {
        const char* name;
        std::function<std::vector<float>(double rate, const std::function<float(uint32_t, uint32_t)>& values)> convert;
    };
    const Road roads[] = {
        {"buffer",
         [&](double rate, const auto& values) {
             return converter.resampleBuffer(*bufferOf(*AVAudioFormat::standard(rate, 2), uint32_t(rate), values));
         }},
        {"interleaved 16-bit sample buffer",
         [&](double rate, const auto& values) {
             std::vector<float> interleaved(size_t(rate) * 2);
             for (uint32_t i = 0; i < uint32_t(rate); ++i)
                 for (uint32_t c = 0; c < 2; ++c) interleaved[2 * i + c] = values(c, i);
             return converter.resampleSampleBuffer(sampleBufferOf(rate, interleaved));
         }},
        {"16-bit WAV file",
         [&](double rate, const auto& values) {
             const auto path = folder / "stereo.wav";
             avfoundation::WAVFileWriter writer(path, rate, 2);
             std::vector<float> interleaved(size_t(rate) * 2);
             for (uint32_t i = 0; i < uint32_t(rate); ++i)
                 for (uint32_t c = 0; c < 2; ++c) interleaved[2 * i + c] = values(c, i);
             writer.write(interleaved);
             // Closed before the converter opens the same path, since the writer would otherwise
             // still be alive during the read.
             writer.close();
             return converter.resampleAudioFile(path);
         }},
    };
    for (const auto& road : roads) {
        // 16000 Hz tests the mix alone, as the target has the same rate; 48000 Hz adds resampling
        // to it.
        for (const double rate : {16000.0, 48000.0}) {
            const auto secondOnly = road.convert(rate, [&](uint32_t c, uint32_t i) { return c == 1 ? tone(1000, rate, i) : 0.0f; });
            EXPECT_NEAR(double(secondOnly.size()), 16000, 1) << road.name << " " << rate;
            EXPECT_NEAR(audiofixtures::dominantFrequency(secondOnly, 16000), 1000, 2) << road.name << " " << rate;
            // A tone of amplitude 0.5 has a level of 0.354; averaged with silence, half of it.
            EXPECT_NEAR(rootMeanSquare(secondOnly), 0.177, 0.01) << road.name << " " << rate;
            const auto opposite = road.convert(rate, [&](uint32_t c, uint32_t i) {
                return c == 0 ? tone(1000, rate, i) : -tone(1000, rate, i);
            });
            // Taking only the first channel would give a level of 0.354 here. The small allowance
            // leaves room for rounding.
            EXPECT_LT(rootMeanSquare(opposite), 0.001) << road.name << " " << rate;
        }
    }
}

TEST(AudioConverterTest, SixChannelsAreAveragedAndInterpolated) {
    auto memory = std::make_shared<foundation::MemorySystemLog>();
    auto previous = foundation::SystemLog::setSink(memory);
    // Debug is on, so the manual resampling road reports itself to the sink set above.
    AudioConverter converter(std::nullopt, true);
    // Channel c holds c + i / 4800, so the average is 2.5 + i / 4800.
    auto values = [](uint32_t c, uint32_t i) { return float(c) + float(i) / 4800.0f; };
    auto surround = bufferOf(*AVAudioFormat::standard(48000, 6), 4800, values);
    auto samples = converter.resampleBuffer(*surround);
    // 4800 frames at a step of 3 give 1600 samples.
    ASSERT_EQ(samples.size(), 1600u);
    // Output i falls exactly on source frame 3 * i, so the expected value needs no blending:
    // sample 800 sits on frame 2400 and is 2.5 + 0.5 = 3.0. Sample 1599 checks the end, on frame
    // 4797.
    for (size_t i : {size_t(0), size_t(1), size_t(800), size_t(1599)})
        EXPECT_NEAR(samples[i], 2.5f + float(3 * i) / 4800.0f, 1e-5) << i;
    ASSERT_EQ(memory->entries().size(), 1u);
    EXPECT_EQ(memory->entries()[0].message, "Manual resampling: 6 channels \u2192 mono, 48000.0Hz \u2192 16000.0Hz");

    // Already at the target rate, so the mix is returned before any interpolation, with all 100
    // frames.
    auto atTarget = bufferOf(*AVAudioFormat::standard(16000, 6), 100, values);
    auto averaged = converter.resampleBuffer(*atTarget);
    ASSERT_EQ(averaged.size(), 100u);
    EXPECT_NEAR(averaged[10], 2.5f + 10.0f / 4800.0f, 1e-6);
    EXPECT_EQ(memory->entries().size(), 1u);  // no line for a mix-down without resampling
    foundation::SystemLog::setSink(previous);
}

TEST(AudioConverterTest, ConversionWritesItsDebugLineOnlyWhenAsked) {
    auto memory = std::make_shared<foundation::MemorySystemLog>();
    auto previous = foundation::SystemLog::setSink(memory);
    std::vector<float> samples(4800, 0.25f);
    // The result is dropped: this call shows only that a converter without debug stays silent
    // through a real conversion.
    AudioConverter(std::nullopt, false).resample(samples, 48000);
    EXPECT_TRUE(memory->entries().empty());
    auto result = AudioConverter(std::nullopt, true).resample(samples, 48000);
    ASSERT_EQ(memory->entries().size(), 1u);
    // The exact count depends on the resampler, so the size is taken from the result. The ratio
    // may be anything that begins with 0.33, which allows 1584 to 1631 samples out of 4800.
    EXPECT_TRUE(std::regex_match(memory->entries()[0].message,
                                 std::regex("Audio conversion: 4800 samples \u2192 " + std::to_string(result.size()) +
                                            " samples, ratio: 0\\.33[0-9]*")))
        << memory->entries()[0].message;
    foundation::SystemLog::setSink(previous);
}

TEST(AudioConverterTest, ResampleLeavesEmptyAndSameRateInputAlone) {
    AudioConverter converter;
    std::vector<float> samples = {0.1f, -0.2f, 0.3f};
    EXPECT_TRUE(converter.resample(std::vector<float>{}, 44100).empty());
    // Exact equality, because input at the target rate is returned as it came and never enters the
    // converter.
    EXPECT_EQ(converter.resample(samples, 16000), samples);
    // The explicit destination wins over the converter's own 16 kHz: one second at 22050 Hz
    // becomes one second at 8000 Hz.
    EXPECT_NEAR(double(converter.resample(std::vector<float>(22050, 0.0f), 22050, 8000).size()), 8000, 1);
    // The rate is checked at construction, so a converter with an unusable target never exists.
    EXPECT_THROW(AudioConverter(0.0), AudioConverterError);
}

TEST(AudioConverterTest, SampleBuffersConvertAndReportAMissingFormat) {
    AudioConverter converter;
    avfoundation::CMSampleBuffer sampleBuffer;
    // A count without a format description: the missing format must be reported first, whatever
    // the count says.
    sampleBuffer.numSamples = 32000;
    EXPECT_THROW(
        {
            try {
                converter.resampleSampleBuffer(sampleBuffer);
            } catch (const AudioConverterError& error) {
                EXPECT_STREQ(error.what(), "Sample buffer is missing a valid audio format description.");
                // Thrown on after the text is checked, so that EXPECT_THROW can check the type. If
                // nothing were thrown, the outer macro would fail.
                throw;
            }
        },
        AudioConverterError);

    // 32 kHz interleaved 16-bit stereo, a 1 kHz tone on the first channel, the second silent.
    auto format = *AVAudioFormat::make(AVAudioCommonFormat::pcmFormatInt16, 32000, 2, true);
    sampleBuffer.formatDescription = avfoundation::CMAudioFormatDescription{format.streamDescription()};
    // 32000 frames of two channels. The vector starts at zero and the loop fills only the even
    // places, which leaves the second channel silent.
    std::vector<int16_t> pcm(64000);
    for (uint32_t i = 0; i < 32000; ++i) pcm[2 * i] = int16_t(std::lround(tone(1000, 32000, i) * 32767));
    sampleBuffer.dataBuffer.resize(pcm.size() * 2);
    std::memcpy(sampleBuffer.dataBuffer.data(), pcm.data(), sampleBuffer.dataBuffer.size());
    auto samples = converter.resampleSampleBuffer(sampleBuffer);
    // One second at 32 kHz is halved to 16000 samples.
    EXPECT_NEAR(double(samples.size()), 16000, 1);
    EXPECT_NEAR(audiofixtures::dominantFrequency(samples, 16000), 1000, 2);

    // The count still says 32000 frames, which need 128000 bytes.
    sampleBuffer.dataBuffer.resize(100);  // fewer bytes than the samples it claims
    try {
        // Called directly, so the failure must come from the copy itself and not from a later
        // conversion.
        converter.makePCMBuffer(sampleBuffer);
        ADD_FAILURE() << "a short sample buffer was copied";
    } catch (const AudioConverterError& error) {
        EXPECT_EQ(error.kind(), AudioConverterError::Case::sampleBufferCopyFailed);
        // The right side is a std::string, so EXPECT_EQ compares the characters and not the
        // pointers.
        EXPECT_EQ(error.what(), "Failed to copy samples from CMSampleBuffer (status: " +
                                    std::to_string(avfoundation::kCMSampleBufferError_ArrayTooSmall) + ")");
    }
}

TEST(AudioConverterTest, ErrorDescriptions) {
    EXPECT_STREQ(AudioConverterError::conversionFailed(std::nullopt).what(), "Audio conversion failed: Unknown error");
    // Only the platform error's description reaches the text; its domain "D" and code 1 stay out
    // of it and are read through error().
    EXPECT_STREQ(AudioConverterError::conversionFailed(foundation::Error("D", 1, "it broke")).what(),
                 "Audio conversion failed: it broke");
    EXPECT_STREQ(AudioConverterError::failedToCreateConverter().what(), "Failed to create audio converter");
    EXPECT_STREQ(AudioConverterError::failedToCreateBuffer().what(), "Failed to create conversion buffer");
    EXPECT_STREQ(AudioConverterError::failedToCreateSourceFormat().what(),
                 "Failed to create a source audio format description for CMSampleBuffer.");
}

}  // namespace
}  // namespace velomir
