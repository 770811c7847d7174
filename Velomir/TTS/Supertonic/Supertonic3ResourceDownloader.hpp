#pragma once
// Puts the Supertonic-3 repository and its voice styles on disk, fetching what is missing from
// the model hub; what is on disk is its only state. Every operation blocks.
//   <base>/supertonic-3                          the repository folder
//   <base>/supertonic-3/voice_styles/<R>.json    a built-in voice (R = "F1" ... "M5")
// The base folder is the caller's, else ~/.cache/velomir/Models.
#include "Velomir/ModelHub/DownloadProgress.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3Options.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3VoiceStyle.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace velomir::Supertonic3ResourceDownloader {

// TtsCacheDirectory::ensureModelsFolder(): the synthesis cache folder + "Models", created when
// nothing stands there.
std::filesystem::path defaultModelsDirectory();
std::filesystem::path repositoryFolder(const std::optional<std::filesystem::path>& directory);

// The repository folder holding every file the variant (Supertonic3VectorEstimator's
// variantName) needs: returned as it is when each is there (a file or a folder), else after one
// repository download. Throws Supertonic3Error.downloadFailed with the hub's description.
std::filesystem::path ensureModels(const std::optional<std::filesystem::path>& directory,
                                   const std::optional<std::string>& variant,
                                   const DownloadProgressHandler& progress = {});

// The voice's file, fetched alone from the repository's "voice_styles" when missing. Throws
// downloadFailed "voice R: <description>", or "voice R missing after download".
std::filesystem::path ensureVoice(Supertonic3Voice voice, const std::optional<std::filesystem::path>& directory,
                                  const DownloadProgressHandler& progress = {});

// ensureVoice, then Supertonic3VoiceStyle::load.
Supertonic3VoiceStyle loadVoiceStyle(Supertonic3Voice voice, const std::optional<std::filesystem::path>& directory,
                                     const DownloadProgressHandler& progress = {});

// Whether a voice download takes the repository path: exactly "voice_styles/<R>.json".
bool voiceDownloadTakes(Supertonic3Voice voice, const std::string& repositoryPath);

}  // namespace velomir::Supertonic3ResourceDownloader
