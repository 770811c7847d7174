#pragma once
// What an offline recognizer's model set of a few bundles and a vocab.json in one repository
// folder below the models root does the same way whatever its names: the presence test, the
// single-model load, the vocabulary, the download and the hub's load with recovery, all through
// OfflineModelSet. An engine's models derive from it (VocabularyModelSet<Models, Precision>)
// and give it, besides their bundles:
//   static constexpr std::string_view family;       // "Paraformer": log lines and errors
//   static constexpr Repo repo;
//   static constexpr std::string_view vocabularyFile;
//   static ModelNames::NameSet requiredModels(Precision);
//   static std::optional<std::string> hubVariant(Precision);  // the hub's variant, if any
//   static Models load(const std::filesystem::path& folder, Precision);
// Its logger is "<family>Models".
#include "Velomir/ASR/TokenVocabulary.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/DownloadProgress.hpp"
#include "Velomir/ModelHub/MLModelConfigurationUtils.hpp"
#include "Velomir/ModelHub/ModelNameSet.hpp"
#include "Velomir/ModelHub/OfflineModelSet.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

namespace velomir {

template <typename Models, typename Precision>
struct VocabularyModelSet {
    // The models root: Application Support/Velomir/Models (the temporary folder's when the
    // system names none). Nothing is created.
    static std::filesystem::path defaultCacheDirectory() { return MLModelConfigurationUtils::defaultModelsDirectory(); }

    // None of the precision's files is missing from `folder` as the model cache judges it (a
    // bundle that fails validation or still holds partial downloads is missing).
    static bool modelsExist(const std::filesystem::path& folder, Precision precision) {
        return OfflineModelSet::allCached(folder, Models::requiredModels(precision));
    }

    // ASRError::processingFailed("<family> model not found: NAME") when neither form exists.
    static std::shared_ptr<coreml::MLModel> loadModel(const std::string& name, const std::filesystem::path& folder,
                                                      const coreml::MLModelConfiguration& configuration) {
        return OfflineModelSet::loadModel(std::string(Models::family), name, folder, configuration);
    }

    // vocab.json as an array of pieces or an object of decimal ids (readTokenVocabulary).
    static TokenVocabulary loadVocabulary(const std::filesystem::path& folder) {
        return readTokenVocabulary(folder / Models::vocabularyFile);
    }

    // The model folder, fetched from the hub unless the precision's files are there already or
    // `force` asks for a fresh copy. Blocks; the hub's errors pass through.
    static std::filesystem::path download(Precision precision, bool force = false,
                                          DownloadProgressHandler progressHandler = {},
                                          const RepoDownloader& downloader = hubRepoDownloader()) {
        const std::string family(Models::family);
        return OfflineModelSet::download(
            {.family = family, .repo = Models::repo, .variant = Models::hubVariant(precision),
             .downloadingLine = "Downloading " + family + " models from HuggingFace...",
             .finishedLine = "Successfully downloaded " + family + " models"},
            force, [precision](const std::filesystem::path& folder) { return modelsExist(folder, precision); },
            std::move(progressHandler), logger(), downloader);
    }

    // Through the hub's load with recovery: the repository's files and the precision's cached in
    // the models root, then load() of the folder, once more after a fresh download when the
    // recovery policy allows.
    static Models downloadAndLoad(Precision precision, DownloadProgressHandler progressHandler = {}) {
        return OfflineModelSet::loadWithRecovery(
            Models::repo, Models::hubVariant(precision), Models::requiredModels(precision), std::move(progressHandler),
            [precision](const std::filesystem::path& folder) { return Models::load(folder, precision); });
    }

    static const AppLogger& logger() {
        static const AppLogger instance([] {
            std::string category(Models::family);
            category.append("Models");
            return category;
        }());
        return instance;
    }
};

}  // namespace velomir
