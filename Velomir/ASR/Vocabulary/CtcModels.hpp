#pragma once
// The CTC keyword model set: a mel front end, an audio encoder whose CTC head scores every token
// per frame, and that head's id-to-piece vocabulary. Fetched into the package's models folder
// (Application Support/Velomir/Models/<repository folder>) and loaded with the package's load
// recovery: offline mode, a cancellation and a transient network failure keep the cache; any
// other first failure deletes the repository folder, fetches it again and loads once more.
// Progress lines go to the "CtcModels" log, the recovery's to the hub client's. Everything but
// the folder and configuration functions blocks.
#include "Platform/CoreML/MLModelConfiguration.hpp"
#include "Velomir/ASR/TokenVocabulary.hpp"
#include "Velomir/ASR/Vocabulary/CtcModelVariant.hpp"

#include <filesystem>
#include <memory>
#include <optional>

namespace coreml {
class MLModel;
}

namespace velomir {

struct CtcModels {
    std::shared_ptr<coreml::MLModel> melSpectrogram;  // audio to mel features
    std::shared_ptr<coreml::MLModel> encoder;         // mel features to CTC head outputs
    coreml::MLModelConfiguration configuration;
    TokenVocabulary vocabulary;  // token id to piece, from vocab.json
    CtcModelVariant variant = CtcModelVariant::ctc110m;

    // Application Support/Velomir/Models/<the variant's repository folder>.
    static std::filesystem::path defaultCacheDirectory(CtcModelVariant variant);
    // Low-precision GPU accumulation allowed, CPU and Neural Engine.
    static coreml::MLModelConfiguration defaultConfiguration();
    // Both bundles and vocab.json are there (nothing is read).
    static bool modelsExist(const std::filesystem::path& folder);

    // Fetches the set into `folder` (the variant's default one when absent) unless it is there
    // already; `force` removes a folder first (a link is left alone, never followed). Each model
    // is fetched and test-loaded through the hub under the recovery. Returns the folder.
    static std::filesystem::path download(const std::optional<std::filesystem::path>& folder,
                                          CtcModelVariant variant, bool force = false);
    // Loads both models from the parent of `folder` joined with the repository's folder name
    // (the same place for the default folder), under the recovery, and the vocabulary from
    // `folder`. Throws AsrModelsError (loadingFailed, or modelNotFound for vocab.json), the
    // hub's and the loader's errors.
    static CtcModels load(const std::filesystem::path& folder, CtcModelVariant variant);
    static CtcModels downloadAndLoad(const std::optional<std::filesystem::path>& folder, CtcModelVariant variant);
    // Loads both bundles straight from `folder`, no hub and no recovery; a bundle whose load
    // fails is compiled as a package and loaded again, and when that fails too the load's own
    // error is thrown. Throws AsrModelsError (modelNotFound) for a missing bundle.
    static CtcModels loadDirect(const std::filesystem::path& folder, CtcModelVariant variant);
    // `folder`/vocab.json: an object of decimal ids (an optional sign, digits only) to pieces;
    // entries of other keys are skipped, a document of another shape reads as empty. Throws
    // AsrModelsError (modelNotFound) when the file is missing, the bounded read's errors (past
    // maxTokenVocabularyBytes) and VocabularyFileError for text that is not JSON.
    static TokenVocabulary loadVocabulary(const std::filesystem::path& folder);
};

}  // namespace velomir
