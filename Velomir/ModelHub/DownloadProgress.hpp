#pragma once
// Progress of a model download: the phase, the fraction of the whole job, and the helpers that
// turn byte and file counts of one or several simultaneous transfers into that one value.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace velomir {

class DownloadPhase {
public:
    enum class Kind { listing, downloading, compiling };

    static DownloadPhase listing() { return DownloadPhase(Kind::listing); }
    static DownloadPhase downloading(int completedFiles, int totalFiles);
    static DownloadPhase compiling(std::string modelName);

    Kind kind() const noexcept { return kind_; }
    int completedFiles() const noexcept { return completedFiles_; }
    int totalFiles() const noexcept { return totalFiles_; }
    const std::string& modelName() const noexcept { return modelName_; }

    bool operator==(const DownloadPhase&) const = default;

private:
    explicit DownloadPhase(Kind kind) : kind_(kind) {}
    Kind kind_;
    int completedFiles_ = 0, totalFiles_ = 0;
    std::string modelName_;
};

struct DownloadProgress {
    double fractionCompleted = 0;  // 0 to 1, for the whole job
    DownloadPhase phase = DownloadPhase::listing();
    // Bytes of the listed files that are on disk (those found there before the transfers began
    // included) and of all listed files; both 0 while the listing has given no sizes.
    int64_t completedBytes = 0;
    int64_t totalBytes = 0;
    bool operator==(const DownloadProgress&) const = default;
};

// Safe to call from any thread.
using DownloadProgressHandler = std::function<void(const DownloadProgress&)>;

struct ProgressReporter {
    DownloadProgressHandler handler;  // may be empty
    // The share of the whole range the download takes: 1.0 when it is the whole job, 0.5 when
    // model compilation follows.
    double downloadPhaseWeight = 1.0;

    // One file of a download that fetches its files one after another. `expectedTotal` is
    // what the file's reply announced; it does not enter the fraction. Nothing without a total.
    void reportBytes(int64_t written, int64_t expectedTotal, int64_t base, int64_t total,
                     int completedFiles, int totalFiles) const;
    // `doneBytes` of `totalBytes`: the fraction comes from the bytes when their total is known,
    // else from the files.
    void report(int64_t doneBytes, int64_t totalBytes, int completedFiles, int totalFiles) const;
};

// Progress of files fetched at the same time, shared by their tasks. The reported fraction
// never goes down, even when a file restarts from its beginning. The handler runs under the
// object's lock, so it must return quickly and must not call back into the same object.
class ConcurrentProgress {
public:
    struct Counters {
        std::map<int, int64_t> inFlightBytes;
        int64_t completedBytes = 0;
        int completedFiles = 0;
        double maxFraction = 0;
    };

    // `totalBytes` 0 or less: no byte total, only finished files move the progress.
    ConcurrentProgress(ProgressReporter reporter, int64_t totalBytes, int totalFiles);

    void updateInFlight(int64_t bytes, int index);
    // Returns the number of finished files it reached.
    int completeFile(int index, int64_t bytes);

    Counters counters() const;

private:
    void emit();  // under mutex_

    mutable std::mutex mutex_;
    Counters state_;
    ProgressReporter reporter_;
    int64_t totalBytes_;
    int totalFiles_;
};

}  // namespace velomir
