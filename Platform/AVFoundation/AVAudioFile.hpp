#pragma once
// Reads any local audio file, or the first audio track of a video file, that FFmpeg decodes.
// Frames come out in the processing format: 32-bit float, non-interleaved, at the file's own rate
// and channel count. Only local files are opened; no network protocol is ever reached.
#include "Platform/AVFoundation/AVAudioFormat.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace avfoundation {

class AVAudioPCMBuffer;

inline constexpr const char* kOSStatusErrorDomain = "NSOSStatusErrorDomain";
// Codes of kOSStatusErrorDomain for audio files.
namespace AudioFileErrorCode {
inline constexpr long unsupportedFileType = 1954115647;  // 'typ?': not audio, or no audio track
inline constexpr long invalidFile = 1685348671;          // 'dta?': damaged or truncated data
inline constexpr long unsupportedDataFormat = 1718449215;  // 'fmt?': audio at a sample rate not read
}  // namespace AudioFileErrorCode

// The sample rates files are read at (both readers of this folder). Below 1 kHz no recording
// carries speech, and turning it into 16 kHz would multiply its size many times over; above
// 768 kHz no recorder writes, and the resampler's filters grow with the ratio.
inline constexpr int minimumFileSampleRate = 1000;
inline constexpr int maximumFileSampleRate = 768000;

class AVAudioFile {
public:
    // Throws foundation::Error: POSIX errors for a missing or unreadable path, unsupportedFileType
    // for anything that is not decodable audio (an empty file included), unsupportedDataFormat
    // for a sample rate outside minimumFileSampleRate...maximumFileSampleRate.
    explicit AVAudioFile(const std::filesystem::path& forReading);
    ~AVAudioFile();
    AVAudioFile(const AVAudioFile&) = delete;
    AVAudioFile& operator=(const AVAudioFile&) = delete;

    const std::filesystem::path& url() const noexcept;
    const AVAudioFormat& processingFormat() const noexcept;
    // Length in frames as the container tells it (counted from the packets where it only guesses).
    // A header may state any length: size buffers by framesTheFileCanHold(), not by this.
    int64_t length() const noexcept;
    // The most frames the file's bytes can hold when its audio is uncompressed (its size over the
    // bytes per frame); nothing for compressed audio, which has no such bound: read it as it comes.
    std::optional<int64_t> framesTheFileCanHold() const noexcept;
    int64_t framePosition() const noexcept;

    // Reads up to `frameCount` frames (at most the buffer's capacity) into `buffer`, which must be of
    // the processing format; its frame length tells how many came. 0 frames: the end of the file.
    // Throws foundation::Error with invalidFile for damaged data, or for a file that ends well
    // before its stated length.
    void read(AVAudioPCMBuffer& buffer, uint32_t frameCount);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace avfoundation
