#include "Platform/AVFoundation/AVAudioFile.hpp"

#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "Platform/AVFoundation/testdata/AudioFixtures.hpp"
#include "Platform/Foundation/Error.hpp"

#include <fstream>
#include <gtest/gtest.h>

namespace avfoundation {
namespace {

using audiofixtures::TemporaryFolder;

TEST(AVAudioFileTest, ReadsAStereoWAVInBlocksAsDeinterleavedFloat) {
    TemporaryFolder folder;
    auto path = folder / "stereo.wav";
    const size_t frames = 10000;
    auto written = audiofixtures::tones({440, 880}, 44100, frames);
    {
        WAVFileWriter writer(path, 44100, 2, WAVFileWriter::SampleFormat::float32);
        writer.write(written);
        writer.close();
    }
    AVAudioFile file(path);
    EXPECT_EQ(file.processingFormat(), *AVAudioFormat::standard(44100, 2));
    EXPECT_EQ(file.length(), int64_t(frames));
    EXPECT_EQ(file.framesTheFileCanHold(), int64_t(std::filesystem::file_size(path) / 8));
    auto buffer = AVAudioPCMBuffer::make(file.processingFormat(), 4096);
    size_t read = 0;
    for (;;) {
        file.read(*buffer, 4096);
        if (buffer->frameLength() == 0) break;
        for (uint32_t i = 0; i < buffer->frameLength(); ++i) {
            ASSERT_EQ(buffer->floatChannelData()[0][i], written[(read + i) * 2]);
            ASSERT_EQ(buffer->floatChannelData()[1][i], written[(read + i) * 2 + 1]);
        }
        read += buffer->frameLength();
        EXPECT_EQ(file.framePosition(), int64_t(read));
    }
    EXPECT_EQ(read, frames);
}

std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(AVAudioFileTest, TheWAVWriterStampsNoTimeInTheFile) {
    TemporaryFolder folder;
    for (const auto format : {WAVFileWriter::SampleFormat::float32, WAVFileWriter::SampleFormat::pcm16}) {
        WAVFileWriter writer(folder / "tone.wav", 16000, 1, format);
        writer.write(audiofixtures::tones({440}, 16000, 800));
        writer.close();
        // A PEAK chunk carries the second it was written in: the same samples would make another file.
        const std::string bytes = fileBytes(folder / "tone.wav");
        EXPECT_EQ(bytes.find("PEAK"), std::string::npos);
    }
}

TEST(AVAudioFileTest, OpensTheSoundTrackOfAVideoFile) {
    TemporaryFolder folder;
    auto path = folder / "clip.mp4";
    audiofixtures::makeToneWithFfmpeg(path, 48000, 1.0, true);
    AVAudioFile file(path);
    EXPECT_EQ(file.processingFormat().sampleRate(), 48000);
    EXPECT_EQ(file.processingFormat().channelCount(), 1u);
    EXPECT_NEAR(double(file.length()), 48000, 1100);
    EXPECT_EQ(file.framesTheFileCanHold(), std::nullopt);  // compressed: no bound from its size
}

TEST(AVAudioFileTest, RefusesWhatIsNotAReadableAudioFile) {
    TemporaryFolder folder;
    std::ofstream(folder / "notes.txt") << "Just some words, no sound at all.\n";
    std::ofstream(folder / "empty.wav");
    std::filesystem::create_directory(folder / "folder.wav");
    std::filesystem::create_symlink("/dev/null", folder / "device.wav");
    struct Row {
        const char* name;
        const char* domain;
        long code;
    };
    const Row rows[] = {
        {"missing.wav", foundation::kPOSIXErrorDomain, ENOENT},
        {"folder.wav", foundation::kPOSIXErrorDomain, EISDIR},
        {"device.wav", foundation::kPOSIXErrorDomain, EINVAL},
        {"empty.wav", kOSStatusErrorDomain, AudioFileErrorCode::unsupportedFileType},
        {"notes.txt", kOSStatusErrorDomain, AudioFileErrorCode::unsupportedFileType},
    };
    for (const auto& row : rows) {
        try {
            AVAudioFile file(folder / row.name);
            ADD_FAILURE() << row.name << " opened";
        } catch (const foundation::Error& error) {
            EXPECT_TRUE(error.is(row.domain, row.code)) << row.name << ": " << error.what();
            EXPECT_EQ(error.filePath(), folder / row.name);
        }
    }
    // A device is named as what it is, not as a folder.
    try {
        AVAudioFile file(folder / "device.wav");
    } catch (const foundation::Error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Not a regular file: " + (folder / "device.wav").string() + " is a character device");
    }
}

TEST(AVAudioFileTest, ATruncatedFileFailsOnceItsEndIsReached) {
    // Cut inside a sample and cut on a whole frame: both lose the second half of the recording.
    for (uintmax_t keptBytes : {44u + 32001u, 44u + 32000u}) {
        TemporaryFolder folder;
        auto path = folder / "cut.wav";
        audiofixtures::writeToneWAV(path, 16000, {1000}, 2.0);
        std::filesystem::resize_file(path, keptBytes);
        AVAudioFile file(path);
        EXPECT_EQ(file.length(), 32000);
        auto buffer = AVAudioPCMBuffer::make(file.processingFormat(), 8000);
        file.read(*buffer, 8000);
        EXPECT_EQ(buffer->frameLength(), 8000u);
        try {
            for (int i = 0; i < 4; ++i) file.read(*buffer, 8000);
            ADD_FAILURE() << "the missing half was not reported, " << keptBytes << " bytes kept";
        } catch (const foundation::Error& error) {
            EXPECT_EQ(error.code(), AudioFileErrorCode::invalidFile) << error.what();
        }
    }
}

// ffmpeg writing into a pipe leaves the sizes open, and the last packet FFmpeg reads of it comes
// up short: the end of such a file, not damage.
TEST(AVAudioFileTest, AWAVWhoseSizesWereLeftOpenReadsToItsEnd) {
    TemporaryFolder folder;
    const auto path = folder / "piped.wav";
    audiofixtures::makePipedWAVWithFfmpeg(path, 16000, 0.3);
    AVAudioFile file(path);
    EXPECT_EQ(file.length(), 4800);
    auto buffer = AVAudioPCMBuffer::make(file.processingFormat(), 4096);
    size_t read = 0;
    do {
        file.read(*buffer, 4096);
        read += buffer->frameLength();
    } while (buffer->frameLength() > 0);
    EXPECT_EQ(read, 4800u);
}

// Tiny files whose headers state gigabytes of samples (as a recorder that died before fixing its
// header leaves them, or as anyone may write them): the stated length stays, so the missing part
// is reported, but what the file can hold follows from its size.
TEST(AVAudioFileTest, AHeaderThatOverstatesItsDataIsBoundedByTheFileSize) {
    using audiofixtures::WAVLayout;
    struct Row {
        const char* name;
        WAVLayout layout;
        uint32_t frames;
    };
    const Row rows[] = {
        {"68 bytes at 96 kHz", {.sampleRate = 96000, .statedDataSize = 0x7FFFFFF0}, 12},
        {"64 channels at 768 kHz",
         {.channels = 64, .sampleRate = 768000, .extensible = true, .statedDataSize = 0xFFFFFF80}, 1},
        {"float stereo with fact",
         {.format = 3, .channels = 2, .sampleRate = 48000, .bitsPerSample = 32, .cbSize = true, .factChunk = true,
          .statedDataSize = 0x40000000},
         3},
    };
    for (const auto& row : rows) {
        TemporaryFolder folder;
        const auto path = folder / "lying.wav";
        audiofixtures::writeBytes(path, audiofixtures::wavBytes(row.layout, std::string(row.frames * row.layout.blockAlign(), '\x01')));
        AVAudioFile file(path);
        EXPECT_EQ(file.length(), int64_t(*row.layout.statedDataSize / row.layout.blockAlign())) << row.name;
        const uint64_t bytesPerFrame = row.layout.blockAlign();
        ASSERT_TRUE(file.framesTheFileCanHold()) << row.name;
        EXPECT_GE(*file.framesTheFileCanHold(), int64_t(row.frames)) << row.name;
        EXPECT_LE(uint64_t(*file.framesTheFileCanHold()), std::filesystem::file_size(path) / bytesPerFrame) << row.name;

        // FFmpeg marks the packet it could not fill as corrupt, so the error may come at once.
        auto buffer = AVAudioPCMBuffer::make(file.processingFormat(), 4096);
        try {
            for (int i = 0; i < 4; ++i) file.read(*buffer, 4096);
            ADD_FAILURE() << row.name << ": the missing data was not reported";
        } catch (const foundation::Error& error) {
            EXPECT_EQ(error.code(), AudioFileErrorCode::invalidFile) << row.name << ": " << error.what();
        }
    }
}

// Found by the wav fuzzer: a header with a block alignment of 0 and a data chunk with no byte
// in it. Reading it gives no samples, so the buffer is filled from an empty read; that copy of
// nothing must not hand memcpy a null source (a sanitizer build stops there).
TEST(AVAudioFileTest, AHeaderWithoutBlockAlignmentOrDataReadsNothing) {
    TemporaryFolder folder;
    const auto path = folder / "empty.wav";
    audiofixtures::writeBytes(path, std::string("RIFFe\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x40\x1f\0\x01"
                                                "\0\0\x08\0data\xac\xd1\xf6\x1b", 44));
    try {
        AVAudioFile file(path);
        auto buffer = AVAudioPCMBuffer::make(file.processingFormat(), 4096);
        ASSERT_TRUE(buffer);
        file.read(*buffer, 4096);
        EXPECT_EQ(buffer->frameLength(), 0u);
    } catch (const foundation::Error&) {
        // refusing the file is as good
    }
    auto buffer = AVAudioPCMBuffer::make(*AVAudioFormat::standard(16000, 1), 16);
    ASSERT_TRUE(buffer);
    buffer->storeChannelFromFloat(0, 0, 0, nullptr);
    buffer->copyChannelAsFloat(0, 0, 0, nullptr);
}

// Below 1 kHz or above 768 kHz a file is refused when it is opened, before any sample is read.
TEST(AVAudioFileTest, SampleRatesOutsideTheReadRangeAreRefused) {
    const std::string samples(400, '\x10');  // 200 frames of 16-bit mono
    for (uint32_t rate : {1u, 999u, 1000u, 768000u, 768001u, 1900000000u}) {
        TemporaryFolder folder;
        const auto path = folder / "tone.wav";
        audiofixtures::writeBytes(path, audiofixtures::wavBytes({.sampleRate = rate}, samples));
        const bool readable = rate >= 1000 && rate <= 768000;
        try {
            AVAudioFile file(path);
            EXPECT_TRUE(readable) << rate << " Hz opened";
            EXPECT_EQ(file.processingFormat().sampleRate(), double(rate));
            EXPECT_EQ(file.length(), 200);
        } catch (const foundation::Error& error) {
            EXPECT_FALSE(readable) << rate << " Hz: " << error.what();
            EXPECT_TRUE(error.is(kOSStatusErrorDomain, AudioFileErrorCode::unsupportedDataFormat)) << error.what();
            EXPECT_EQ(std::string(error.what()), "The audio file \u201Ctone.wav\u201D has a sample rate of " +
                                                     std::to_string(rate) + " Hz; only 1000 to 768000 Hz can be read.");
        }
    }
}

}  // namespace
}  // namespace avfoundation
