#pragma once
// The transducer recognizer (AsrManager) behind the offline recognizers' one face: each
// recording is decoded from a fresh decoder state by transcribeSamples (one window, or the chunk
// processor for longer audio), in the language fixed when the adapter is made (absent: the
// model's own choice); the result's text is returned.
#include "Velomir/ASR/OfflineRecognizer.hpp"
#include "Velomir/ASR/Parakeet/AsrManager.hpp"
#include "Velomir/ASR/TdtDecoderState.hpp"

#include <optional>

namespace velomir {

class ParakeetOfflineRecognizer final : public OfflineRecognizer {
public:
    explicit ParakeetOfflineRecognizer(AsrManager& manager, std::optional<Language> language = std::nullopt)
        : manager_(manager), language_(language) {}

    std::string transcribe(const std::vector<float>& samples) override {
        auto state = TdtDecoderState::make(manager_.decoderLayerCount());
        return manager_.transcribeSamples(samples, state, language_).text;
    }

private:
    AsrManager& manager_;
    std::optional<Language> language_;
};

}  // namespace velomir
