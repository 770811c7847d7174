#pragma once
// The Kokoro engine's downloads. Every call makes one kind of file present in the model cache
// (~/.cache/velomir/Models, or the models folder the caller names) and says where it lies: a
// variant's seven stage bundles with vocab.json and its default voice (after the flexible-shape
// cache migration) and one voice pack (fetched as .bin, else converted from the repository's JSON
// form); the front-end assets (English lexicon cache, shared and multilingual G2P models) come
// from FrontEnd/KokoroAneAssetDownloads.hpp, in the same namespace. No state but the cache;
// calls may run at once. Blocks.
#include "Velomir/TTS/FrontEnd/KokoroAneAssetDownloads.hpp"
#include "Velomir/ModelHub/DownloadProgress.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneConstants.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velomir::KokoroAneResourceDownloader {

// The models folder + the variant's repository folder ("kokoro-82m-coreml/ANE", "-zh", "-ja").
std::filesystem::path repoDirectory(KokoroAneVariant variant, const std::optional<std::filesystem::path>& directory);

// Runs the cache migration, then downloads the repository unless every required name is there.
// Throws the migration's and the download's errors.
std::filesystem::path ensureModels(KokoroAneVariant variant, const std::optional<std::filesystem::path>& directory,
                                   const DownloadProgressHandler& progressHandler = {});

// The local .bin of a voice: the name cleaned to letters, digits and "_" (none left:
// KokoroAneError::downloadFailed("Invalid voice name: <name>")); an existing file as it is; else
// fetched when exactly 522240 bytes, else (english, spanish, french) converted from
// voices/<name>.json. Otherwise KokoroAneError::voiceNotFound with the variant's voices. A
// rejected body is never written.
std::filesystem::path ensureVoicePack(const std::string& name, const std::filesystem::path& repoDirectory,
                                      KokoroAneVariant variant);

}  // namespace velomir::KokoroAneResourceDownloader
