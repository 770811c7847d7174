#pragma once
// Settings of a repository or sub-folder download.

#include <cstdint>
#include <string>

namespace velomir {

struct DownloadConfig {
    double timeout = 1800;            // seconds without progress before a file request fails (at most
                                      // the hub's silence limit, hubSilenceLimit)
    int64_t minStallBytes = 1048576;  // bytes each stall window must add; below 1: no stall check
    double stallWindow = 120;         // seconds; 0 or less: no stall check
    int maxConcurrentFiles = 4;       // files of one folder fetched at the same time

    // The package-wide default: the four values above.
    static const DownloadConfig& defaults();

    // std::invalid_argument naming the field and its value for a time-out that is no positive
    // number or a stall window that is no number; the other values have a meaning everywhere.
    void validate() const;
    // "timeout=1800.0, minStallBytes=1048576, stallWindow=120.0, maxConcurrentFiles=4".
    std::string describe() const;

    bool operator==(const DownloadConfig&) const = default;
};

inline const DownloadConfig& DownloadConfig::defaults() {
    static const DownloadConfig value;
    return value;
}

}  // namespace velomir
