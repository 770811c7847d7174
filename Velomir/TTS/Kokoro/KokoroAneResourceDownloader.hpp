#pragma once
// The Kokoro engine's downloads. Every call makes one kind of file present in the model cache
// (~/.cache/velomir/Models, or the models folder the caller names) and says where it lies: a
// variant's seven stage bundles with vocab.json and its default voice (after the flexible-shape
// cache migration), one voice pack (fetched as .bin, else converted from the repository's JSON
// form), the English lexicon cache, the shared English G2P models and the multilingual G2P
// models. No state but the cache; calls may run at once. Blocks.
#include "Platform/Network/URL.hpp"
#include "Velomir/ModelHub/DownloadProgress.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneConstants.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velomir::KokoroAneResourceDownloader {

// `directory`, else the cache root + "Models" (the cache root's failure throws).
std::filesystem::path modelsDirectory(const std::optional<std::filesystem::path>& directory);
// The models folder + the variant's repository folder ("kokoro-82m-coreml/ANE", "-zh", "-ja").
std::filesystem::path repoDirectory(KokoroAneVariant variant, const std::optional<std::filesystem::path>& directory);

// The address of a file of the Kokoro repository (revision "main"); an unparsable one throws
// ModelRegistry::Error.
network::URL rootAddress(const std::string& remotePath);
// One GET of a repository file: the body of a 2xx answer, else AssetDownloader::Error.
std::vector<std::uint8_t> directFetch(const std::string& description, const std::string& remotePath,
                                      std::uint64_t maximumBytes);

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

// Models/kokoro/<name>, fetched from the repository's root when missing.
std::filesystem::path ensureLexiconCache(const std::string& name, const std::optional<std::filesystem::path>& directory);
// The folder Models/kokoro holding us_lexicon_cache.json, or none (one warning) when it cannot
// be had.
std::optional<std::filesystem::path> ensureEnglishLexicon(const std::optional<std::filesystem::path>& directory);
// G2PEncoder.mlmodelc, G2PDecoder.mlmodelc and g2p_vocab.json in Models/kokoro.
void ensureSharedG2PAssets(const std::optional<std::filesystem::path>& directory,
                           const DownloadProgressHandler& progressHandler = {});

// MultilingualG2PDecoder.mlmodelc, then MultilingualG2PEncoder.mlmodelc, in Models/kokoro: a
// bundle missing any of coremldata.bin, model.mil, metadata.json, weights/weight.bin and
// analytics/coremldata.bin is downloaded (what it holds is kept). A failed download is thrown;
// a bundle completed before it stays.
void ensureMultilingualG2P(const std::optional<std::filesystem::path>& directory,
                           const DownloadProgressHandler& progressHandler = {});

}  // namespace velomir::KokoroAneResourceDownloader
