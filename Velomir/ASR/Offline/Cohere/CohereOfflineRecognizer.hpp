#pragma once
// The Cohere recognizer behind the offline recognizers' one face: the whole recording through
// the pipeline's transcribeLong (in windows past 35 s) with the models and the decoding fixed
// when the adapter is made; the result's text is returned.
#include "Velomir/ASR/OfflineRecognizer.hpp"
#include "Velomir/ASR/Offline/Cohere/CoherePipeline.hpp"

namespace velomir {

class CohereOfflineRecognizer final : public OfflineRecognizer {
public:
    CohereOfflineRecognizer(CoherePipeline& pipeline, const CoherePipeline::LoadedModels& models,
                            CoherePipeline::Decoding decoding)
        : pipeline_(pipeline), models_(models), decoding_(decoding) {}

    std::string transcribe(const std::vector<float>& samples) override {
        return pipeline_.transcribeLong(samples, models_, decoding_).text;
    }

private:
    CoherePipeline& pipeline_;
    const CoherePipeline::LoadedModels& models_;
    CoherePipeline::Decoding decoding_;
};

}  // namespace velomir
