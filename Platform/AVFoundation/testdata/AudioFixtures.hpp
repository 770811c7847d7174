#pragma once
// Audio files made on the spot for tests: tones written with the WAV writer, compressed and
// video files made by the ffmpeg tool, all inside a private temporary folder.
#include "Platform/AVFoundation/WAVFileWriter.hpp"
#include "Platform/Foundation/Process.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace audiofixtures {

class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "audio-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    size_t entryCount() const {
        return size_t(std::distance(std::filesystem::directory_iterator(path_), std::filesystem::directory_iterator()));
    }

private:
    std::filesystem::path path_;
};

// Interleaved frames; channel c plays frequencies[c].
inline std::vector<float> tones(const std::vector<double>& frequencies, double sampleRate, size_t frames,
                                size_t firstFrame = 0, float amplitude = 0.5f) {
    const size_t channels = frequencies.size();
    std::vector<float> samples(frames * channels);
    for (size_t i = 0; i < frames; ++i)
        for (size_t c = 0; c < channels; ++c)
            samples[i * channels + c] =
                amplitude * float(std::sin(2 * M_PI * frequencies[c] * double(firstFrame + i) / sampleRate));
    return samples;
}

// A tone file of `seconds`, written one second at a time so long files never sit in memory.
inline void writeToneWAV(const std::filesystem::path& path, double sampleRate, const std::vector<double>& frequencies,
                         double seconds) {
    avfoundation::WAVFileWriter writer(path, sampleRate, uint32_t(frequencies.size()));
    const auto total = size_t(std::llround(seconds * sampleRate));
    const auto block = size_t(sampleRate);
    for (size_t done = 0; done < total; done += block)
        writer.write(tones(frequencies, sampleRate, std::min(block, total - done), done));
    writer.close();
}

// Runs the ffmpeg tool quietly with these arguments; the test fails when it does not succeed.
inline void runFfmpeg(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"});
    auto result = foundation::runProcess(arguments);
    ASSERT_TRUE(result.succeeded()) << result.standardError;
}

// A 1 kHz tone of `seconds` at `sampleRate` in the container the file name's extension picks;
// `withVideo` adds a small test picture track before the sound.
inline void makeToneWithFfmpeg(const std::filesystem::path& path, int sampleRate, double seconds, bool withVideo) {
    std::vector<std::string> arguments;
    if (withVideo) arguments = {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10"};
    arguments.insert(arguments.end(), {"-f", "lavfi", "-i",
                                       "sine=frequency=1000:sample_rate=" + std::to_string(sampleRate),
                                       "-t", std::to_string(seconds)});
    if (withVideo) arguments.insert(arguments.end(), {"-pix_fmt", "yuv420p", "-c:v", "mpeg4"});
    arguments.push_back(path.string());
    runFfmpeg(arguments);
}

// The tone's frequency from its rising zero crossings (clean tones only).
inline double dominantFrequency(const std::vector<float>& samples, double sampleRate) {
    size_t first = 0, last = 0, crossings = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            if (crossings == 0) first = i;
            last = i;
            ++crossings;
        }
    }
    if (crossings < 2) return 0;
    return double(crossings - 1) * sampleRate / double(last - first);
}

}  // namespace audiofixtures
