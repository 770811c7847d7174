#pragma once
// The loaded NeuTTS-2E engine: the prefill, stateful decode and codec bundles, the tokenizer and
// the folder of "Tessolin/neutts-2e-coreml" (<models folder>/neutts-2e) that holds them and the
// four speaker references "samples/<speaker>.json". load() reads nothing from the network when
// every required file is there; otherwise the hub client downloads the repository and each
// speaker reference still missing is fetched on its own. A failed load keeps the cache and
// downloads nothing again. Copies share the read-only models and tokenizer. Blocks.
#include "Velomir/ModelHub/DownloadProgress.hpp"
#include "Velomir/TTS/NeuTTS/NeuTtsBpeTokenizer.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace coreml {
class MLModel;
}

namespace velomir {

struct NeuTtsModels {
    std::shared_ptr<coreml::MLModel> prefill;
    std::shared_ptr<coreml::MLModel> decode;
    std::shared_ptr<coreml::MLModel> codec;
    std::shared_ptr<const NeuTtsBpeTokenizer> tokenizer;
    std::filesystem::path repoDir;

    // `directory` is the models folder (defaultCacheDirectory() when absent). Throws the hub
    // client's, the sample fetch's, Core ML's and the tokenizer's errors unchanged.
    static NeuTtsModels load(const std::optional<std::filesystem::path>& directory = std::nullopt,
                             const DownloadProgressHandler& progressHandler = {});
    // The synthesis cache root plus "Models", created when missing.
    static std::filesystem::path defaultCacheDirectory();
    // The bundles, "tokenizer.json" and the speaker references, relative to the folder.
    static std::vector<std::string> requiredFiles();
    // Fetches each speaker reference missing in the folder from the hub's resolve address.
    static void ensureSpeakerSamples(const std::filesystem::path& repoDir);
};

}  // namespace velomir
