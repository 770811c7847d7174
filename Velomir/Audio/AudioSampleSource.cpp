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
    // cache rather than staying in this process (a recording's samples are 230 MB an hour). A
    // large folio of the file cache is mapped whole at the first read of any of its pages, so a
    // window's read maps again pages before it that an earlier window handed back: each copy hands
    // back every page up to its end, not only its own (another reader copying some of them then
    // reads them from the file cache again).
    const int64_t from = std::max<int64_t>(offset, 0), end = std::min(from + std::max<int64_t>(count, 0), sampleCount_);
    if (end > from) mappedData_.releasePages(0, size_t(end) * sizeof(float));
}

void DiskBackedAudioSampleSource::cleanup() const {
    std::error_code ignored;
    std::filesystem::remove(fileURL_, ignored);
}

}  // namespace velomir
