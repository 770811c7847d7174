#pragma once
// The English front end's downloads for the StyleTTS2 engine and the engines that reuse its
// phonemizer (Ostrel): the English G2P model's three files in <models root>/kokoro (fetched as the
// kokoro repository's "g2p-only" variant) and the pronunciation lexicon us_lexicon_cache.json,
// which always lives under the default models root (~/.cache/velomir/Models/kokoro), whatever
// root a caller uses for its models. A file counts as present when anything exists at its path;
// nothing present is checked again. Every call blocks.
#include "Velomir/ModelHub/DownloadProgress.hpp"

#include <filesystem>
#include <optional>

namespace velomir::StyleTTS2ResourceDownloader {

// ~/.cache/velomir/Models, created with its parents when missing (the file system's error is
// thrown as it comes).
std::filesystem::path defaultModelsDirectory();

// <root>/kokoro with G2PEncoder.mlmodelc, G2PDecoder.mlmodelc and g2p_vocab.json, downloaded
// unless all three are there. A failed download throws StyleTTS2Error::downloadFailed
// "kokoro G2P assets: <why>".
void ensureG2PAssets(const std::optional<std::filesystem::path>& directory,
                     const DownloadProgressHandler& progress = {});

// The folder holding us_lexicon_cache.json, fetched from the hub's resolve address of the kokoro
// repository at "main" and written in one atomic write when missing. A failure (an address that
// is no URL among them) throws StyleTTS2Error::downloadFailed "us_lexicon_cache.json: <why>".
std::filesystem::path ensureLexicon();

}  // namespace velomir::StyleTTS2ResourceDownloader
