#include "Platform/AVFoundation/AVAsset.hpp"

#include "Platform/AVFoundation/AVAudioFile.hpp"
#include "Platform/AVFoundation/testdata/AudioFixtures.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/FileIO.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <thread>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace avfoundation {
namespace {

using audiofixtures::TemporaryFolder;

size_t framesOf(const AVAsset& asset) {
    AVAssetAudioMixReader reader(asset, 16000);
    if (!reader.startReading()) return 0;
    size_t frames = 0;
    for (auto block = reader.copyNextSamples(); !block.empty(); block = reader.copyNextSamples()) frames += block.size();
    return frames;
}

TEST(AVAsset, ANameThatLooksLikeAnAddressIsALocalFile) {
    TemporaryFolder folder;
    const auto path = folder / "http:talk.wav";
    audiofixtures::writeToneWAV(path, 8000, {300}, 1.5);
    const AVAsset asset(path);
    EXPECT_TRUE(asset.isReadable());
    EXPECT_EQ(asset.audioTrackCount(), 1u);
    EXPECT_NEAR(asset.duration(), 1.5, 0.01);
    EXPECT_NEAR(double(framesOf(asset)), 24000, 2);
}

// ffmpeg writing into a pipe leaves the sizes open: the short last packet is the file's end.
TEST(AVAsset, AWAVWhoseSizesWereLeftOpenMixesToItsEnd) {
    TemporaryFolder folder;
    const auto path = folder / "piped.wav";
    audiofixtures::makePipedWAVWithFfmpeg(path, 16000, 0.3);
    EXPECT_EQ(framesOf(AVAsset(path)), 4800u);
}

// The mix reader refuses the rates the file reader refuses, when reading starts: a 1 Hz file would
// become sixteen thousand times its size at 16 kHz, a 1.9 GHz one would need gigabytes of filter.
TEST(AVAsset, SampleRatesOutsideTheReadRangeAreRefusedWhenReadingStarts) {
    const std::string samples(20000, '\x10');  // 10000 frames of 16-bit mono
    for (uint32_t rate : {1u, 999u, 1000u, 768000u, 768001u, 1900000000u}) {
        TemporaryFolder folder;
        const auto path = folder / "tone.wav";
        audiofixtures::writeBytes(path, audiofixtures::wavBytes({.sampleRate = rate}, samples));
        const AVAsset asset(path);
        EXPECT_EQ(asset.audioTrackCount(), 1u);
        AVAssetAudioMixReader reader(asset, 16000);
        const bool readable = rate >= 1000 && rate <= 768000;
        try {
            ASSERT_TRUE(reader.startReading());
            EXPECT_TRUE(readable) << rate << " Hz started";
            size_t frames = 0;
            for (auto block = reader.copyNextSamples(); !block.empty(); block = reader.copyNextSamples()) frames += block.size();
            EXPECT_NEAR(double(frames), 10000.0 * 16000 / rate, 2) << rate;
        } catch (const foundation::Error& error) {
            EXPECT_FALSE(readable) << rate << " Hz: " << error.what();
            EXPECT_EQ(error.code(), AudioFileErrorCode::unsupportedDataFormat) << error.what();
            EXPECT_NE(std::string(error.what()).find(" " + std::to_string(rate) + " Hz; only 1000 to 768000 Hz"),
                      std::string::npos)
                << error.what();
        }
    }
}

// A playlist naming a network address must not make the reader connect anywhere.
TEST(AVAsset, APlaylistNeverReachesTheNetwork) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string segment = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/segment.ts";

    // A connection is noted and closed at once, so a reader that did connect fails fast.
    std::atomic<bool> knocked{false}, done{false};
    std::thread doorman([&] {
        while (!done) {
            const int connection = ::accept(listener, nullptr, nullptr);
            if (connection >= 0) {
                knocked = true;
                ::close(connection);
            }
            ::usleep(1000);
        }
    });

    TemporaryFolder folder;
    const auto playlist = folder / "stream.m3u8";
    foundation::writeFileAtomically(playlist, "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10.0,\n" + segment +
                                                  "\n#EXT-X-ENDLIST\n");
    try {
        const AVAsset asset(playlist);
        EXPECT_EQ(framesOf(asset), 0u);
    } catch (const std::exception&) {
        // Refusing the playlist outright is as good.
    }
    done = true;
    doorman.join();
    EXPECT_FALSE(knocked);
    ::close(listener);
}

}  // namespace
}  // namespace avfoundation
