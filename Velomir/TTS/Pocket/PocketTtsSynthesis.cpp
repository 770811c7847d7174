/*
 * Turns a text and a voice into audio frames, and on request gathers them into one WAV. The calls
 * by voice name look the voice up and pass on to those taking voice data; synthesize in turn
 * drains the stream that synthesizeStreaming returns, so both forms share one generation path.
 * That path works out the voice's cache position, then the token budget, and only then picks a
 * session or a generator by the store's placement.
 */
#include "Velomir/TTS/Pocket/PocketTtsSynthesis.hpp"

#include "Platform/Foundation/FixedDecimal.hpp"
#include "Velomir/Audio/AudioWAV.hpp"
#include "Velomir/Foundation/Audio/AudioPostProcessor.hpp"
#include "Velomir/TTS/Pocket/PocketTTSError.hpp"
#include "Velomir/TTS/Pocket/PocketTtsInputArrays.hpp"
#include "Velomir/TTS/Pocket/PocketTtsModelStore.hpp"
#include "Velomir/TTS/Pocket/PocketTtsSession.hpp"
#include "Velomir/TTS/Pocket/PocketTtsSessionFactory.hpp"
#include "Velomir/TTS/Pocket/PocketTtsStreamingGenerator.hpp"
#include "Velomir/TTS/Pocket/PocketTtsSynthesizerLog.hpp"

#include <algorithm>
#include <chrono>

namespace velomir::PocketTtsSynthesizer {

namespace {

constexpr double kSampleRate = 24000;

}  // namespace

FrameStream synthesizeStreaming(const std::string& text, const PocketTtsVoiceData& voiceData,
                                const SynthesisRequest& request) {
    auto& store = requiredModelStore();
    logger().info("PocketTTS streaming synthesis with custom voice: " + quotedForLog(text));
    const auto position = voiceCachePosition(voiceData);
    // Computed ahead of the placement branch, so a bad token limit or an oversized voice throws
    // before a session or generator exists.
    const auto budget = textTokenBudget(request.maxTokensPerChunk, position);
    if (store.placement() == PocketTtsModelPlacement::aneState) {
        auto session = makeStateSession(voiceData, budget, request.seed, request.language, request.temperature);
        session->send(text);
        session->finishInput();
        // The stream is handed the session, since the local handle ends with this return.
        return session->frames().keeping(session);
    }
    auto generator = std::make_shared<StreamingGenerator>();
    generator->pack = plainPackModels(store);
    // The budget caps a lone sentence while 50 caps merging: with a budget of 200, a 120-token
    // sentence may stay whole if its frames fit, but short sentences are joined only up to 50
    // tokens.
    generator->chunks = chunkText(text, generator->pack.constants.tokenizer, budget, std::min<std::int64_t>(budget, 50),
                                  false, position, false, request.language);
    generator->voiceData = voiceData;
    generator->rng = SeededRNG(request.seed ? *request.seed : randomSeed());
    generator->temperature = request.temperature;
    generator->language = request.language;
    return makeFrameStream(std::move(generator));
}

FrameStream synthesizeStreaming(const std::string& text, const std::string& voiceName,
                                const SynthesisRequest& request) {
    return synthesizeStreaming(text, requiredModelStore().voiceData(voiceName), request);
}

SynthesisResult synthesize(const std::string& text, const PocketTtsVoiceData& voiceData,
                           const SynthesisRequest& request, bool postProcess) {
    logger().info("PocketTTS synthesizing with custom voice: " + quotedForLog(text));
    const auto start = std::chrono::steady_clock::now();
    auto frames = synthesizeStreaming(text, voiceData, request);
    SynthesisResult result;
    while (auto frame = frames.next()) {
        result.samples.insert(result.samples.end(), frame->samples.begin(), frame->samples.end());
        ++result.frameCount;
    }
    // Taken before filtering and encoding, so the logged time leaves both out.
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    logger().info("Generated " + std::to_string(result.frameCount) + " frames in " +
                  foundation::fixedDecimal(elapsed.count(), 2) + "s");
    if (postProcess) applyOutputFilter(result.samples);
    result.audio = AudioWAV::pcm16Data(result.samples, kSampleRate, true);
    logger().info("Audio duration: " +
                  foundation::fixedDecimal(static_cast<double>(result.samples.size()) / kSampleRate, 2) + "s");
    return result;
}

SynthesisResult synthesize(const std::string& text, const std::string& voiceName, const SynthesisRequest& request,
                           bool postProcess) {
    return synthesize(text, requiredModelStore().voiceData(voiceName), request, postProcess);
}

void applyOutputFilter(std::span<float> samples) {
    AudioPostProcessor::highPass(samples, static_cast<float>(kSampleRate), 80);
    if (samples.size() <= 2) return;
    // These are fixed numbers and don't follow kSampleRate. The gain is (b0+b1+b2)/(1+a1+a2) =
    // 1.0722/1.0722 = 1 at zero frequency and 0.9022/1.2744, about 0.708, at half the sample rate.
    constexpr float b0 = 0.84139514f, b1 = 0.085031606f, b2 = 0.14581876f, a1 = -0.10106043f, a2 = 0.17330593f;
    // The state starts at zero on each call, so a signal has to be filtered whole, not in pieces.
    float s1 = 0, s2 = 0;
    for (float& sample : samples) {
        const float x = sample;
        const float y = s1 + b0 * x;
        // Needs the old s2, so it must run before the next line replaces it.
        s1 = s2 + (b1 * x - a1 * y);
        s2 = b2 * x - a2 * y;
        sample = y;
    }
}

}  // namespace velomir::PocketTtsSynthesizer
