// The blank-span rescue: stretches of loud audio that decoded to no word are decoded a second
// time from a fresh decoding state and their tokens spliced into the transcript at their time.
//
// The tracker hears every chunk decoded outside a rescue, in 80 ms windows (one encoder frame,
// 1280 samples; a remainder is not heard). A window whose RMS is at least the threshold is loud.
// A loud window opens a span, with up to 3 quiet windows heard before it as pre-roll; 2 quiet
// windows in a row close it (so does the stream's end). A span of at least 2 loud windows and at
// most 15 s of audio is blank when no transcript token with a letter, mark or digit starts
// between the frame before its first loud window and 5 frames after its last one. A blank span's
// audio, padded with zeros to whole chunks and one chunk of silence more, goes through the chunk
// pipeline again from a fresh state (forced prefix seeded, time base at the audio's first frame,
// no partial transcripts); every field of the live decoding is saved before and restored after,
// the model state as detached copies since output backings are written again by the pass. When
// the pass yields a lexical token, its tokens but the language tags (times past the span's end
// clamped to it) are inserted where their time falls, the partial callback hears the new
// transcript and "Blank-span rescue recovered N token(s) ..." is logged; otherwise "... found no
// lexical content ..." is, and the transcript stays. A failing pass leaves nothing of its own.
//
// VELOMIR_RESCUE_RMS_THRESHOLD (a number, 0.0025 otherwise; 0 or less turns the rescue off) and
// VELOMIR_DISABLE_BLANK_RESCUE (set: off, unless "0", "false" or "no" in any case) are read once
// per process.
#include "Velomir/ASR/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.hpp"

#include "Velomir/ASR/Streaming/Nemotron/NemotronMultilingualTokenizer.hpp"
#include "Velomir/ASR/Vocabulary/ContextBiasingConstants.hpp"
#include "Velomir/Foundation/Audio/AudioValidation.hpp"

#include "Platform/CoreML/MLMultiArray.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace velomir {
namespace {

constexpr std::size_t kRescueWindowSamples = 1280;
constexpr std::size_t kPreRollSamples = 3 * kRescueWindowSamples;
constexpr std::size_t kSpanAudioLimit = 240000;  // 15 s
constexpr std::int64_t kClosingQuietWindows = 2;
constexpr std::int64_t kMinimumSpeechWindows = 2;
constexpr double kRescueFrameSeconds = 0.08;
constexpr std::int64_t kMarginFramesBefore = 1, kMarginFramesAfter = 5;
constexpr double kRescueSampleRate = 16000;

float blankRescueRmsThreshold() {
    static const float threshold =
        ContextBiasingConstants::environmentFloat("VELOMIR_RESCUE_RMS_THRESHOLD").value_or(0.0025f);
    return threshold;
}

bool blankRescueEnabled() {
    static const bool enabled = [] {
        const char* value = std::getenv("VELOMIR_DISABLE_BLANK_RESCUE");
        return !value || StreamingNemotronMultilingualAsrManager::isExplicitlyFalse(std::string_view(value));
    }();
    return enabled;
}

// A copy that shares no storage with `array` (null stays null).
std::shared_ptr<coreml::MLMultiArray> detachedCopy(const std::shared_ptr<coreml::MLMultiArray>& array) {
    if (!array) return nullptr;
    auto copy = coreml::MLMultiArray::make(array->shape(), array->dataType());
    if (array->isDense())
        std::memcpy(copy->dataPointer(), array->dataPointer(), copy->byteLength());
    else
        for (std::size_t i = 0; i < array->count(); ++i) copy->setValue(i, array->value(i));
    return copy;
}

}  // namespace

struct StreamingNemotronMultilingualAsrManager::RescueSnapshot {
    ArrayRef cacheChannel, cacheTime, cacheLen;
    std::shared_ptr<coreml::MLState> encoderState;
    ArrayRef melCache, hState, cState;
    std::int32_t lastToken = 0;
    ArrayRef prefetchedMel, prefetchedEncoded, prefetchedEncoderProj, prefetchedCacheChannel, prefetchedCacheTime,
        prefetchedCacheLen;
    std::int64_t absoluteFrameBase = 0, chunkCount = 0, processedChunks = 0, vadConsecutiveLowChunks = 0;
    StreamingTranscriptCallback partialCallback;
};

bool StreamingNemotronMultilingualAsrManager::blankRescueActive() {
    return blankRescueEnabled() && blankRescueRmsThreshold() > 0;
}

bool StreamingNemotronMultilingualAsrManager::containsAlphanumeric(std::string_view text) {
    const auto scalars = unicode::codePoints(text);
    return std::any_of(scalars.begin(), scalars.end(),
                       [](char32_t c) { return unicode::isLetter(c) || unicode::isMark(c) || unicode::isNumber(c); });
}

void StreamingNemotronMultilingualAsrManager::accumulateRescueSpanLocked(std::span<const float> samples,
                                                                         std::int64_t startFrame) {
    const float threshold = blankRescueRmsThreshold();
    const std::size_t windows = samples.size() / kRescueWindowSamples;
    for (std::size_t k = 0; k < windows; ++k) {
        const auto window = samples.subspan(k * kRescueWindowSamples, kRescueWindowSamples);
        const std::int64_t frame = startFrame + std::int64_t(k);
        const bool loud = AudioValidation::rms(window) >= threshold;
        if (rescueSpanOpen_ && !loud) {
            ++rescueSilentWindowRun_;
        } else if (rescueSpanOpen_) {
            rescueSilentWindowRun_ = 0;
            rescueSpanLastSpeechFrame_ = frame;
            ++rescueSpanSpeechWindows_;
        } else if (loud) {
            rescueSpanOpen_ = true;
            rescueSpanStartFrame_ = frame;
            rescueSpanLastSpeechFrame_ = frame;
            rescueSpanSpeechWindows_ = 1;
            rescueSilentWindowRun_ = 0;
            rescueSpanAudio_ = rescuePreRollTail_;
            rescueSpanPreRollFrames_ = std::int64_t(rescuePreRollTail_.size() / kRescueWindowSamples);
            rescueSpanOverflowed_ = false;
        }

        if (rescueSpanOpen_ && !rescueSpanOverflowed_) {
            rescueSpanAudio_.insert(rescueSpanAudio_.end(), window.begin(), window.end());
            if (rescueSpanAudio_.size() > kSpanAudioLimit) {
                rescueSpanOverflowed_ = true;
                rescueSpanAudio_.clear();
                rescueSpanAudio_.shrink_to_fit();
            }
        } else if (!rescueSpanOpen_) {
            rescuePreRollTail_.insert(rescuePreRollTail_.end(), window.begin(), window.end());
            if (rescuePreRollTail_.size() > kPreRollSamples)
                rescuePreRollTail_.erase(rescuePreRollTail_.begin(),
                                         rescuePreRollTail_.end() - std::ptrdiff_t(kPreRollSamples));
        }
        if (rescueSpanOpen_ && rescueSilentWindowRun_ >= kClosingQuietWindows) closeRescueSpanLocked();
    }
}

void StreamingNemotronMultilingualAsrManager::closeRescueSpanLocked() {
    const auto audio = std::move(rescueSpanAudio_);
    const auto start = rescueSpanStartFrame_, lastSpeech = rescueSpanLastSpeechFrame_;
    const auto speechWindows = rescueSpanSpeechWindows_, preRoll = rescueSpanPreRollFrames_;
    const bool overflowed = rescueSpanOverflowed_;
    rescueSpanOpen_ = false;
    rescueSpanAudio_.clear();
    rescueSpanSpeechWindows_ = 0;
    rescueSilentWindowRun_ = 0;
    rescueSpanOverflowed_ = false;
    rescuePreRollTail_.clear();
    if (overflowed || speechWindows < kMinimumSpeechWindows) return;

    const double from = double(start - kMarginFramesBefore) * kRescueFrameSeconds;
    const double to = double(lastSpeech + kMarginFramesAfter) * kRescueFrameSeconds;
    const bool heard = std::any_of(accumulatedTokenTimings_.begin(), accumulatedTokenTimings_.end(), [&](const auto& t) {
        return t.startTime >= from && t.startTime <= to && containsAlphanumeric(t.token);
    });
    if (heard) return;
    ++detectedBlankSpanCount_;
    runBlankRescueLocked(audio, start - preRoll, lastSpeech + 1);
}

void StreamingNemotronMultilingualAsrManager::runBlankRescueLocked(const std::vector<float>& audio,
                                                                   std::int64_t firstFrame, std::int64_t endFrame) {
    const std::size_t chunkSamples = chunkSampleCount();
    if (!encoder_ || chunkSamples < 1 || !tokenizer_) return;

    RescueSnapshot saved{detachedCopy(cacheChannel_),
                         detachedCopy(cacheTime_),
                         detachedCopy(cacheLen_),
                         encoderState_,
                         detachedCopy(melCache_),
                         detachedCopy(hState_),
                         detachedCopy(cState_),
                         lastToken_,
                         prefetchedMel_,
                         prefetchedEncoded_,
                         prefetchedEncoderProj_,
                         prefetchedCacheChannel_,
                         prefetchedCacheTime_,
                         prefetchedCacheLen_,
                         absoluteFrameBase_,
                         chunkCount_,
                         processedChunks_,
                         vadConsecutiveLowChunks_,
                         std::move(partialCallback_)};
    partialCallback_ = nullptr;
    inBlankRescue_ = true;
    const std::size_t idsBefore = accumulatedTokenIds_.size(), timingsBefore = accumulatedTokenTimings_.size();
    const auto restore = [&] {
        cacheChannel_ = std::move(saved.cacheChannel);
        cacheTime_ = std::move(saved.cacheTime);
        cacheLen_ = std::move(saved.cacheLen);
        encoderState_ = std::move(saved.encoderState);
        melCache_ = std::move(saved.melCache);
        hState_ = std::move(saved.hState);
        cState_ = std::move(saved.cState);
        lastToken_ = saved.lastToken;
        prefetchedMel_ = std::move(saved.prefetchedMel);
        prefetchedEncoded_ = std::move(saved.prefetchedEncoded);
        prefetchedEncoderProj_ = std::move(saved.prefetchedEncoderProj);
        prefetchedCacheChannel_ = std::move(saved.prefetchedCacheChannel);
        prefetchedCacheTime_ = std::move(saved.prefetchedCacheTime);
        prefetchedCacheLen_ = std::move(saved.prefetchedCacheLen);
        absoluteFrameBase_ = saved.absoluteFrameBase;
        chunkCount_ = saved.chunkCount;
        processedChunks_ = saved.processedChunks;
        vadConsecutiveLowChunks_ = saved.vadConsecutiveLowChunks;
        partialCallback_ = std::move(saved.partialCallback);
        inBlankRescue_ = false;
    };

    std::vector<std::int64_t> newIds;
    std::vector<TokenTiming> newTimings;
    try {
        // A stateful encoder's state is replaced here, never written: the saved one stays intact.
        resetDecodingStateLocked();
        seedForcedPrefixLocked();
        absoluteFrameBase_ = std::max<std::int64_t>(0, firstFrame);
        std::vector<float> padded = audio;
        padded.resize((padded.size() + chunkSamples - 1) / chunkSamples * chunkSamples + chunkSamples, 0.0f);
        for (std::size_t offset = 0; offset < padded.size(); offset += chunkSamples)
            processChunkLocked(std::span<const float>(padded.data() + offset, chunkSamples), std::nullopt);
    } catch (...) {
        accumulatedTokenIds_.resize(idsBefore);
        accumulatedTokenTimings_.resize(timingsBefore);
        restore();
        throw;
    }
    for (auto id = accumulatedTokenIds_.begin() + std::ptrdiff_t(idsBefore); id != accumulatedTokenIds_.end(); ++id)
        if (!config_.langTagTokenIds.contains(*id)) newIds.push_back(*id);
    const double spanEnd = double(endFrame) * kRescueFrameSeconds;
    newTimings.assign(accumulatedTokenTimings_.begin() + std::ptrdiff_t(timingsBefore), accumulatedTokenTimings_.end());
    for (auto& timing : newTimings)
        if (timing.startTime > spanEnd) {
            timing.startTime = spanEnd;
            timing.endTime = spanEnd + kRescueFrameSeconds;
        }
    accumulatedTokenIds_.resize(idsBefore);
    accumulatedTokenTimings_.resize(timingsBefore);

    const bool lexical = std::any_of(newIds.begin(), newIds.end(), [&](std::int64_t id) {
        return containsAlphanumeric(tokenizer_->piece(id).value_or(""));
    });
    const auto where = "s span at frame " + std::to_string(firstFrame);
    const auto seconds = foundation::fixedDecimal(double(audio.size()) / kRescueSampleRate, 2);
    if (!lexical) {
        logger_.info("Blank-span rescue found no lexical content in a " + seconds + where);
        restore();
        return;
    }
    const double insertAt =
        newTimings.empty() ? double(std::max<std::int64_t>(0, firstFrame)) * kRescueFrameSeconds : newTimings.front().startTime;
    const auto timingPosition = std::find_if(accumulatedTokenTimings_.begin(), accumulatedTokenTimings_.end(),
                                             [&](const TokenTiming& t) { return t.startTime > insertAt; });
    const auto laterTimings = std::size_t(timingPosition - accumulatedTokenTimings_.begin());
    // The id of the first later timing: past as many non-tag ids as timings stand before it.
    std::size_t idPosition = 0;
    for (std::size_t words = 0; idPosition < accumulatedTokenIds_.size(); ++idPosition) {
        if (config_.langTagTokenIds.contains(accumulatedTokenIds_[idPosition])) continue;
        if (words++ == laterTimings) break;
    }
    accumulatedTokenIds_.insert(accumulatedTokenIds_.begin() + std::ptrdiff_t(idPosition), newIds.begin(), newIds.end());
    accumulatedTokenTimings_.insert(timingPosition, newTimings.begin(), newTimings.end());
    ++blankRescueCount_;
    logger_.info("Blank-span rescue recovered " + std::to_string(newIds.size()) + " token(s) from a " + seconds + where);
    restore();
    if (partialCallback_) partialCallback_(tokenizer_->decode(accumulatedTokenIds_).text);
}

}  // namespace velomir
