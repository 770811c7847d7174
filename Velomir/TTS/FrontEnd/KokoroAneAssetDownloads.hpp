#pragma once
// The downloads of the front-end assets Kokoro's repository holds for every engine on Kokoro's
// phoneme vocabulary (Kokoro, Lorimel): the English lexicon cache and the other languages'
// lexicons, the shared English G2P models and the multilingual G2P models, each made present in
// Models/kokoro of the model cache (~/.cache/velomir/Models, or the models folder the caller
// names). The Kokoro engine's own downloads (KokoroAneResourceDownloader.hpp of Kokoro) add the
// stage bundles and voice packs to the same namespace. No state but the cache; calls may run at
// once. Blocks.
#include "Platform/Network/URL.hpp"
#include "Velomir/ModelHub/DownloadConfig.hpp"
#include "Velomir/ModelHub/DownloadProgress.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velomir::KokoroAneResourceDownloader {

// The retry and timeout settings of every download from Kokoro's repository.
const DownloadConfig& downloadConfig();

// `directory`, else the cache root + "Models" (the cache root's failure throws).
std::filesystem::path modelsDirectory(const std::optional<std::filesystem::path>& directory);
// The address of a file of the Kokoro repository (revision "main"); an unparsable one throws
// ModelRegistry::Error.
network::URL rootAddress(const std::string& remotePath);
// One GET of a repository file: the body of a 2xx answer, else AssetDownloader::Error.
std::vector<std::uint8_t> directFetch(const std::string& description, const std::string& remotePath,
                                      std::uint64_t maximumBytes);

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
