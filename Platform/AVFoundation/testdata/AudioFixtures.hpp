#pragma once
// Audio files made on the spot for tests: tones written with the WAV writer, compressed and
// video files made by the ffmpeg tool, WAV files laid out byte by byte (headers that lie
// included), all inside a private temporary folder.
#include "Platform/Foundation/testdata/ScratchRoot.hpp"
#include "Platform/AVFoundation/WAVFileWriter.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Platform/Foundation/Process.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace audiofixtures {

class TemporaryFolder {
public:
    TemporaryFolder() : path_(testscratch::makeFolder("audio-test")) {}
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
                                       "-t", foundation::fixedDecimal(seconds, 6)});
    if (withVideo) arguments.insert(arguments.end(), {"-pix_fmt", "yuv420p", "-c:v", "mpeg4"});
    arguments.push_back(path.string());
    runFfmpeg(arguments);
}

// A WAV file's header fields, laid out as other tools write them: the canonical 44-byte header
// (sox's 16-bit files), "fmt " of 18 bytes with a "fact" chunk (sox's float files),
// WAVE_FORMAT_EXTENSIBLE (what ffmpeg writes above 16 bits or for float) and ffmpeg's "LIST"
// chunk naming the writer. Every field may be set to anything, so a header can lie.
struct WAVLayout {
    uint16_t format = 1;  // 1 integer PCM, 3 float; the sub-format when extensible
    uint16_t channels = 1;
    uint32_t sampleRate = 16000;
    uint16_t bitsPerSample = 16;
    bool extensible = false;
    uint32_t channelMask = 0;
    bool cbSize = false;     // an 18-byte "fmt " whose extension is empty
    bool factChunk = false;  // "fact" with the frame count
    bool listChunk = false;  // "LIST" "INFO" "ISFT" "Lavf59.27.100"
    std::optional<uint32_t> statedDataSize = std::nullopt;  // the "data" size; by default the real one

    uint16_t blockAlign() const { return uint16_t(channels * ((bitsPerSample + 7) / 8)); }
};

inline std::string wavBytes(const WAVLayout& layout, const std::string& data) {
    auto u16 = [](std::string& out, uint32_t value) {
        out.push_back(char(value & 0xFF));
        out.push_back(char(value >> 8 & 0xFF));
    };
    auto u32 = [&](std::string& out, uint32_t value) {
        u16(out, value & 0xFFFF);
        u16(out, value >> 16);
    };
    std::string fmt;
    u16(fmt, layout.extensible ? 0xFFFE : layout.format);
    u16(fmt, layout.channels);
    u32(fmt, layout.sampleRate);
    u32(fmt, layout.sampleRate * layout.blockAlign());
    u16(fmt, layout.blockAlign());
    u16(fmt, layout.bitsPerSample);
    if (layout.extensible) {
        u16(fmt, 22);
        u16(fmt, layout.bitsPerSample);  // valid bits
        u32(fmt, layout.channelMask);
        u16(fmt, layout.format);
        fmt += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    } else if (layout.cbSize) {
        u16(fmt, 0);
    }
    std::string body = "WAVE";
    body += "fmt ";
    u32(body, uint32_t(fmt.size()));
    body += fmt;
    if (layout.factChunk) {
        body += "fact";
        u32(body, 4);
        u32(body, layout.blockAlign() ? uint32_t(data.size() / layout.blockAlign()) : 0);
    }
    if (layout.listChunk) {
        const std::string software("Lavf59.27.100\0", 14);
        body += "LIST";
        u32(body, uint32_t(4 + 8 + software.size()));
        body += "INFOISFT";
        u32(body, uint32_t(software.size()));
        body += software;
    }
    body += "data";
    u32(body, layout.statedDataSize.value_or(uint32_t(data.size())));
    body += data;
    if (data.size() % 2) body.push_back('\0');  // chunks are padded to even sizes
    std::string file = "RIFF";
    u32(file, uint32_t(body.size()));
    return file + body;
}

// `frames` of a 440 Hz tone in the layout's sample format (8-bit unsigned, 16/24/32-bit signed,
// 32-bit float), the same on every channel.
inline std::string toneBytes(const WAVLayout& layout, uint32_t frames) {
    std::string bytes;
    for (uint32_t i = 0; i < frames; ++i) {
        const double value = 0.5 * std::sin(2 * M_PI * 440 * i / layout.sampleRate);
        for (uint16_t c = 0; c < layout.channels; ++c) {
            if (layout.format == 3) {
                const float sample = float(value);
                uint32_t bits = 0;
                std::memcpy(&bits, &sample, 4);
                for (int b = 0; b < 4; ++b) bytes.push_back(char(bits >> (8 * b) & 0xFF));
            } else if (layout.bitsPerSample == 8) {
                bytes.push_back(char(uint8_t(128 + std::lround(value * 127))));
            } else {
                const int width = layout.bitsPerSample / 8;
                const auto sample = uint64_t(std::llround(value * double((int64_t(1) << (8 * width - 1)) - 1)));
                for (int b = 0; b < width; ++b) bytes.push_back(char(sample >> (8 * b) & 0xFF));
            }
        }
    }
    return bytes;
}

// Small valid WAV files laid out as sox and ffmpeg write them, in the formats recordings come in:
// seeds for fuzzing the readers.
inline std::vector<std::string> wavSeeds() {
    const WAVLayout layouts[] = {
        {},                                                      // sox, 16-bit: the canonical header
        {.listChunk = true},                                     // ffmpeg, 16-bit mono
        {.sampleRate = 8000, .bitsPerSample = 8},                // sox, 8-bit unsigned
        {.format = 3, .channels = 2, .sampleRate = 48000, .bitsPerSample = 32, .cbSize = true,
         .factChunk = true},                                     // sox, float stereo
        {.format = 3, .channels = 2, .sampleRate = 48000, .bitsPerSample = 32, .extensible = true,
         .channelMask = 3, .factChunk = true, .listChunk = true},  // ffmpeg, float stereo
        {.channels = 2, .sampleRate = 44100, .bitsPerSample = 24, .extensible = true, .channelMask = 3,
         .listChunk = true},                                     // ffmpeg, 24-bit stereo
        {.channels = 6, .sampleRate = 48000, .extensible = true, .channelMask = 0x3F,
         .listChunk = true},                                     // ffmpeg, 5.1
    };
    std::vector<std::string> seeds;
    for (const auto& layout : layouts) seeds.push_back(wavBytes(layout, toneBytes(layout, 100)));
    return seeds;
}

// Tokens worth inserting into WAV files: chunk names, the extensible tag and GUID, open sizes.
inline std::vector<std::string> wavDictionary() {
    return {"RIFF", "WAVE", "fmt ", "data", "fact", "LIST", "INFO", "RF64", "ds64", std::string("\xFE\xFF", 2),
            std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14),
            std::string("\xFF\xFF\xFF\xFF", 4), std::string("\x00\x00\x00\x00", 4)};
}

// Replaces the file with a new one rather than truncating it: ext4 writes a truncated and
// rewritten file out at once on close, which would make a loop of small files wait on the disk.
inline void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

// A 1 kHz tone of `seconds` as ffmpeg writes a WAV into a pipe: it cannot go back to fill in the
// sizes, so the RIFF and data sizes stay 0xFFFFFFFF.
inline void makePipedWAVWithFfmpeg(const std::filesystem::path& path, int sampleRate, double seconds) {
    auto result = foundation::runProcess({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-f", "lavfi",
                                          "-i", "sine=frequency=1000:sample_rate=" + std::to_string(sampleRate), "-t",
                                          foundation::fixedDecimal(seconds, 6), "-c:a", "pcm_s16le", "-f", "wav", "pipe:1"});
    ASSERT_TRUE(result.succeeded()) << result.standardError;
    writeBytes(path, result.standardOutput);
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
