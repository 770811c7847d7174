#pragma once
// The loaded multilingual model set: the four bundles (prefill, stateful decode, flow, HiFT
// vocoder) and the three auxiliary files (tables, default voice, grapheme tokenizer) of
// "Tessolin/chatterbox-multilingual-coreml", cached in <cache root>/chatterbox-multilingual.
// download() makes every file present (the hub client for the bundles, one request per missing
// auxiliary file), loads the bundles on CPU and GPU and reads the auxiliary files, fetching
// those three once more when they fail to load (never offline, never after a cancellation).
// Copies share the read-only models and tables. Blocks.
#include "Velomir/ModelHub/DownloadProgress.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxTables.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxTokenizer.hpp"

#include <filesystem>
#include <memory>
#include <optional>

namespace coreml {
class MLModel;
}

namespace velomir {

struct ChatterboxAuxiliaryAssets {
    std::shared_ptr<const ChatterboxTokenizer> tokenizer;
    std::shared_ptr<const ChatterboxTables> tables;
    std::shared_ptr<const ChatterboxTables::Voice> voice;
};

struct ChatterboxModels {
    std::shared_ptr<coreml::MLModel> prefill;
    std::shared_ptr<coreml::MLModel> decode;
    std::shared_ptr<coreml::MLModel> flow;
    std::shared_ptr<coreml::MLModel> vocoder;
    std::shared_ptr<const ChatterboxTokenizer> tokenizer;
    std::shared_ptr<const ChatterboxTables> tables;
    std::shared_ptr<const ChatterboxTables::Voice> voice;
    std::filesystem::path repoDir;

    // `directory` is the cache root (defaultCacheDirectory() when absent). Throws the hub
    // client's, Core ML's and the readers' errors unchanged.
    static ChatterboxModels download(const std::optional<std::filesystem::path>& directory = std::nullopt,
                                     const DownloadProgressHandler& progressHandler = {});
    // The synthesis cache root plus "Models", created when missing.
    static std::filesystem::path defaultCacheDirectory();
    // Reads and checks the tokenizer, the tables and the voice of a repository folder.
    static ChatterboxAuxiliaryAssets loadAuxiliaryAssets(const std::filesystem::path& repoDir);
    // Fetches each auxiliary file missing in the folder from the hub's resolve address.
    static void fetchAuxiliaryAssets(const std::filesystem::path& repoDir);
};

}  // namespace velomir
