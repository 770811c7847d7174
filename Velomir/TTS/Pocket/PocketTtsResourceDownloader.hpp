#pragma once
// Puts a Pocket language pack, its voices and the voice-cloning encoders on disk and keeps cached
// packs complete. Holds nothing in memory: what is on disk is its state. Every operation blocks.
//
//   <models root>/Models/pocket-tts                  the repository folder
//   <models root>/Models/pocket-tts/v2.1/<language>  a language folder (the hub's "v2.1/<language>")
#include "Velomir/ModelHub/DownloadProgress.hpp"
#include "Velomir/ModelHub/ModelNameSet.hpp"
#include "Velomir/ModelHub/PocketTtsModelOptions.hpp"
#include "Velomir/TTS/Pocket/PocketTtsLanguage.hpp"
#include "Velomir/TTS/Pocket/PocketTtsVoiceData.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace velomir::PocketTtsResourceDownloader {

// The given root, else TtsCacheDirectory::baseURL().
std::filesystem::path modelsRoot(const std::optional<std::filesystem::path>& directory);
std::filesystem::path repositoryFolder(const std::filesystem::path& modelsRoot);
std::filesystem::path languageFolder(const std::filesystem::path& modelsRoot, PocketTtsLanguage language);

// The language folder holding every model of the precision and placement. A cached pack is
// completed from single-file backfills; a missing one is fetched from the hub, leaving out what
// skipsRepoFile names. Throws the cache root's and the hub's errors, and
// PocketTTSError.modelNotFound when the stateful placement finds no pocket_state.mlmodelc.
std::filesystem::path ensureLanguagePack(PocketTtsLanguage language, const std::optional<std::filesystem::path>& directory,
                                         PocketTtsPrecision precision, PocketTtsModelPlacement placement,
                                         const DownloadProgressHandler& progress = {});

// <repository folder>/mimi_encoderv2.mlmodelc, fetched when missing.
std::filesystem::path ensureMimiEncoder(const std::optional<std::filesystem::path>& directory);

// <language folder>/mimi_encoderv3.mlmodelc, fetched (once more after a clear when it arrives
// incomplete); nothing when it cannot be had, so the caller takes the shared encoder. Only a
// cancellation is thrown.
std::optional<std::filesystem::path> ensurePackMimiEncoder(PocketTtsLanguage language,
                                                           const std::optional<std::filesystem::path>& directory);

// The voice of <language folder>/constants_bin/<clean name>.safetensors, fetched when missing.
// Throws processingFailed("Invalid voice name: <name>") for a name with no letter, number or
// "_", AssetDownloader::Error for a reply outside 2xx, and the voice file's errors.
PocketTtsVoiceData ensureVoice(const std::string& voiceName, PocketTtsLanguage language,
                               const std::filesystem::path& languageFolder);

// True leaves the repository file out of a pack download.
bool skipsRepoFile(const std::string& path, const ModelNames::NameSet& required);

// Deletes the other precision's flow-LM step bundle; never fails.
void removeUnusedVariants(const std::filesystem::path& languageFolder, PocketTtsPrecision precision);

// One plain GET of "v2.1/..." (or a root path) of the pack repository, written atomically to
// `destination`; the body is capped. Returns the byte count.
std::size_t fetchRepoFile(const std::string& repoPath, const std::filesystem::path& destination,
                          const std::string& description);

}  // namespace velomir::PocketTtsResourceDownloader
