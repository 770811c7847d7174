#pragma once
// The speech model's download in words, one text for the tray menu and the setup window, in the
// hub's own count of bytes (GB as 10^9): "Downloading the speech model (1.4 GB of 2.5 GB,
// 12 MB/s)…" while the bytes arrive (the rate once known), "Setting up the speech model from the
// download…" while the set is made of them on this computer, "Loading the speech model…" after.
// Its figures are the ones every other text of a model download shows (the command line's
// progress line, a failed download's message), so one download reads the same everywhere.
#include <cstdint>
#include <string>

#include "Sources/Quendra/Settings/ModelStatus.hpp"

namespace quendra {

std::string modelDownloadText(const ModelDownload& download);

// A model's size or a count of its bytes: "2.5 GB", "326 MB".
std::string modelBytesText(std::int64_t bytes);
// "1.4 GB of 2.5 GB".
std::string modelBytesOfTotalText(std::int64_t completed, std::int64_t total);
// "12 MB/s".
std::string modelDownloadRateText(double bytesPerSecond);

}  // namespace quendra
