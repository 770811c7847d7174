/*
 * Samples travel one of two ways: straight into a plain queue while there is nothing to change, or
 * through SoundTouch. put() picks the way and take() empties the queue before the engine, which
 * keeps the order because the queue accepts samples only while the engine is empty. Sizes in spans
 * count samples, but SoundTouch counts frames, hence the conversions by channels_. At the end of a
 * stream, flush() must come before the last take() calls, or the tail stays inside.
 */
#include "Platform/AVFoundation/Playback/TimeStretcher.hpp"

#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cmath>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace avfoundation {
namespace {

#if defined(__SSE__)
// Debian's libSoundTouch is built with -ffast-math, whose start-up code turns on flush-to-zero and
// denormals-are-zero (MXCSR bits 0x8040) for the whole process when the library loads. It loads
// before this library, whose start-up code runs next and turns them off again, so the process
// (the speech package's arithmetic above all) computes with IEEE floats.
constexpr unsigned flushToZeroAndDenormalsAreZero = 0x8040;
// Exists for its initializer's side effect while the library loads. Only the two bits are cleared,
// so rounding and exception masks stay as they were.
[[maybe_unused]] const bool ieeeFloatsRestored = [] {
    _mm_setcsr(_mm_getcsr() & ~flushToZeroAndDenormalsAreZero);
    return true;
}();
#endif

}  // namespace

struct TimeStretcher::Engine {
    soundtouch::SoundTouch touch;
};

// Channels are clamped to at least 1 because every frame count here divides by channels_.
TimeStretcher::TimeStretcher(double sampleRate, int channels)
    : engine_(std::make_unique<Engine>()), channels_(std::clamp(channels, 1, 16)) {
    auto& touch = engine_->touch;
    touch.setSampleRate(static_cast<unsigned>(std::lround(std::max(1.0, sampleRate))));
    touch.setChannels(static_cast<unsigned>(channels_));
    // Short sequences and windows suit speech: fewer echoes and less delay than the music defaults.
    touch.setSetting(SETTING_SEQUENCE_MS, 40);
    touch.setSetting(SETTING_SEEKWINDOW_MS, 15);
    touch.setSetting(SETTING_OVERLAP_MS, 8);
    touch.setSetting(SETTING_USE_QUICKSEEK, 0);
}

// Defined here, where Engine is complete, as unique_ptr needs to delete it.
TimeStretcher::~TimeStretcher() = default;

void TimeStretcher::setRate(double rate) {
    // The negated comparison also turns away NaN; rate_ must stay positive since
    // pendingOutputFrames() divides by it.
    if (!(rate > 0) || !std::isfinite(rate)) return;
    rate_ = rate;
    engine_->touch.setTempo(rate);
}

void TimeStretcher::setPitch(double cents) {
    if (!std::isfinite(cents)) return;
    cents_ = cents;
    engine_->touch.setPitchSemiTones(cents / 100.0);
}

// Being back at rate 1 is not enough: while the engine holds older samples, new ones must follow
// them through it or they would overtake.
bool TimeStretcher::passesThrough() const {
    const auto& touch = engine_->touch;
    return rate_ == 1 && cents_ == 0 && touch.numSamples() == 0 && touch.numUnprocessedSamples() == 0;
}

void TimeStretcher::put(std::span<const float> samples) {
    const size_t frames = samples.size() / size_t(channels_);
    if (frames == 0) return;
    if (passesThrough()) {
        // Only whole frames are queued; a trailing partial frame is dropped.
        straight_.insert(straight_.end(), samples.begin(), samples.begin() + std::ptrdiff_t(frames * size_t(channels_)));
        return;
    }
    engine_->touch.putSamples(samples.data(), static_cast<unsigned>(frames));
}

size_t TimeStretcher::take(std::span<float> out) {
    // Rounds down to whole frames: a stereo request for 5 samples takes at most 4.
    size_t taken = std::min(straight_.size(), out.size() / size_t(channels_) * size_t(channels_));
    std::copy_n(straight_.begin(), taken, out.begin());
    straight_.erase(straight_.begin(), straight_.begin() + std::ptrdiff_t(taken));
    const size_t room = (out.size() - taken) / size_t(channels_);
    if (room > 0)
        taken += size_t(engine_->touch.receiveSamples(out.data() + taken, static_cast<unsigned>(room))) * size_t(channels_);
    return taken;
}

size_t TimeStretcher::available() const { return straight_.size() + size_t(engine_->touch.numSamples()) * size_t(channels_); }

double TimeStretcher::pendingOutputFrames() const {
    const auto& touch = engine_->touch;
    // Only unprocessed input is still to be stretched: 100 queued, 200 ready and 300 unprocessed
    // mono frames at rate 2 give 100 + 200 + 150 = 450.
    return double(straight_.size()) / channels_ + touch.numSamples() + touch.numUnprocessedSamples() / rate_;
}

void TimeStretcher::flush() { engine_->touch.flush(); }

// Rate and pitch stay set for what comes next.
void TimeStretcher::clear() {
    engine_->touch.clear();
    straight_.clear();
}

std::vector<float> TimeStretcher::stretched(std::span<const float> samples, double sampleRate, int channels, double rate) {
    TimeStretcher stretcher(sampleRate, channels);
    stretcher.setRate(rate);
    std::vector<float> out;
    std::vector<float> block(4096 * size_t(stretcher.channels()));
    auto drain = [&] {
        while (size_t taken = stretcher.take(block))
            out.insert(out.end(), block.begin(), block.begin() + std::ptrdiff_t(taken));
    };
    // A multiple of the clamped channel count, so no slice splits a frame.
    const size_t step = 4096 * size_t(stretcher.channels());
    for (size_t at = 0; at < samples.size(); at += step) {
        stretcher.put(samples.subspan(at, std::min(step, samples.size() - at)));
        drain();
    }
    stretcher.flush();
    drain();
    return out;
}

}  // namespace avfoundation
