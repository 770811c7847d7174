#pragma once
// Every synthesizer made by its name over one config, the way a caller chooses among them:
//
//   SpeechSynthesizerConfig config;
//   config.neuTts.speaker = "tarno";
//   const auto synthesizer = makeSpeechSynthesizer("neutts", config);
//   const auto speech = synthesizer->synthesize("Good morning.", {});
//
// The config holds each engine's own config; the name says which one is read. The engine's
// config is validated before anything loads (its own error), then its manager is made over the
// models folder and loaded as the engine's own callers load it (NeuTTS and the Chatterbox
// engines load on their first call, Kokoro's phoneme road without its text front end); the
// synthesizer returned owns it, and its sessions stream as its engine can (Pocket frame by
// frame, every other engine piece by piece).
#include "Velomir/TTS/Chatterbox/ChatterboxSpeechConfig.hpp"
#include "Velomir/TTS/Lorimel/LorimelSpeechConfig.hpp"
#include "Velomir/TTS/LuxTTS/LuxTtsSpeechConfig.hpp"
#include "Velomir/TTS/NeuTTS/NeuTtsSpeechConfig.hpp"
#include "Velomir/TTS/Ostrel/OstrelSpeechConfig.hpp"
#include "Velomir/TTS/Kokoro/KokoroSpeechConfig.hpp"
#include "Velomir/TTS/Pocket/PocketSpeechConfig.hpp"
#include "Velomir/TTS/SpeechSynthesizer.hpp"
#include "Velomir/TTS/StyleTTS2/StyleTTS2SpeechConfig.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3SpeechConfig.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace velomir {

class KokoroAneManager;

struct SpeechSynthesizerConfig {
    // Where the engine's models are kept; none: the model cache. NeuTTS and the Chatterbox
    // engines always use the cache.
    std::optional<std::filesystem::path> modelsDirectory;
    // The voice an engine of named voices (Pocket, Kokoro) speaks when a call names none, made
    // ready as the engine loads; none: the engine's own default. The other engines ignore it.
    std::optional<std::string> voice;
    PocketSpeechConfig pocket;
    LuxTtsSpeechConfig luxTts;
    Supertonic3SpeechConfig supertonic;
    ChatterboxSpeechConfig chatterbox;
    ChatterboxNanoSpeechConfig chatterboxNano;
    KokoroSpeechConfig kokoro;
    StyleTTS2SpeechConfig styleTts2;
    NeuTtsSpeechConfig neuTts;
    OstrelSpeechConfig ostrel;
    LorimelSpeechConfig lorimel;
};

// "pocket", "luxtts", "supertonic", "chatterbox", "chatterbox-nano", "kokoro", "styletts2",
// "neutts", "ostrel", "lorimel".
std::span<const std::string_view> speechSynthesizerNames();

// UnknownEngineError for any other name; the engine's config's and manager's errors unchanged.
std::unique_ptr<SpeechSynthesizer> makeSpeechSynthesizer(std::string_view name, const SpeechSynthesizerConfig& config);

// Kokoro's manager itself, made and loaded as makeSpeechSynthesizer makes it, for a caller that
// needs its own calls beyond the face (its phonemes, its stage and model timings).
std::unique_ptr<KokoroAneManager> makeKokoroEngine(const SpeechSynthesizerConfig& config);

}  // namespace velomir
