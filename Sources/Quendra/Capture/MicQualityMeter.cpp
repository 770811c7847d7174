/*
 * Judges a microphone from a stream of short slices, each given as level, peak and length. update
 * tracks a noise floor and a voice level, classify turns them into a candidate quality, and the
 * reading changes only once that candidate has lasted. State carries over between calls, so slices
 * must arrive in time order; readings does this for a whole recording with a fresh meter.
 */
#include "Sources/Quendra/Capture/MicQualityMeter.hpp"

#include <algorithm>
#include <cmath>

namespace quendra {

bool isPoor(MicQuality quality) {
    return quality == MicQuality::quiet || quality == MicQuality::noisy || quality == MicQuality::tooLoud ||
           quality == MicQuality::noSignal;
}

MicQuality MicQualityMeter::classify(std::optional<float> floor, std::optional<float> voice, MicQuality current,
                                     float clipScore, float deadSeconds) {
    // Silence is tolerated for 5 s once a voice was heard, but only 2 s before that.
    if (deadSeconds >= (voice ? 5.0f : 2.0f)) return MicQuality::noSignal;
    if (clipScore >= 3 || (voice && *voice > -6)) return MicQuality::tooLoud;
    if (!floor) return MicQuality::waiting;
    std::optional<float> margin = voice ? std::optional(*voice - *floor) : std::nullopt;
    if (*floor > -35) {
        if (!margin || *margin < 15) return MicQuality::noisy;
    } else if (!voice) {
        return MicQuality::waiting;
    }
    // From here on a voice is known, so margin has a value. A floor above -50 blames noise for a
    // poor margin, a lower one a quiet voice.
    const MicQuality poor = *floor > -50 ? MicQuality::noisy : MicQuality::quiet;
    const float m = *margin;
    if (*voice < -65) {
        bool holding = current == MicQuality::fair || current == MicQuality::good;
        return m >= 15 || (holding && m >= 13.5f) ? MicQuality::fair : poor;
    }
    // Leaving a grade takes a lower margin than entering it, so small swings do not flip it: good
    // starts at 25 and holds to 23.5, fair starts at 15 and holds to 13.5. A margin of 24 stays
    // good but does not become good from fair.
    if (current == MicQuality::good) return m >= 23.5f ? MicQuality::good : m >= 13.5f ? MicQuality::fair : poor;
    if (m >= 25) return MicQuality::good;
    if (current == MicQuality::fair) return m >= 13.5f ? MicQuality::fair : poor;
    return m >= 15 ? MicQuality::fair : poor;
}

void MicQualityMeter::update(float levelDB, float peak, float seconds) {
    const bool dead = peak == 0 || levelDB < -95;
    // Dead slices leave the floor and voice alone, so a dropout does not pull the floor down.
    if (dead) {
        deadFor_ += seconds;
        heardSpeech_ = false;
    } else {
        deadFor_ = 0;
        heardSpeech_ = false;
        slotMin_ = std::min(slotMin_, levelDB);
        slotFor_ += seconds;
        if (slotFor_ >= 0.25f) {
            // The floor is the lowest level in eight slots of about 0.25 s plus the current one,
            // so it can rise again after roughly two seconds of louder sound.
            minima_[static_cast<size_t>(slot_)] = slotMin_;
            slot_ = (slot_ + 1) % 8;
            slotMin_ = infinity;
            slotFor_ = 0;
        }
        float lowest = std::min(*std::min_element(minima_.begin(), minima_.end()), slotMin_);
        floor_ = std::isfinite(lowest) ? std::optional(lowest) : std::nullopt;
        if (floor_ && levelDB > *floor_ + 8) {
            heardSpeech_ = true;
            if (!voice_) voice_ = levelDB;
            else *voice_ += (levelDB - *voice_) * (levelDB > *voice_ ? 0.3f : 0.05f);
        }
    }
    // With 50 ms slices the score loses 0.1 each time, so clipping slices in a row give 1, 1.9,
    // 2.8, 3.7 and pass the limit of 3 at the fourth.
    clipScore_ = std::max(clipScore_ - 2 * seconds, 0.0f) + (peak >= 0.98f ? 1.0f : 0.0f);

    const MicQuality candidate = classify(floor_, voice_, reading_.quality, clipScore_, dead ? deadFor_ : 0.0f);
    if (candidate == reading_.quality) {
        pendingFor_ = 0;
    } else {
        if (candidate == pending_) pendingFor_ += seconds;
        else {
            pending_ = candidate;
            pendingFor_ = seconds;
        }
        // A missing signal skips the half-second wait, having been timed in classify already.
        if (candidate == MicQuality::noSignal || pendingFor_ >= 0.5f) {
            reading_.quality = candidate;
            poorFor_ = 0;
            pendingFor_ = 0;
        }
    }
    if (isPoor(reading_.quality)) {
        poorFor_ += seconds;
        reading_.showHint = reading_.quality == MicQuality::noSignal || poorFor_ >= 3;
    } else {
        poorFor_ = 0;
        reading_.showHint = false;
    }
    if (voice_ && floor_) reading_.margin = *voice_ - *floor_;
}

std::vector<MicQualityMeter::Reading> MicQualityMeter::readings(std::span<const float> samples, int samplesPerSecond) {
    std::vector<Reading> list;
    // Below 20 the slice would be zero samples long and the loop would not advance.
    if (samplesPerSecond < 20) return list;
    const size_t slice = static_cast<size_t>(samplesPerSecond / 20);
    MicQualityMeter meter;
    for (size_t start = 0; start < samples.size(); start += slice) {
        auto part = samples.subspan(start, std::min(slice, samples.size() - start));
        float sum = 0, peak = 0;
        for (float sample : part) {
            sum += sample * sample;
            peak = std::max(peak, std::fabs(sample));
        }
        float rms = std::sqrt(sum / static_cast<float>(part.size()));
        // The lower bound avoids the logarithm of zero and puts pure silence at -120 dB.
        float level = 20 * std::log10(std::max(rms, 0.000001f));
        meter.update(level, peak, static_cast<float>(part.size()) / static_cast<float>(samplesPerSecond));
        list.push_back(meter.reading());
    }
    return list;
}

}  // namespace quendra
