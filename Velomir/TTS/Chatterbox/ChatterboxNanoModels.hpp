#pragma once
// The loaded Chatterbox Nano model set: the prefill, stateful decode, flow and vocoder bundles of
// one output capacity (the standard FlowMean-N500 and HiFT-T1000, or the extended N1000 and
// T2000 the hub serves as the "extended" variant) and the five auxiliary files (tables, default
// voice, the tokenizer's three files) of "Tessolin/chatterbox-nano-coreml", cached in
// <cache root>/chatterbox-nano. download() makes every file present, loads the bundles on CPU
// and GPU and reads and checks the auxiliary files, fetching those five once more when they fail
// to load (see ChatterboxAssetStore). Copies share the read-only models and tables. Blocks.
#include "Velomir/ModelHub/ChatterboxNanoOutputCapacity.hpp"
#include "Velomir/ModelHub/DownloadProgress.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxNanoTokenizer.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxTables.hpp"

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

namespace coreml {
class MLModel;
}

namespace velomir {

struct ChatterboxNanoAuxiliaryAssets {
    std::shared_ptr<const ChatterboxNanoTokenizer> tokenizer;
    std::shared_ptr<const ChatterboxTables::Nano> tables;
    std::shared_ptr<const ChatterboxTables::Voice> voice;
};

struct ChatterboxNanoModels {
    std::shared_ptr<coreml::MLModel> prefill;
    std::shared_ptr<coreml::MLModel> decode;
    std::shared_ptr<coreml::MLModel> flow;
    std::shared_ptr<coreml::MLModel> vocoder;
    ChatterboxNanoOutputCapacity capacity = ChatterboxNanoOutputCapacity::standard;
    std::shared_ptr<const ChatterboxNanoTokenizer> tokenizer;
    std::shared_ptr<const ChatterboxTables::Nano> tables;
    std::shared_ptr<const ChatterboxTables::Voice> voice;
    std::filesystem::path repoDir;

    // `directory` is the cache root (defaultCacheDirectory() when absent). Throws the hub
    // client's, Core ML's and the readers' errors unchanged.
    static ChatterboxNanoModels download(const std::optional<std::filesystem::path>& directory,
                                         ChatterboxNanoOutputCapacity capacity,
                                         const DownloadProgressHandler& progressHandler = {});
    // The synthesis cache root plus "Models", created when missing.
    static std::filesystem::path defaultCacheDirectory();
    // Reads the tokenizer, the tables and the voice of a repository folder and checks the
    // tables' and the voice's shapes ("tables dimensions mismatch", "voice dimensions mismatch")
    // and the tokenizer's ids against the text table.
    static ChatterboxNanoAuxiliaryAssets loadAuxiliaryAssets(const std::filesystem::path& repoDir);
    // Fetches each auxiliary file missing in the folder from the hub's resolve address.
    static void fetchAuxiliaryAssets(const std::filesystem::path& repoDir);
    // The capacity's prefill, decode, flow and vocoder bundle names.
    static std::array<std::string_view, 4> bundleNames(ChatterboxNanoOutputCapacity capacity);
};

}  // namespace velomir
