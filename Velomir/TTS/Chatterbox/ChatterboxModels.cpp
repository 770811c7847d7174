/*
 * Describes the multilingual repository to the shared asset store and supplies the step that reads
 * its auxiliary files. download passes both to the store, which fills the cache and assembles the
 * models.
 */
#include "Velomir/TTS/Chatterbox/ChatterboxModels.hpp"

#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/SynthesisModelNames.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxAssetStore.hpp"

namespace velomir {

namespace fs = std::filesystem;
namespace Names = ModelNames::Chatterbox;

namespace {

const AppLogger& chatterboxModelsLogger() {
    static const AppLogger shared("ChatterboxModels");
    return shared;
}

// The store gets a pointer to the logger, which stays valid because the logger is a function-local
// static.
ChatterboxRepository multilingualRepository() {
    return {Repo::chatterbox,
            "chatterbox-multilingual",
            "chatterbox",
            {Names::prefillFile, Names::decodeFile, Names::flowFile, Names::vocoderFile},
            Names::auxiliaryFiles,
            std::nullopt,
            "Chatterbox assets found in cache at ",
            "Downloading Chatterbox Multilingual CoreML assets from HuggingFace\u2026",
            &chatterboxModelsLogger()};
}

}  // namespace

fs::path ChatterboxModels::defaultCacheDirectory() { return ChatterboxAssetStore::defaultCacheDirectory(); }

// The indexes follow the order of Names::auxiliaryFiles: 0 tables, 1 voice, 2 tokenizer.
// Reordering that list would hand files to the wrong reader.
ChatterboxAuxiliaryAssets ChatterboxModels::loadAuxiliaryAssets(const fs::path& repoDir) {
    auto tokenizer = std::make_shared<const ChatterboxTokenizer>(repoDir / Names::auxiliaryFiles[2]);
    auto tables = std::make_shared<const ChatterboxTables>(repoDir / Names::auxiliaryFiles[0]);
    auto voice = std::make_shared<const ChatterboxTables::Voice>(repoDir / Names::auxiliaryFiles[1]);
    // Files that each read well can still disagree with one another, so the tables are checked
    // against the voice and the tokenizer against the text embedding's row count before anything
    // is returned.
    tables->validate(*voice);
    tokenizer->validate(tables->textEmb.rows);
    return {std::move(tokenizer), std::move(tables), std::move(voice)};
}

void ChatterboxModels::fetchAuxiliaryAssets(const fs::path& repoDir) {
    ChatterboxAssetStore::fetchAuxiliaryFiles(multilingualRepository(), repoDir);
}

ChatterboxModels ChatterboxModels::download(const std::optional<fs::path>& directory,
                                            const DownloadProgressHandler& progressHandler) {
    // loadAuxiliaryAssets goes in as a function so that the store can run it again after fetching
    // the files anew.
    return ChatterboxAssetStore::loadModels<ChatterboxModels>(
        multilingualRepository(), directory ? *directory : defaultCacheDirectory(), progressHandler, loadAuxiliaryAssets);
}

}  // namespace velomir
