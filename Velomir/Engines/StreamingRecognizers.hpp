#pragma once
// Every streaming recognizer made by its name over one config: the models of the live
// catalogue by their ids ("parakeet-eou-160ms", "nemotron-1120ms", "parakeet-unified-640ms", ...,
// velomir-dev variants lists them), the sliding-window recognizer ("sliding-window") and the
// multilingual Nemotron recognizer ("nemotron-multilingual"). The
// chosen engine's config is validated and its models loaded before it is returned; the
// recognizer returned owns its engine.
#include "Velomir/ASR/Streaming/Nemotron/NemotronMultilingualRecognizerConfig.hpp"
#include "Velomir/ASR/Streaming/SlidingWindow/SlidingWindowAsrConfig.hpp"
#include "Velomir/ASR/Streaming/SlidingWindow/SlidingWindowAsrManager.hpp"
#include "Velomir/ASR/Streaming/SlidingWindow/SlidingWindowStreamingRecognizer.hpp"
#include "Velomir/ASR/Streaming/StreamingAsrManager.hpp"
#include "Velomir/ASR/Streaming/StreamingEouConfig.hpp"
#include "Velomir/ASR/StreamingRecognizer.hpp"
#include "Velomir/ModelHub/UnifiedEncoderPrecision.hpp"

#include "Platform/CoreML/MLModelConfiguration.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velomir {

class StreamingNemotronMultilingualAsrManager;

struct StreamingRecognizerConfig {
    // The catalogue's models load with it; none: a plain one on all compute units.
    std::optional<coreml::MLModelConfiguration> configuration;
    // The folder the catalogue's model loads from as it stands (none: fetched into the model
    // cache).
    std::optional<std::filesystem::path> catalogueModels;
    // The sliding-window recognizer's window and decoder, and the folder its models are in
    // (none: downloaded into the model cache).
    SlidingWindowAsrConfig slidingWindow = SlidingWindowAsrConfig::defaultConfig();
    std::optional<std::filesystem::path> slidingWindowModels;
    // A custom vocabulary file the sliding-window recognizer boosts its windows toward, read
    // with the 110M CTC model's tokens (none: no boosting).
    std::optional<std::filesystem::path> slidingWindowVocabulary;
    // The multilingual Nemotron recognizer's language, chunk, prefix, stop and folder.
    NemotronMultilingualRecognizerConfig nemotronMultilingual;
    // Hears each window's update of the sliding-window recognizer (may be empty).
    SlidingWindowStreamingRecognizer::WindowCallback onWindow;
    // The end-of-utterance models' debounce and features (their chunk size is the id's).
    StreamingEouConfig endOfUtterance;
    // The Parakeet Unified models' encoder build.
    UnifiedEncoderPrecision unifiedPrecision = UnifiedEncoderPrecision::int8;
    // Hears the end of each utterance the end-of-utterance models confirm (may be empty).
    std::function<void(const std::string& text)> onEndOfUtterance;
};

// The catalogue's ids in its order, then "sliding-window" and "nemotron-multilingual".
std::span<const std::string_view> streamingRecognizerNames();

// UnknownEngineError for any other name; the config's, download and load errors unchanged.
std::unique_ptr<StreamingRecognizer> makeStreamingRecognizer(std::string_view name, const StreamingRecognizerConfig& config);

// The engines themselves, made and loaded as makeStreamingRecognizer makes them, for a caller
// that needs an engine's own calls beyond the face (its token times, its ends of utterance, one
// chunk's steps):
//
//   auto engine = makeStreamingEngine<StreamingEouAsrManager>("parakeet-eou-320ms", config);
//   const auto times = engine->tokenTimestampsMs();
//
// The catalogue's engine of `name` (UnknownEngineError naming the catalogue's ids for any other
// name).
std::unique_ptr<StreamingAsrManager> makeCatalogueEngine(std::string_view name, const StreamingRecognizerConfig& config);
// std::invalid_argument when the id's engine is not an Engine.
template <typename Engine>
std::unique_ptr<Engine> makeStreamingEngine(std::string_view name, const StreamingRecognizerConfig& config) {
    auto engine = makeCatalogueEngine(name, config);
    auto* typed = dynamic_cast<Engine*>(engine.get());
    if (!typed) throw std::invalid_argument("the engine of '" + std::string(name) + "' is " + engine->displayName());
    engine.release();
    return std::unique_ptr<Engine>(typed);
}
std::unique_ptr<SlidingWindowAsrManager> makeSlidingWindowEngine(const StreamingRecognizerConfig& config);
std::unique_ptr<StreamingNemotronMultilingualAsrManager> makeNemotronMultilingualEngine(
    const StreamingRecognizerConfig& config);

}  // namespace velomir
