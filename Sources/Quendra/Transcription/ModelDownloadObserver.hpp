#pragma once
// Someone watching a model download: the model as the log names it ("speech model (Parakeet
// Ultra)") and the package's progress report. Called on the download's threads.
#include "Velomir/ModelHub/DownloadProgress.hpp"

#include <functional>
#include <string>

namespace quendra {

using ModelDownloadObserver = std::function<void(const std::string& modelName, const velomir::DownloadProgress&)>;

}  // namespace quendra
