#pragma once
// The Paraformer model set: preprocessor (samples to 560 features per 60 ms frame), encoder
// (features to 512-value rows), CIF predictor (one weight per row), decoder (every token
// embedding at once to one row of scores per token) and the vocabulary, all in the models root's
// "paraformer-large-zh" folder. The encoder and decoder come in two precisions; the preprocessor
// and the predictor in one. A model is "<name>.mlmodelc", else "<name>.mlpackage" compiled on
// every load. Loaded once, then only read. Found, fetched and loaded as VocabularyModelSet says;
// the download fetches both precisions (the repository has no variants), the hub's load with
// recovery checks the repository's six bundles and the precision's files.
#include "Velomir/ASR/Offline/VocabularyModelSet.hpp"
#include "Velomir/ModelHub/ParaformerPrecision.hpp"
#include "Velomir/ModelHub/RecognitionModelNames.hpp"
#include "Velomir/ModelHub/Repo.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace coreml {
class MLModel;
}  // namespace coreml

namespace velomir {

struct ParaformerModels : VocabularyModelSet<ParaformerModels, ParaformerPrecision> {
    std::shared_ptr<coreml::MLModel> preprocessor;  // "waveform" → "features"; CPU only
    std::shared_ptr<coreml::MLModel> encoder;       // "speech", "speech_lengths" → "enc_out"
    std::shared_ptr<coreml::MLModel> cifAlphas;     // "enc_out" → "alphas"
    std::shared_ptr<coreml::MLModel> decoder;       // "enc", "elen", "ac", "tn" → "logits"
    TokenVocabulary vocabulary;

    static constexpr std::string_view family = "Paraformer";
    static constexpr Repo repo = Repo::paraformerLargeZh;
    static constexpr std::string_view vocabularyFile = ModelNames::ParaformerZh::vocabularyFile;

    // The precision's five files: the four bundles and vocab.json.
    static ModelNames::NameSet requiredModels(ParaformerPrecision precision);
    static std::optional<std::string> hubVariant(ParaformerPrecision) { return std::nullopt; }
    // The four models, then the vocabulary; the first failure ends the load and keeps nothing.
    // Logs "Loaded Paraformer (encoder/decoder: fp16, vocab: N)".
    static ParaformerModels load(const std::filesystem::path& folder, ParaformerPrecision precision);
};

}  // namespace velomir
