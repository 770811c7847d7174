#pragma once
// The package's own synthesis calls: one text, one voice (by name from the bound model store,
// or as voice data), as a stream of frames or collected into a WAV file's bytes. They read the
// model store bound on the calling thread (PocketTtsSessionFactory.hpp).
#include "Velomir/TTS/Pocket/PocketTtsFrameModels.hpp"
#include "Velomir/TTS/Pocket/PocketTtsFrameStream.hpp"
#include "Velomir/TTS/Pocket/PocketTtsLanguage.hpp"
#include "Velomir/TTS/Pocket/PocketTtsVoiceData.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace velomir::PocketTtsSynthesizer {

struct SynthesisRequest {
    float temperature = 0.7f;
    std::int64_t maxTokensPerChunk = 50;
    std::optional<std::uint64_t> seed;  // none: a fresh random seed
    PocketTtsLanguage language = PocketTtsLanguage::english;
};

// Logs "PocketTTS streaming synthesis with custom voice: ..." and returns the frames: on the
// stateful placement those of a session sent the whole text at once, else a streaming
// generator's over the text's chunks. Throws the context, budget and "not loaded" errors before
// any frame. Blocks only to start.
FrameStream synthesizeStreaming(const std::string& text, const PocketTtsVoiceData& voiceData,
                                const SynthesisRequest& request);
FrameStream synthesizeStreaming(const std::string& text, const std::string& voiceName, const SynthesisRequest& request);

// Logs "PocketTTS synthesizing with custom voice: ...", collects every frame ("Generated <n>
// frames in <s>s"), filters when asked, encodes the normalized 24 kHz WAV ("Audio duration:
// <s>s"). A stream failure is thrown. Blocks.
SynthesisResult synthesize(const std::string& text, const PocketTtsVoiceData& voiceData,
                           const SynthesisRequest& request, bool postProcess);
SynthesisResult synthesize(const std::string& text, const std::string& voiceName, const SynthesisRequest& request,
                           bool postProcess);

// The 80 Hz high-pass, then (over more than two samples) the fixed −3 dB 6 kHz shelf biquad.
void applyOutputFilter(std::span<float> samples);

}  // namespace velomir::PocketTtsSynthesizer
