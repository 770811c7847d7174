#include "Velomir/Audio/AudioSampleSource.hpp"

#include <algorithm>
#include <cstring>
#include <system_error>

namespace velomir {

namespace {

// The window rule both sources share, over `available` floats stored from `samples` on.
void copyWindow(const void* samples, int64_t available, float* destination, int64_t offset, int64_t count) {
    if (count <= 0 || available <= 0) return;
    offset = std::max<int64_t>(offset, 0);
    if (offset >= available) return;
    const int64_t n = std::min(count, available - offset);
    std::memmove(destination, static_cast<const std::byte*>(samples) + offset * int64_t(sizeof(float)),
                 size_t(n) * sizeof(float));
}

}  // namespace

void ArrayAudioSampleSource::copySamples(float* destination, int64_t offset, int64_t count) const {
    copyWindow(samples.data(), sampleCount(), destination, offset, count);
}

DiskBackedAudioSampleSource::DiskBackedAudioSampleSource(foundation::MappedData mappedData,
                                                         std::filesystem::path fileURL)
    : mappedData_(std::move(mappedData)), fileURL_(std::move(fileURL)),
      sampleCount_(int64_t(mappedData_.size()) / floatStride_) {}

void DiskBackedAudioSampleSource::copySamples(float* destination, int64_t offset, int64_t count) const {
    copyWindow(mappedData_.bytes(), sampleCount_, destination, offset, count);
}

void DiskBackedAudioSampleSource::cleanup() const {
    std::error_code ignored;
    std::filesystem::remove(fileURL_, ignored);
}

}  // namespace velomir
