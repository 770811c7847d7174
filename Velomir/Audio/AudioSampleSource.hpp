#pragma once
// One read interface over 16 kHz mono float samples, held in memory or in a mapped file.
#include "Platform/Foundation/MappedData.hpp"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace velomir {

class AudioSampleSource {
public:
    virtual ~AudioSampleSource() = default;
    virtual int64_t sampleCount() const = 0;
    // Copies up to `count` samples from `offset` (a negative offset counts as 0) to the start of
    // `destination`; what lies beyond the samples copied is left untouched.
    virtual void copySamples(float* destination, int64_t offset, int64_t count) const = 0;
};

class ArrayAudioSampleSource final : public AudioSampleSource {
public:
    explicit ArrayAudioSampleSource(std::vector<float> samples) : samples(std::move(samples)) {}
    int64_t sampleCount() const override { return int64_t(samples.size()); }
    void copySamples(float* destination, int64_t offset, int64_t count) const override;

    std::vector<float> samples;
};

// Samples in a temporary file of raw native-endian floats, mapped into memory. The pages up to
// the end of what a copy has read are handed back (the system's file cache keeps them), so an
// hour's recording read window by window does not stay resident. The file belongs to the holder, who calls cleanup()
// once done (copies share the same file).
class DiskBackedAudioSampleSource final : public AudioSampleSource {
public:
    DiskBackedAudioSampleSource(foundation::MappedData mappedData, std::filesystem::path fileURL);

    int64_t sampleCount() const override { return sampleCount_; }
    void copySamples(float* destination, int64_t offset, int64_t count) const override;
    // Deletes the file; a file already gone is no failure.
    void cleanup() const;

    const foundation::MappedData& mappedData() const noexcept { return mappedData_; }
    int64_t floatStride() const noexcept { return floatStride_; }
    const std::filesystem::path& fileURL() const noexcept { return fileURL_; }

private:
    foundation::MappedData mappedData_;
    int64_t floatStride_ = 4;
    std::filesystem::path fileURL_;
    int64_t sampleCount_;
};

}  // namespace velomir
