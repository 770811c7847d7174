#pragma once
// What a Cohere recognizer is made with: the folders of its encoder, its decoder and its
// vocabulary (vocab.json), the decoder's variant and the decoding.
#include "Velomir/ASR/Offline/Cohere/CoherePipeline.hpp"

#include <filesystem>
#include <string>

namespace velomir {

struct CohereRecognizerConfig {
    std::filesystem::path encoder;
    std::filesystem::path decoder;
    std::filesystem::path vocabulary;
    CoherePipeline::DecoderVariant variant = CoherePipeline::DecoderVariant::v2;
    CoherePipeline::Decoding decoding{.language = CohereAsrConfig::Language::english, .maxNewTokens = 200};

    // CohereAsrError::invalidInput for a folder left unnamed, a variant that is neither v2 nor
    // v1, or a decoding that its own validate refuses.
    void validate() const;
    // "encoder=/m/enc, decoder=/m/dec, vocabulary=/m/vocab, variant=v2, language=en, ...".
    std::string describe() const;
};

}  // namespace velomir
