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
    // Readers pass over the file window by window: the pages read go back to the system's file
    // cache rather than staying in this process (a recording's samples are 230 MB an hour).
    const int64_t from = std::max<int64_t>(offset, 0), end = std::min(from + std::max<int64_t>(count, 0), sampleCount_);
    if (end > from) mappedData_.releasePages(size_t(from) * sizeof(float), size_t(end - from) * sizeof(float));
}

void DiskBackedAudioSampleSource::cleanup() const {
    std::error_code ignored;
    std::filesystem::remove(fileURL_, ignored);
}

}  // namespace velomir
