/*
 * Turns one window of encoder frames into tokens with their confidences, frame times and
 * durations. The decode call sets up a DecodeRun, which primes the decoder model if nothing is
 * carried, walks the frames in the main loop and, on the final window, reads the tail again in the
 * flush. The joint model answers with a token and a duration: a blank moves the frame on, while an
 * emitted token is fed to the decoder model for the joint calls that follow. The caller's state
 * holds the predictor output meanwhile, and writeBack settles what is carried.
 */
#include "Velomir/ASR/Parakeet/TdtDecoderV3.hpp"

#include "Velomir/ASR/Parakeet/EncoderFrameView.hpp"
#include "Velomir/ASR/Parakeet/TdtWindowCarry.hpp"
#include "Velomir/ASR/Parakeet/TokenLanguageFilter.hpp"
#include "Velomir/Foundation/MLMultiArrayFill.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Platform/Foundation/Cancellation.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace velomir {
namespace {

using coreml::MLMultiArray;

// One joint answer after confidence, script filter and duration lookup.
struct Decision {
    int token = 0;
    float confidence = 0;
    int duration = 0;
};

// NaN and infinity become 0 and the rest is clamped to [0, 1], so 1.5 counts as 1 and one bad
// value cannot spoil the hypothesis's score.
float confidenceOf(float probability) {
    if (!std::isfinite(probability)) return 0;
    return std::max(0.0f, std::min(probability, 1.0f));
}

// The state of one decode call: the models, the reused buffers and the working state.
class DecodeRun {
public:
    DecodeRun(const ASRConfig& config, TdtModelInference& inference,
              const coreml::MLModel& decoderModel, const coreml::MLModel& jointModel,
              const EncoderFrameView& frames, TdtDecoderState& state, TdtDecoderState& working,
              const TdtWindowOptions& options, int effectiveFrames)
        : tdt_(config.tdtConfig), inference_(inference), decoderModel_(decoderModel),
          jointModel_(jointModel), frames_(frames), state_(state), working_(working),
          options_(options),
          buffers_(config.encoderHiddenSize), effectiveFrames_(effectiveFrames) {}

    // Zeroed LSTM state and a blank step, when nothing is carried.
    void primeIfFresh() {
        // With a last token but no predictor output nothing is primed: prepareProjection feeds
        // that token instead.
        if (state_.lastToken || state_.predictorOutput) return;
        fill(*work().hiddenState, 0);
        fill(*work().cellState, 0);
        state_.predictorOutput = projectionAfterStep(tdt_.blankId);
    }

    // Decodes from frame t on and returns where it stopped: at or past effectiveFrames when the
    // window ran out, with the overshoot of the last advance kept, or below it when the token cap
    // ended the loop.
    int mainLoop(int t, TdtHypothesis& hypothesis) {
        const int E = effectiveFrames_;
        int label = state_.lastToken.value_or(tdt_.blankId);
        int lastEmissionFrame = -1, symbolsAtFrame = 0, emitted = 0;
        while (t < E) {
            foundation::checkCancellation();
            prepareProjection(label);
            Decision decision = decide(t);
            int advance = advanceOf(decision);
            // The first zero-duration token at a frame stays there so that another may follow; a
            // second one moves on by a frame.
            if (decision.duration == 0 && decision.token != tdt_.blankId)
                advance = (t == lastEmissionFrame && symbolsAtFrame > 0) ? 1 : 0;
            int next = t + advance;
            // Blanks are not fed to the decoder model, so the prepared projection still holds and
            // just the joint is asked again. A blank advances at least one frame, so a token found
            // here is the first at its frame and may keep an advance of 0.
            while (decision.token == tdt_.blankId && next < E) {
                t = next;
                foundation::checkCancellation();
                decision = decide(t);
                advance = advanceOf(decision);
                next = t + advance;
            }
            // A token whose advance reaches the end of the window is dropped, neither recorded nor
            // fed: with 3 frames, a token at frame 0 lasting 4 gives next = 4, and 4 is returned.
            if (next >= E || decision.token == tdt_.blankId) {
                t = next;
                continue;
            }
            // The token that goes over the cap is itself dropped: with a cap of 2, the third is
            // read but not recorded.
            if (++emitted > tdt_.maxTokensPerChunk) {
                t = next;
                break;
            }
            record(hypothesis, decision.token, t + options_.frameOffset, decision.confidence,
                   advance);
            emittedAt_.insert({std::min(t, E - 1), decision.token});
            label = decision.token;
            state_.predictorOutput = projectionAfterStep(decision.token);
            const bool sameFrame = t == lastEmissionFrame;
            if (sameFrame && ++symbolsAtFrame < tdt_.maxSymbolsPerStep) {
                t = next;
            } else if (!sameFrame && tdt_.maxSymbolsPerStep > 1) {
                symbolsAtFrame = 1;
                lastEmissionFrame = t;
                t = next;
            } else {
                // The frame has used up its symbols, so decoding goes one frame beyond next. With
                // a limit of 1, 3 frames and zero-duration tokens, emissions fall on frames 0, 1,
                // 2, 2: the clamp holds t on the last frame, where the token cap bounds the
                // repeats.
                t = std::min(E - 1, next + 1);
                symbolsAtFrame = 0;
                lastEmissionFrame = -1;
            }
        }
        return t;
    }

    // The last window's tail: up to maxSymbolsPerStep joint calls over the last frames,
    // ending early after consecutiveBlankLimit blanks in a row. A token the decode has already
    // taken from the same frame is the same sound read again, and counts as a blank.
    void flush(int stopFrame, TdtHypothesis& hypothesis) {
        const int steps = tdt_.maxSymbolsPerStep, blankLimit = tdt_.consecutiveBlankLimit;
        if (steps < 1 || blankLimit < 1) return;
        const int E = effectiveFrames_;
        const int last = static_cast<int>(frames_.count()) - 1;
        int label = hypothesis.lastToken.value_or(state_.lastToken.value_or(tdt_.blankId));
        int tF = stopFrame, blanks = 0;
        for (int s = 0; s < steps; ++s) {
            foundation::checkCancellation();
            // Rotates over the stop frame, the last effective frame and the one before it. With 5
            // frames and a stop at 5, the reads are 4, 4, 3, 4, 4, 3.
            const int candidates[3] = {std::min(last, tF), std::min(last, E - 1),
                                       std::min(last, std::max(0, E - 2))};
            prepareProjection(label);
            const int frame = candidates[s % 3];
            const JointStepResult joint = inference_.runJointDecision(
                frames_, frame, jointModel_, buffers_, options_.language.has_value());
            const int duration = durationOf(joint.durationBin);
            // insert reports false for a pair already taken: token 5 read again at frame 2 counts
            // as a blank, while 5 at frame 1 is new.
            if (joint.tokenId == tdt_.blankId || !emittedAt_.insert({frame, joint.tokenId}).second) {
                ++blanks;
            } else {
                // Timed by tF and not by the frame read, with the bin's own duration, which may be
                // 0.
                record(hypothesis, joint.tokenId, options_.frameOffset + std::min(E - 1, tF),
                       confidenceOf(joint.probability), duration);
                label = joint.tokenId;
                state_.predictorOutput = projectionAfterStep(joint.tokenId);
                blanks = 0;
            }
            tF = std::min(E, tF + std::max(1, duration));
            if (blanks >= blankLimit) break;
        }
    }

private:
    TdtDecoderState& work() { return working_; }

    // A blank of duration 0 would have the same frame read again with the same inputs, so it moves
    // on by one.
    int advanceOf(const Decision& decision) const {
        return decision.token == tdt_.blankId ? std::max(1, decision.duration) : decision.duration;
    }

    // Negative bins lie outside the decoder's model; they count as 0 so the loop always moves on.
    int durationOf(int bin) const {
        return std::max(0, TdtModelInference::durationForBin(bin, tdt_.durationBins));
    }

    // Advances the working LSTM state by one token and returns the new projection without storing
    // it; callers that want it kept assign it to predictorOutput.
    std::shared_ptr<MLMultiArray> projectionAfterStep(int token) {
        auto output = inference_.runDecoderStep(token, work(), decoderModel_, buffers_);
        return TdtModelInference::requireMultiArray(*output, "decoder", "Invalid decoder output");
    }

    // Has to run before the joint is asked, as it fills the decoder step in the buffers the joint
    // call is given.
    void prepareProjection(int label) {
        auto projection = state_.predictorOutput ? state_.predictorOutput : projectionAfterStep(label);
        TdtModelInference::prepareDecoderStep(*projection, buffers_.decoderStep);
    }

    // The filter and the French rescue may swap the token and its confidence, but the duration
    // still comes from the joint's own bin. Blanks skip both.
    Decision decide(int t) {
        const int frame = std::min(t, effectiveFrames_ - 1);
        const bool filtering = options_.language.has_value();
        JointStepResult joint =
            inference_.runJointDecision(frames_, frame, jointModel_, buffers_, filtering);
        Decision decision{joint.tokenId, confidenceOf(joint.probability), 0};
        if (filtering && decision.token != tdt_.blankId) {
            TokenLanguageFilter::filterToken(decision.token, decision.confidence, joint.topKIds,
                                             joint.topKLogits, options_.language,
                                             options_.vocabulary, tdt_.blankId);
            if (options_.language == Language::french)
                TokenLanguageFilter::frenchRescue(decision.token, decision.confidence,
                                                  joint.topKIds, joint.topKLogits,
                                                  options_.vocabulary, tdt_.blankId);
        }
        decision.duration = durationOf(joint.durationBin);
        return decision;
    }

    // Tokens before the suppression frame add nothing to the score, yet still become lastToken,
    // since they are fed to the decoder model like the others. With an offset of 90 and a limit of
    // 95, frame 0 is set aside and frame 5 is kept.
    void record(TdtHypothesis& hypothesis, int token, int globalFrame, float confidence,
                int duration) const {
        if (!options_.suppressBeforeFrame || globalFrame >= *options_.suppressBeforeFrame) {
            hypothesis.ySequence.push_back(token);
            hypothesis.score += confidence;
            hypothesis.timestamps.push_back(globalFrame);
            hypothesis.tokenConfidences.push_back(confidence);
            hypothesis.tokenDurations.push_back(duration);
        } else {
            hypothesis.suppressedTokens.push_back(token);
            hypothesis.suppressedTimestamps.push_back(globalFrame);
        }
        hypothesis.lastToken = token;
    }

    const TdtConfig& tdt_;
    TdtModelInference& inference_;
    const coreml::MLModel& decoderModel_;
    const coreml::MLModel& jointModel_;
    const EncoderFrameView& frames_;
    TdtDecoderState& state_;    // the caller's: holds the predictor output while decoding
    TdtDecoderState& working_;  // the hypothesis's copy: the LSTM arrays the steps advance
    const TdtWindowOptions& options_;
    TdtStepBuffers buffers_;
    int effectiveFrames_;
    std::set<std::pair<int, int>> emittedAt_;  // (window frame, token) of every emission
};

}  // namespace

TdtDecoderV3::TdtDecoderV3(ASRConfig config, AppLogger logger)
    : logger_(std::move(logger)), config_(std::move(config)) {}

TdtHypothesis TdtDecoderV3::decode(const std::shared_ptr<MLMultiArray>& encoderOutput,
                                   int encoderLength, int audioFrameCount,
                                   const coreml::MLModel& decoderModel,
                                   const coreml::MLModel& jointModel,
                                   TdtDecoderState& decoderState,
                                   const TdtWindowOptions& options) {
    TdtHypothesis hypothesis;
    // Set before the early returns, so that they too hand back a state.
    hypothesis.decState = decoderState;
    if (encoderLength < 2) return hypothesis;
    const EncoderFrameView frames(encoderOutput, encoderLength, config_.encoderHiddenSize);
    const int effectiveFrames = std::min(audioFrameCount, encoderLength);
    const int first = TdtWindowCarry::firstFrame(decoderState, options.frameShift, options.startFrame);
    if (first >= effectiveFrames) return hypothesis;

    // Saved first, as priming and emissions overwrite the caller's predictor output, while
    // writeBack is given the one held on entry.
    auto entryPredictorOutput = decoderState.predictorOutput;
    DecodeRun run(config_, modelInference_, decoderModel, jointModel, frames, decoderState,
                  *hypothesis.decState, options, effectiveFrames);
    run.primeIfFresh();
    const int stopFrame = run.mainLoop(first, hypothesis);
    if (options.finalWindow) run.flush(stopFrame, hypothesis);

    TdtWindowCarry::writeBack(decoderState,
                              {hypothesis.decState->hiddenState, hypothesis.decState->cellState,
                               entryPredictorOutput, hypothesis.lastToken, options.finalWindow,
                               stopFrame, effectiveFrames},
                              options.punctuationTokenIds);
    return hypothesis;
}

TdtDecoderV2::TdtDecoderV2(ASRConfig config) : config_(std::move(config)) {
    config_.tdtConfig.blankId = 1024;
}

TdtHypothesis TdtDecoderV2::decode(const std::shared_ptr<MLMultiArray>& encoderOutput,
                                   int encoderLength, int audioFrameCount,
                                   const coreml::MLModel& decoderModel,
                                   const coreml::MLModel& jointModel,
                                   TdtDecoderState& decoderState, TdtWindowOptions options) const {
    // options is a by-value copy, so the caller's hint stays as it was. With no language, decide
    // skips the filter.
    options.language.reset();
    options.vocabulary = nullptr;
    TdtDecoderV3 decoder(config_);
    return decoder.decode(encoderOutput, encoderLength, audioFrameCount, decoderModel, jointModel,
                          decoderState, options);
}

}  // namespace velomir
