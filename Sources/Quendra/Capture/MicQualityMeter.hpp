#pragma once
// The microphone grade the recording bar shows, from nothing but each buffer's level, peak and
// length: a noise floor over the last two seconds of live buffers, a smoothed voice level,
// clipping and dead (digital) silence, graded with hysteresis and debounced, with a hint once a
// poor grade has lasted. A plain value, fed once per buffer under the recorder's lock.
#include "Platform/Foundation/RawValue.hpp"

#include <array>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace quendra {

enum class MicQuality { waiting, good, fair, quiet, noisy, tooLoud, noSignal };

bool isPoor(MicQuality quality);

class MicQualityMeter {
public:
    struct Reading {
        MicQuality quality = MicQuality::waiting;
        bool showHint = false;
        std::optional<float> margin;  // voice minus noise floor, dB
        bool operator==(const Reading&) const = default;
    };

    // `levelDB` is 20 log10 of the buffer's RMS (floored at -120), `peak` its largest absolute
    // sample, `seconds` its length.
    void update(float levelDB, float peak, float seconds);
    const Reading& reading() const { return reading_; }
    bool heardSpeech() const { return heardSpeech_; }

    // The candidate grade before debouncing.
    static MicQuality classify(std::optional<float> floor, std::optional<float> voice, MicQuality current,
                               float clipScore, float deadSeconds);
    // One reading per slice of rate / 20 samples from a fresh meter.
    static std::vector<Reading> readings(std::span<const float> samples, int samplesPerSecond);

private:
    static constexpr float infinity = std::numeric_limits<float>::infinity();
    Reading reading_;
    bool heardSpeech_ = false;
    std::optional<float> floor_;
    std::array<float, 8> minima_{infinity, infinity, infinity, infinity, infinity, infinity, infinity, infinity};
    int slot_ = 0;
    float slotMin_ = infinity;
    float slotFor_ = 0;
    std::optional<float> voice_;
    float clipScore_ = 0;
    float deadFor_ = 0;
    MicQuality pending_ = MicQuality::waiting;
    float pendingFor_ = 0;
    float poorFor_ = 0;
};

}  // namespace quendra

template <>
struct foundation::RawValues<quendra::MicQuality> {
    static constexpr std::array<std::string_view, 7> names{"waiting", "good", "fair", "quiet", "noisy", "tooLoud", "noSignal"};
};
