#pragma once
// What chunked long-audio recognition needs of a recognizer: one window decode on a decoder
// state of the caller's, text and timing assembly from token ids, and further recognizers that
// share the same loaded models for a worker pool. The recognition manager is the real one; tests
// script their own. Each recognizer serializes the calls made on it. The recognizer that calls
// ChunkProcessor::process is worker 0 of the pool: its decodeChunk runs on a pool thread while
// process is still running, so it must not hold its own (non-recursive) lock across process.
#include "Velomir/ASR/ASRConfig.hpp"
#include "Velomir/ASR/ASRResult.hpp"
#include "Velomir/ASR/AsrModelVersion.hpp"
#include "Velomir/ASR/Language.hpp"
#include "Velomir/ASR/TdtHypothesis.hpp"
#include "Velomir/ASR/TokenVocabulary.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velomir {

// One window for the decoder. The window is padded with zeros to the fixed model input length;
// frame numbers are encoder frames of 1280 samples.
struct ChunkDecodeRequest {
    std::vector<float> samples;
    std::optional<int> unpaddedLength;     // samples of real audio; the whole window when absent
    std::optional<int> actualAudioFrames;  // frames of real audio to decode
    int contextFrameAdjustment = 0;        // first window frame a fresh state decodes
    bool isLastChunk = false;
    int globalFrameOffset = 0;             // global frame of the window's frame 0
    std::optional<Language> language;
    std::optional<int> emitFromFrame;      // tokens before this global frame are held back
    std::optional<int> startFrame;         // first window frame to decode
    bool retriesEmptyDecode = true;        // an empty decode of audible audio is tried again
};

struct ChunkDecodeResult {
    TdtHypothesis hypothesis;  // timestamps are global frames
    int encoderFrameCount = 0;
};

class ChunkRecognizer {
public:
    virtual ~ChunkRecognizer() = default;

    virtual const ASRConfig& config() const = 0;
    // The version of the loaded model set; none when no models are loaded.
    virtual std::optional<AsrModelVersion> loadedVersion() const = 0;
    virtual bool usesMelChunkContext() const = 0;
    virtual int decoderLayerCount() const = 0;
    // Samples of silence every recording is heard after (LeadingSilence.hpp): what the loaded
    // model set asks for, 0 for most.
    virtual std::int64_t leadingSilenceSamples() const { return 0; }
    // A further recognizer with the same configuration and the same loaded model objects; nothing
    // is loaded again. Only called when models are loaded.
    virtual std::unique_ptr<ChunkRecognizer> makePeer() const = 0;

    // Decodes one window, retrying an empty decode of audible speech under the other length
    // policies, and updates `state` in place.
    virtual ChunkDecodeResult decodeChunk(const ChunkDecodeRequest& request,
                                          TdtDecoderState& state) = 0;

    // The pieces of the loaded vocabulary by token id; empty when no models are loaded. Seam
    // merging and gap repair read word starts and letter case from it.
    virtual const TokenVocabulary& vocabulary() const = 0;

    virtual std::string tokensToText(const std::vector<int>& tokenIds) const = 0;
    virtual std::vector<TokenTiming> createTokenTimings(const std::vector<int>& tokenIds,
                                                        const std::vector<int>& timestamps,
                                                        const std::vector<float>& confidences,
                                                        const std::vector<int>& durations) const = 0;
    virtual float calculateConfidence(int tokenCount, bool isEmpty,
                                      const std::vector<float>& tokenConfidences) const = 0;
};

}  // namespace velomir
