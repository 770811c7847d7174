#pragma once
// The speech model's download in words, one text for the tray menu and the setup window, in the
// hub's own count of bytes (GB as 10^9): "Downloading the speech model (1.4 GB of 2.5 GB,
// 12 MB/s)…" while the bytes arrive (the rate once known), "Setting up the speech model from the
// download…" while the set is made of them on this computer, "Loading the speech model…" after.
#include <string>

#include "Sources/Quendra/Settings/ModelStatus.hpp"

namespace quendra {

std::string modelDownloadText(const ModelDownload& download);

}  // namespace quendra
