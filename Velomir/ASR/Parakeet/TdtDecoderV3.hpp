#pragma once
// Greedy token-and-duration transducer decoding of one window of encoder frames. The in-out
// decoder state carries the prediction network's state, the last token and the frame carry from
// one window to the next. One decoder decodes one window at a time (its prediction options are
// rewritten before every model call). Blocking; checks the current cancellation token.
#include "Velomir/ASR/ASRConfig.hpp"
#include "Velomir/ASR/Language.hpp"
#include "Velomir/ASR/TdtHypothesis.hpp"
#include "Velomir/ASR/Parakeet/TdtModelInference.hpp"
#include "Velomir/ASR/TokenVocabulary.hpp"
#include "Velomir/Foundation/AppLogger.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>

namespace coreml {
class MLModel;
class MLMultiArray;
}  // namespace coreml

namespace velomir {

// Where a window sits in the audio and how its tokens are treated.
struct TdtWindowOptions {
    int frameShift = 0;        // added to the carried time jump to find the first frame
    bool finalWindow = false;  // the window ends the audio: flush after the main loop
    int frameOffset = 0;       // added to every emitted frame to give global frames
    // Script filter hint; with one, the joint's top-K outputs are read.
    std::optional<Language> language = std::nullopt;
    const TokenVocabulary* vocabulary = nullptr;  // pieces for the script filter
    // Tokens after which the predictor output is not carried; absent: {7883, 7956, 8020}.
    std::optional<std::set<std::int64_t>> punctuationTokenIds = std::nullopt;
    // Global frame before which emitted tokens are set aside.
    std::optional<int> suppressBeforeFrame = std::nullopt;
    // First frame to decode; derived from the carry when absent.
    std::optional<int> startFrame = std::nullopt;
};

class TdtDecoderV3 {
public:
    explicit TdtDecoderV3(ASRConfig config, AppLogger logger = AppLogger("TDT"));

    // Throws ASRError.processingFailed for bad model outputs, the models' own errors, and
    // foundation::CancellationError. On a failure the state keeps what the steps before made.
    TdtHypothesis decode(const std::shared_ptr<coreml::MLMultiArray>& encoderOutput,
                         int encoderLength, int audioFrameCount,
                         const coreml::MLModel& decoderModel, const coreml::MLModel& jointModel,
                         TdtDecoderState& decoderState, const TdtWindowOptions& options = {});

    const ASRConfig& config() const noexcept { return config_; }
    const AppLogger& logger() const noexcept { return logger_; }

private:
    AppLogger logger_;
    ASRConfig config_;
    TdtModelInference modelInference_;
};

// The decoder of models whose vocabulary has 1024 pieces: blank id 1024, no language filter.
class TdtDecoderV2 {
public:
    explicit TdtDecoderV2(ASRConfig config);

    TdtHypothesis decode(const std::shared_ptr<coreml::MLMultiArray>& encoderOutput,
                         int encoderLength, int audioFrameCount,
                         const coreml::MLModel& decoderModel, const coreml::MLModel& jointModel,
                         TdtDecoderState& decoderState, TdtWindowOptions options = {}) const;

    const ASRConfig& config() const noexcept { return config_; }

private:
    ASRConfig config_;
};

}  // namespace velomir
