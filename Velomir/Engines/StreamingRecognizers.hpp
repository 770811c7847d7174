#pragma once
// Every streaming recognizer made by its name over one config: the models of the live
// catalogue by their ids ("parakeet-eou-160ms", "nemotron-1120ms", "parakeet-unified-640ms", ...,
// velomir-dev variants lists them) and the sliding-window recognizer ("sliding-window"). Its
// config is validated and its models loaded before it is returned; the recognizer returned owns
// its engine.
#include "Velomir/ASR/Streaming/SlidingWindow/SlidingWindowAsrConfig.hpp"
#include "Velomir/ASR/Streaming/SlidingWindow/SlidingWindowStreamingRecognizer.hpp"
#include "Velomir/ASR/StreamingRecognizer.hpp"

#include "Platform/CoreML/MLModelConfiguration.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velomir {

struct StreamingRecognizerConfig {
    // The catalogue's models load with it; none: a plain one on all compute units.
    std::optional<coreml::MLModelConfiguration> configuration;
    // The sliding-window recognizer's window and decoder, and the folder its models are in
    // (none: downloaded into the model cache).
    SlidingWindowAsrConfig slidingWindow = SlidingWindowAsrConfig::defaultConfig();
    std::optional<std::filesystem::path> slidingWindowModels;
    // A custom vocabulary file the sliding-window recognizer boosts its windows toward, read
    // with the 110M CTC model's tokens (none: no boosting).
    std::optional<std::filesystem::path> slidingWindowVocabulary;
    // Hears each window's update of the sliding-window recognizer (may be empty).
    SlidingWindowStreamingRecognizer::WindowCallback onWindow;
    // Hears the end of each utterance the end-of-utterance models confirm (may be empty).
    std::function<void(const std::string& text)> onEndOfUtterance;
};

// The catalogue's ids in its order, then "sliding-window".
std::span<const std::string_view> streamingRecognizerNames();

// UnknownEngineError for any other name; the config's, download and load errors unchanged.
std::unique_ptr<StreamingRecognizer> makeStreamingRecognizer(std::string_view name, const StreamingRecognizerConfig& config);

}  // namespace velomir
