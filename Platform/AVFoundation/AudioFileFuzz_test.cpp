// WAV files as sox and ffmpeg write them, mutated, through both file readers: each input is
// written to a file and read to its end. The readers' refusals are their foundation::Error; any
// other exception, a crash, or asking for more memory than the cap fails the run.
#include "Platform/AVFoundation/AVAsset.hpp"
#include "Platform/AVFoundation/AVAudioFile.hpp"
#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "Platform/AVFoundation/testdata/AudioFixtures.hpp"
#include "Platform/Foundation/Error.hpp"
#include "tools/fuzz/Fuzz.hpp"

#include <gtest/gtest.h>

namespace avfoundation {
namespace {

void readWholeFile(const std::filesystem::path& path) {
    AVAudioFile file(path);
    auto buffer = AVAudioPCMBuffer::make(file.processingFormat(), 4096);
    if (!buffer) throw std::runtime_error("no read buffer for " + file.processingFormat().description());
    int64_t frames = 0;
    do {
        file.read(*buffer, 4096);
        frames += buffer->frameLength();
    } while (buffer->frameLength() > 0);
    if (auto most = file.framesTheFileCanHold(); most && frames > *most)
        throw std::runtime_error(std::to_string(frames) + " frames read, more than the file can hold");
}

void mixWholeFile(const std::filesystem::path& path) {
    const AVAsset asset(path);
    AVAssetAudioMixReader reader(asset, 16000);
    if (!reader.startReading()) return;
    while (!reader.copyNextSamples().empty()) {
    }
}

TEST(AudioFileFuzz, WAVHeadersThroughBothReaders) {
    audiofixtures::TemporaryFolder folder;
    const auto path = folder / "input.wav";
    // A cap well below the default: no input of a few hundred bytes needs more than a few megabytes.
    fuzz::run(audiofixtures::wavSeeds(), [&](const std::string& bytes) {
        audiofixtures::writeBytes(path, bytes);
        try {
            readWholeFile(path);
        } catch (const foundation::Error&) {
        }
        try {
            mixWholeFile(path);
        } catch (const foundation::Error&) {
        }
    }, fuzz::fromEnvironment({.runs = 1500, .memoryLimitMB = 512, .dictionary = audiofixtures::wavDictionary()}));
}

}  // namespace
}  // namespace avfoundation
