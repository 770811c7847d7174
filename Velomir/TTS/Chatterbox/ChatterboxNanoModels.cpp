/*
 * Describes the Nano repository to the shared asset store and turns its files into a model set.
 * The capacity picks the bundle names and the variant, while the auxiliary files stay the same.
 * download passes loadAuxiliaryAssets to the store as a callback, so tables, voice and tokenizer
 * are read and checked during the store's load.
 */
#include "Velomir/TTS/Chatterbox/ChatterboxNanoModels.hpp"

#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/SynthesisModelNames.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxAssetStore.hpp"

namespace velomir {

namespace fs = std::filesystem;
namespace NanoNames = ModelNames::ChatterboxNano;

namespace {

// The static gives the logger one address, so the pointer kept in ChatterboxRepository stays
// valid.
const AppLogger& chatterboxNanoModelsLogger() {
    static const AppLogger shared("ChatterboxNanoModels");
    return shared;
}

ChatterboxRepository nanoRepository(ChatterboxNanoOutputCapacity capacity) {
    const bool extended = capacity == ChatterboxNanoOutputCapacity::extended;
    return {Repo::chatterboxNano,
            "chatterbox-nano",
            "chatterbox-nano",
            ChatterboxNanoModels::bundleNames(capacity),
            NanoNames::auxiliaryFiles,
            extended ? std::optional<std::string>("extended") : std::nullopt,
            "Chatterbox Nano assets found in cache at ",
            "Downloading Chatterbox Nano CoreML assets from HuggingFace\u2026",
            &chatterboxNanoModelsLogger()};
}

}  // namespace

// Only the flow and vocoder names depend on the capacity.
std::array<std::string_view, 4> ChatterboxNanoModels::bundleNames(ChatterboxNanoOutputCapacity capacity) {
    if (capacity == ChatterboxNanoOutputCapacity::extended)
        return {NanoNames::prefillFile, NanoNames::decodeFile, NanoNames::extendedFlowFile,
                NanoNames::extendedVocoderFile};
    return {NanoNames::prefillFile, NanoNames::decodeFile, NanoNames::flowFile, NanoNames::vocoderFile};
}

fs::path ChatterboxNanoModels::defaultCacheDirectory() { return ChatterboxAssetStore::defaultCacheDirectory(); }

ChatterboxNanoAuxiliaryAssets ChatterboxNanoModels::loadAuxiliaryAssets(const fs::path& repoDir) {
    const auto& files = NanoNames::auxiliaryFiles;
    // The indices follow the order of auxiliaryFiles: 0 tables, 1 voice, 2 to 4 tokenizer.
    // Reordering that list would hand a reader the wrong file.
    auto tokenizer =
        std::make_shared<const ChatterboxNanoTokenizer>(repoDir / files[2], repoDir / files[3], repoDir / files[4]);
    auto tables = std::make_shared<const ChatterboxTables::Nano>(repoDir / files[0]);
    auto voice = std::make_shared<const ChatterboxTables::Voice>(repoDir / files[1]);
    // The tables come first because the tokenizer's check relies on their row count.
    tables->validate(*voice);
    tokenizer->validate(tables->textEmb.rows);
    return {std::move(tokenizer), std::move(tables), std::move(voice)};
}

void ChatterboxNanoModels::fetchAuxiliaryAssets(const fs::path& repoDir) {
    // The auxiliary files are the same for both capacities.
    ChatterboxAssetStore::fetchAuxiliaryFiles(nanoRepository(ChatterboxNanoOutputCapacity::standard), repoDir);
}

ChatterboxNanoModels ChatterboxNanoModels::download(const std::optional<fs::path>& directory,
                                                    ChatterboxNanoOutputCapacity capacity,
                                                    const DownloadProgressHandler& progressHandler) {
    auto models = ChatterboxAssetStore::loadModels<ChatterboxNanoModels>(
        nanoRepository(capacity), directory ? *directory : defaultCacheDirectory(), progressHandler, loadAuxiliaryAssets);
    // loadModels gets a repository description, not the capacity itself. Without this line an
    // extended set could keep the default, standard, and the synthesizer would take its limits
    // from that.
    models.capacity = capacity;
    return models;
}

}  // namespace velomir
