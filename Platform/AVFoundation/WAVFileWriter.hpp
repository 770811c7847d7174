#pragma once
// Writes a WAV file (or a Core Audio Format file) frame block by frame block (libsndfile), so long
// files never sit in memory. The bytes written depend on the samples and format alone (no time
// stamp), so the same samples always make the same file.
#include <cstdint>
#include <filesystem>
#include <span>

namespace avfoundation {

class WAVFileWriter {
public:
    enum class SampleFormat { pcm16, float32 };
    enum class FileType { wav, caf };

    // Creates or replaces the file; throws foundation::Error when it cannot be written. With
    // `createExclusively` the file must not exist yet and is made readable by its owner only
    // (a temporary file nobody else may have placed or may read).
    WAVFileWriter(const std::filesystem::path& path, double sampleRate, uint32_t channelCount,
                  SampleFormat sampleFormat = SampleFormat::pcm16, FileType fileType = FileType::wav,
                  bool createExclusively = false);
    ~WAVFileWriter();  // closes the file when close() was not called
    WAVFileWriter(const WAVFileWriter&) = delete;
    WAVFileWriter& operator=(const WAVFileWriter&) = delete;

    // Interleaved samples, a whole number of frames; throws foundation::Error on a write failure.
    void write(std::span<const float> interleaved);
    // Finishes the header; throws foundation::Error when the file cannot be completed.
    void close();

private:
    std::filesystem::path path_;
    uint32_t channelCount_;
    void* file_ = nullptr;  // SNDFILE*, kept out of this header
};

}  // namespace avfoundation
