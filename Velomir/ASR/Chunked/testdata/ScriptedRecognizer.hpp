#pragma once
// A recognizer for chunked-recognition tests: it "hears" a fixed script of tokens at global
// frames and answers every window decode with the script's tokens inside the window, and it
// records what it was asked. Peers share the script and the records, so a test sees the whole
// pool. Optional behaviour: lose tokens near a window's end (as real decodes do at a cut), wait
// for other decodes to overlap, fail one window, or spend a fixed compute time per window.
#include "Platform/Foundation/Cancellation.hpp"
#include "Velomir/ASR/Chunked/ChunkRecognizer.hpp"
#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/Foundation/AppLogger.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace velomir::testing {

struct ScriptToken {
    int token = 0;
    int frame = 0;
    float confidence = 0.9f;
    int duration = 1;
};

struct ScriptedCall {
    ChunkDecodeRequest request;  // samples dropped except their count
    size_t sampleCount = 0;
    float firstSample = 0;
};

struct RecognizerScript {
    std::vector<ScriptToken> tokens;  // ascending frames
    TokenVocabulary vocabulary;
    std::optional<AsrModelVersion> version = AsrModelVersion::v3;
    bool usesMelChunkContext = false;
    int parallelChunkConcurrency = 4;
    bool dualDecodeArbitration = false;
    bool seamGapRepair = true;
    int edgeLossFrames = 0;         // tokens this close to the end of a non-last window are lost
    int awaitConcurrentCalls = 1;   // the first calls wait (bounded) until this many are in flight
    std::function<void(const ChunkDecodeRequest&)> beforeDecode;  // may throw or wait
    // Replaces the script's answer, for decodes a real decoder could return.
    std::function<ChunkDecodeResult(const ChunkDecodeRequest&)> answer;
    std::chrono::microseconds computeCost{0};  // busy work per window, for benchmarks

    // Shared records.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<ScriptedCall> calls;
    std::vector<int> completedOffsets;
    int inFlight = 0;
    int maxInFlight = 0;
    int peersMade = 0;
};

class ScriptedRecognizer final : public ChunkRecognizer {
public:
    explicit ScriptedRecognizer(std::shared_ptr<RecognizerScript> script)
        : script_(std::move(script)),
          config_(16000, TdtConfig::defaultConfig(), 1024, script_->parallelChunkConcurrency, true,
                  480000, std::nullopt, script_->dualDecodeArbitration, script_->seamGapRepair,
                  1.5) {}

    const ASRConfig& config() const override { return config_; }
    std::optional<AsrModelVersion> loadedVersion() const override { return script_->version; }
    bool usesMelChunkContext() const override { return script_->usesMelChunkContext; }
    int decoderLayerCount() const override {
        return script_->version == AsrModelVersion::tdtCtc110m ? 1 : 2;
    }
    std::unique_ptr<ChunkRecognizer> makePeer() const override {
        std::lock_guard lock(script_->mutex);
        ++script_->peersMade;
        return std::make_unique<ScriptedRecognizer>(script_);
    }
    const TokenVocabulary& vocabulary() const override { return script_->vocabulary; }

    ChunkDecodeResult decodeChunk(const ChunkDecodeRequest& request, TdtDecoderState&) override {
        RecognizerScript& s = *script_;
        foundation::checkCancellation();
        {
            std::unique_lock lock(s.mutex);
            ScriptedCall call{request, request.samples.size(), request.samples.empty() ? 0.0f
                                                                                      : request.samples[0]};
            call.request.samples.clear();
            s.calls.push_back(std::move(call));
            s.maxInFlight = std::max(s.maxInFlight, ++s.inFlight);
            s.changed.notify_all();
            if (s.calls.size() <= size_t(s.awaitConcurrentCalls))
                s.changed.wait_for(lock, std::chrono::seconds(2),
                                   [&] { return s.inFlight >= s.awaitConcurrentCalls; });
        }
        struct Leave {
            RecognizerScript& s;
            int offset;
            ~Leave() {
                std::lock_guard lock(s.mutex);
                --s.inFlight;
                s.completedOffsets.push_back(offset);
                s.changed.notify_all();
            }
        } leave{s, request.globalFrameOffset};
        if (s.beforeDecode) s.beforeDecode(request);
        if (s.computeCost.count() > 0) spend(s.computeCost);

        if (s.answer) return s.answer(request);
        const int frames = request.actualAudioFrames.value_or(
            int(request.unpaddedLength.value_or(int(request.samples.size())) / 1280));
        const int first = request.globalFrameOffset +
                          (request.startFrame ? *request.startFrame : request.contextFrameAdjustment);
        int end = request.globalFrameOffset + request.contextFrameAdjustment + frames;
        if (!request.isLastChunk) end -= s.edgeLossFrames;
        ChunkDecodeResult result;
        result.encoderFrameCount = frames;
        for (const ScriptToken& t : s.tokens) {
            if (t.frame < first || t.frame >= end) continue;
            TdtHypothesis& h = result.hypothesis;
            if (request.emitFromFrame && t.frame < *request.emitFromFrame) {
                h.suppressedTokens.push_back(t.token);
                h.suppressedTimestamps.push_back(t.frame);
                continue;
            }
            h.ySequence.push_back(t.token);
            h.timestamps.push_back(t.frame);
            h.tokenConfidences.push_back(t.confidence);
            h.tokenDurations.push_back(t.duration);
        }
        return result;
    }

    std::string tokensToText(const std::vector<int>& ids) const override {
        return displayText(script_->vocabulary, ids);
    }
    std::vector<TokenTiming> createTokenTimings(const std::vector<int>& ids,
                                                const std::vector<int>& timestamps,
                                                const std::vector<float>& confidences,
                                                const std::vector<int>& durations) const override {
        std::vector<TokenTiming> timings;
        for (size_t k = 0; k < ids.size(); ++k) {
            const auto found = script_->vocabulary.find(ids[k]);
            timings.push_back({found == script_->vocabulary.end() ? "" : found->second, ids[k],
                               timestamps[k] * 0.08, (timestamps[k] + std::max(durations[k], 1)) * 0.08,
                               confidences[k]});
        }
        return timings;
    }
    float calculateConfidence(int tokenCount, bool isEmpty,
                              const std::vector<float>& confidences) const override {
        if (isEmpty) return 0.1f;
        if (confidences.empty() || int(confidences.size()) != tokenCount) return 0.5f;
        float sum = 0;
        for (float c : confidences) sum += c;
        return std::clamp(sum / float(tokenCount), 0.1f, 1.0f);
    }

private:
    static void spend(std::chrono::microseconds cost) {
        const auto until = std::chrono::steady_clock::now() + cost;
        volatile double sink = 0;
        while (std::chrono::steady_clock::now() < until)
            for (int k = 0; k < 1000; ++k) sink = sink + k * 0.5;
    }

    std::shared_ptr<RecognizerScript> script_;
    ASRConfig config_;
};

// A vocabulary and script for a list of words, one token per word ("▁word"), a word every
// `spacingFrames` frames from `firstFrame`. Ids start at 1; equal words share an id.
inline void scriptWords(RecognizerScript& script, const std::vector<std::string>& words,
                        int firstFrame, int spacingFrames) {
    std::unordered_map<std::string, int> ids;
    for (const auto& [id, piece] : script.vocabulary) ids[piece] = int(id);
    int frame = firstFrame;
    for (const std::string& word : words) {
        const std::string piece = "\u2581" + word;
        auto [found, inserted] = ids.try_emplace(piece, int(ids.size()) + 1);
        if (inserted) script.vocabulary[found->second] = piece;
        script.tokens.push_back({found->second, frame});
        frame += spacingFrames;
    }
}

}  // namespace velomir::testing
