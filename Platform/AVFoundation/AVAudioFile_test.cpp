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

TEST(AVAudioFileTest, OpensTheSoundTrackOfAVideoFile) {
    TemporaryFolder folder;
    auto path = folder / "clip.mp4";
    audiofixtures::makeToneWithFfmpeg(path, 48000, 1.0, true);
    AVAudioFile file(path);
    EXPECT_EQ(file.processingFormat().sampleRate(), 48000);
    EXPECT_EQ(file.processingFormat().channelCount(), 1u);
    EXPECT_NEAR(double(file.length()), 48000, 1100);
}

TEST(AVAudioFileTest, RefusesWhatIsNotAReadableAudioFile) {
    TemporaryFolder folder;
    std::ofstream(folder / "notes.txt") << "Just some words, no sound at all.\n";
    std::ofstream(folder / "empty.wav");
    std::filesystem::create_directory(folder / "folder.wav");
    struct Row {
        const char* name;
        const char* domain;
        long code;
    };
    const Row rows[] = {
        {"missing.wav", foundation::kPOSIXErrorDomain, ENOENT},
        {"folder.wav", foundation::kPOSIXErrorDomain, EISDIR},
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

}  // namespace
}  // namespace avfoundation
