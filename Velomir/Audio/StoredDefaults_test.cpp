// The initial values the package's audio types start with: logger categories and fixed fields.
#include "Velomir/Audio/AudioConverter.hpp"
#include "Velomir/Audio/AudioSourceFactory.hpp"
#include "Velomir/Audio/AudioStream.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

TEST(StoredDefaultsTest, LoggersUseTheirCategoryAndThePackageSubsystem) {
    struct Row {
        const AppLogger& logger;
        const char* category;
    };
    AudioConverter converter;
    AudioSourceFactory factory;
    // The rows hold references to the loggers, so the converter and the factory are declared
    // before them and outlive them.
    const Row rows[] = {{converter.logger(), "AudioConverter"}, {factory.logger(), "AudioSourceFactory"}};
    for (const auto& row : rows) {
        EXPECT_EQ(row.logger.category(), row.category);
        EXPECT_EQ(row.logger.subsystem(), "com.tessolin");
    }
}

TEST(StoredDefaultsTest, TheDefaultConverterTargets16kHzMonoFloatWithoutDebugOutput) {
    AudioConverter converter;
    // The result of make is dereferenced, so this compares the formats themselves and not two
    // pointers.
    EXPECT_EQ(converter.targetFormat(), *avfoundation::AVAudioFormat::make(
                                            avfoundation::AVAudioCommonFormat::pcmFormatFloat32, 16000, 1, false));
    EXPECT_FALSE(converter.debug());
}

TEST(StoredDefaultsTest, AStreamStartsWithoutACallbackSoChunksWaitToBeRead) {
    // The two samples written below are 0.2 × 10, enough for a full chunk under waitForFullChunk.
    AudioStream stream(0.2, 0, 10, std::nullopt, std::nullopt, AudioStreamChunkingStrategy::useFixedSkip,
                       AudioStreamStartupStrategy::waitForFullChunk);
    // Compares the text; EXPECT_EQ on C strings would compare addresses.
    EXPECT_STREQ(AudioStream::queueLabel, "Velomir.AudioStream.queue");
    stream.write(std::vector<float>(2, 1.0f));
    EXPECT_TRUE(stream.hasChunkReady());
    // The chunk can still be read here because no callback has taken it.
    EXPECT_TRUE(stream.readChunk());
}

}  // namespace
}  // namespace velomir
