#pragma once
// The Paraformer model set: preprocessor (samples to 560 features per 60 ms frame), encoder
// (features to 512-value rows), CIF predictor (one weight per row), decoder (every token
// embedding at once to one row of scores per token) and the vocabulary, all in the models root's
// "paraformer-large-zh" folder. The encoder and decoder come in two precisions; the preprocessor
// and the predictor in one. A model is "<name>.mlmodelc", else "<name>.mlpackage" compiled on
// every load. Loaded once, then only read.
#include "Velomir/ASR/TokenVocabulary.hpp"
#include "Velomir/ModelHub/DownloadProgress.hpp"
#include "Velomir/ModelHub/ModelNameSet.hpp"
#include "Velomir/ModelHub/OfflineModelSet.hpp"
#include "Velomir/ModelHub/ParaformerPrecision.hpp"

#include <filesystem>
#include <memory>
#include <string>

namespace coreml {
class MLModel;
struct MLModelConfiguration;
}  // namespace coreml

namespace velomir {

struct ParaformerModels {
    std::shared_ptr<coreml::MLModel> preprocessor;  // "waveform" → "features"; CPU only
    std::shared_ptr<coreml::MLModel> encoder;       // "speech", "speech_lengths" → "enc_out"
    std::shared_ptr<coreml::MLModel> cifAlphas;     // "enc_out" → "alphas"
    std::shared_ptr<coreml::MLModel> decoder;       // "enc", "elen", "ac", "tn" → "logits"
    TokenVocabulary vocabulary;

    // The precision's five files: the four bundles and vocab.json.
    static ModelNames::NameSet requiredModels(ParaformerPrecision precision);
    // The models root: Application Support/Velomir/Models (the temporary folder's when the
    // system names none). Nothing is created.
    static std::filesystem::path defaultCacheDirectory();
    // None of the precision's files is missing from `folder` as the model cache judges it (a
    // bundle that fails validation or still holds partial downloads is missing).
    static bool modelsExist(const std::filesystem::path& folder, ParaformerPrecision precision);
    // ASRError::processingFailed("Paraformer model not found: NAME") when neither form exists.
    static std::shared_ptr<coreml::MLModel> loadModel(const std::string& name, const std::filesystem::path& folder,
                                                      const coreml::MLModelConfiguration& configuration);
    // vocab.json as an array of pieces or an object of decimal ids (readTokenVocabulary).
    static TokenVocabulary loadVocabulary(const std::filesystem::path& folder);
    // The four models, then the vocabulary; the first failure ends the load and keeps nothing.
    // Logs "Loaded Paraformer (encoder/decoder: fp16, vocab: N)".
    static ParaformerModels load(const std::filesystem::path& folder, ParaformerPrecision precision);
    // The model folder, fetched from the hub (both precisions: the repository has no variants)
    // unless the precision's files are there already or `force` asks for a fresh copy. Blocks;
    // the hub's errors pass through.
    static std::filesystem::path download(ParaformerPrecision precision, bool force = false,
                                          DownloadProgressHandler progressHandler = {},
                                          const RepoDownloader& downloader = hubRepoDownloader());
    // Through the hub's load with recovery: the repository's six bundles and the precision's
    // files cached in the models root, then load() of the folder, once more after a fresh
    // download when the recovery policy allows.
    static ParaformerModels downloadAndLoad(ParaformerPrecision precision, DownloadProgressHandler progressHandler = {});
};

}  // namespace velomir
