#pragma once
// The SenseVoice model set: the preprocessor (samples × 32768 to 560 features per frame, run on
// the CPU), the CTC encoder of one precision (fp16 "SenseVoiceSmall", int8, fp32) and the
// vocabulary, all in the models root's "sensevoice-small" folder. A model is "<name>.mlmodelc",
// else "<name>.mlpackage" compiled on every load. Loaded once, then only read; copies share the
// models.
#include "Velomir/ASR/TokenVocabulary.hpp"
#include "Velomir/ModelHub/DownloadProgress.hpp"
#include "Velomir/ModelHub/ModelNameSet.hpp"
#include "Velomir/ModelHub/OfflineModelSet.hpp"
#include "Velomir/ModelHub/SenseVoicePrecision.hpp"

#include <filesystem>
#include <memory>
#include <string>

namespace coreml {
class MLModel;
struct MLModelConfiguration;
}  // namespace coreml

namespace velomir {

struct SenseVoiceModels {
    std::shared_ptr<coreml::MLModel> preprocessor;  // "waveform" → "features"; CPU only
    std::shared_ptr<coreml::MLModel> encoder;       // "speech", "speech_lengths", "language", "textnorm" → "ctc_logits"
    TokenVocabulary vocabulary;

    // The precision's three files: the preprocessor, the encoder and vocab.json.
    static ModelNames::NameSet requiredModels(SenseVoiceEncoderPrecision precision);
    // The models root: Application Support/Velomir/Models (the temporary folder's when the
    // system names none). Nothing is created.
    static std::filesystem::path defaultCacheDirectory();
    // None of the precision's files is missing from `folder` as the model cache judges it (a
    // bundle that fails validation or still holds partial downloads is missing).
    static bool modelsExist(const std::filesystem::path& folder, SenseVoiceEncoderPrecision precision);
    // ASRError::processingFailed("SenseVoice model not found: NAME") when neither form exists.
    static std::shared_ptr<coreml::MLModel> loadModel(const std::string& name, const std::filesystem::path& folder,
                                                      const coreml::MLModelConfiguration& configuration);
    // vocab.json as an array of pieces or an object of decimal ids (readTokenVocabulary).
    static TokenVocabulary loadVocabulary(const std::filesystem::path& folder);
    // The preprocessor, the encoder, then the vocabulary; the first failure ends the load and
    // keeps nothing. Logs "Loaded SenseVoice (encoder: int8, vocab: N)".
    static SenseVoiceModels load(const std::filesystem::path& folder, SenseVoiceEncoderPrecision precision);
    // The model folder, fetched from the hub (the precision is the variant) unless the
    // precision's files are there already or `force` asks for a fresh copy. Blocks; the hub's
    // errors pass through.
    static std::filesystem::path download(SenseVoiceEncoderPrecision precision, bool force = false,
                                          DownloadProgressHandler progressHandler = {},
                                          const RepoDownloader& downloader = hubRepoDownloader());
    // Through the hub's load with recovery: the precision's files cached in the models root,
    // then load() of the folder, once more after a fresh download when the recovery policy
    // allows.
    static SenseVoiceModels downloadAndLoad(SenseVoiceEncoderPrecision precision,
                                            DownloadProgressHandler progressHandler = {});
};

}  // namespace velomir
