// WAV files as sox and ffmpeg write them, mutated, through the package's two file readers: the
// in-memory conversion and the disk-backed sample source. Their refusals are the file's
// foundation::Error, AudioConverterError and AudioSourceError; a buffer that could not be had,
// like any other escape, fails the run.
#include "Platform/AVFoundation/testdata/AudioFixtures.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Velomir/Audio/AudioConverter.hpp"
#include "Velomir/Audio/AudioConverterError.hpp"
#include "Velomir/Audio/AudioSource.hpp"
#include "Velomir/Audio/AudioSourceFactory.hpp"
#include "tools/fuzz/Fuzz.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

// The temporary folder pointed at a private one while the object lives.
class PrivateTemporaryFolder {
public:
    PrivateTemporaryFolder() {
        if (const char* old = std::getenv("TMPDIR")) previous_ = old;
        ::setenv("TMPDIR", folder_.path().c_str(), 1);
    }
    ~PrivateTemporaryFolder() {
        if (previous_) ::setenv("TMPDIR", previous_->c_str(), 1);
        else ::unsetenv("TMPDIR");
    }
    size_t entryCount() const { return folder_.entryCount(); }

private:
    audiofixtures::TemporaryFolder folder_;
    std::optional<std::string> previous_;
};

TEST(AudioFileReadersFuzz, WAVHeadersThroughTheConverterAndTheSampleSource) {
    audiofixtures::TemporaryFolder folder;
    const PrivateTemporaryFolder temporary;
    const auto path = folder / "input.wav";
    const AudioConverter converter;
    const AudioSourceFactory factory;
    fuzz::run(audiofixtures::wavSeeds(), [&](const std::string& bytes) {
        audiofixtures::writeBytes(path, bytes);
        try {
            converter.resampleAudioFile(path);
        } catch (const foundation::Error&) {
        } catch (const AudioConverterError& error) {
            if (error.kind() == AudioConverterError::Case::failedToCreateBuffer) throw;
        }
        try {
            auto source = factory.makeDiskBackedSource(path, 16000).first;
            source.cleanup();
        } catch (const AudioSourceError& error) {
            // The factory reports every failure as its own error, running out of memory included.
            const std::string text = error.what();
            if (text.find("bad_alloc") != std::string::npos || text.find("Failed to allocate") != std::string::npos)
                throw;
        }
        if (temporary.entryCount() != 0) throw std::runtime_error("a sample file was left behind");
    }, fuzz::fromEnvironment({.runs = 400, .memoryLimitMB = 512, .dictionary = audiofixtures::wavDictionary()}));
}

}  // namespace
}  // namespace velomir
