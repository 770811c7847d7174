#include "Velomir/ModelHub/DownloadProgress.hpp"

#include <algorithm>

namespace velomir {

DownloadPhase DownloadPhase::downloading(int completedFiles, int totalFiles) {
    DownloadPhase phase(Kind::downloading);
    phase.completedFiles_ = completedFiles;
    phase.totalFiles_ = totalFiles;
    return phase;
}

DownloadPhase DownloadPhase::compiling(std::string modelName) {
    DownloadPhase phase(Kind::compiling);
    phase.modelName_ = std::move(modelName);
    return phase;
}

void ProgressReporter::reportBytes(int64_t written, int64_t /*expectedTotal*/, int64_t base,
                                   int64_t total, int completedFiles, int totalFiles) const {
    if (total < 1) return;
    report(base + written, total, completedFiles, totalFiles);
}

void ProgressReporter::report(int64_t doneBytes, int64_t totalBytes, int completedFiles,
                              int totalFiles) const {
    if (!handler) return;
    double ratio = 1.0;
    if (totalFiles > 0)
        ratio = totalBytes >= 1 ? static_cast<double>(doneBytes) / static_cast<double>(totalBytes)
                                : static_cast<double>(completedFiles) / totalFiles;
    const int64_t shownTotal = std::max<int64_t>(totalBytes, 0);
    handler(DownloadProgress{downloadPhaseWeight * std::min(ratio, 1.0),
                             DownloadPhase::downloading(completedFiles, totalFiles),
                             std::clamp<int64_t>(doneBytes, 0, shownTotal), shownTotal});
}

ConcurrentProgress::ConcurrentProgress(ProgressReporter reporter, int64_t totalBytes,
                                       int totalFiles)
    : reporter_(std::move(reporter)), totalBytes_(totalBytes), totalFiles_(totalFiles) {}

void ConcurrentProgress::updateInFlight(int64_t bytes, int index) {
    if (totalBytes_ <= 0) return;
    std::lock_guard lock(mutex_);
    state_.inFlightBytes[index] = bytes;
    emit();
}

int ConcurrentProgress::completeFile(int index, int64_t bytes) {
    std::lock_guard lock(mutex_);
    state_.inFlightBytes.erase(index);
    state_.completedBytes += std::max<int64_t>(bytes, 0);
    state_.completedFiles += 1;
    emit();
    return state_.completedFiles;
}

ConcurrentProgress::Counters ConcurrentProgress::counters() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void ConcurrentProgress::emit() {
    int64_t done = state_.completedBytes;
    for (const auto& [index, bytes] : state_.inFlightBytes) done += bytes;
    double ratio = 1.0;
    if (totalFiles_ > 0) {
        ratio = totalBytes_ > 0 ? static_cast<double>(done) / static_cast<double>(totalBytes_)
                                : static_cast<double>(state_.completedFiles) / totalFiles_;
        ratio = std::min(ratio, 1.0);
    }
    state_.maxFraction = std::max(state_.maxFraction, reporter_.downloadPhaseWeight * ratio);
    const int64_t shownTotal = std::max<int64_t>(totalBytes_, 0);
    if (reporter_.handler)
        reporter_.handler(DownloadProgress{
            state_.maxFraction, DownloadPhase::downloading(state_.completedFiles, totalFiles_),
            std::clamp<int64_t>(done, 0, shownTotal), shownTotal});
}

}  // namespace velomir
