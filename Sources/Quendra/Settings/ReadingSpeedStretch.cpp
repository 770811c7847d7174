// The offline measurement of the pitch-keeping stretch: a tone through the player's stretcher,
// pulled as an output pulls it, with silence following the tone as a player gives it.
#include "Platform/AVFoundation/Playback/TimeStretcher.hpp"
#include "Sources/Quendra/Settings/ReadingSpeed.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

namespace quendra {

namespace {

constexpr double kRate = 24000;
constexpr std::size_t kPull = 480;           // frames per output pull
constexpr std::size_t kMostFrames = 72'000;  // 3 s of output
constexpr float kSound = 0.01f;

std::vector<float> tone(double seconds) {
    const double frames = std::round(seconds * kRate);
    if (!std::isfinite(frames) || frames < 0 || frames > double(UINT32_MAX))
        throw std::invalid_argument("a test tone of " + std::to_string(seconds) + " s cannot be made");
    std::vector<float> samples(static_cast<std::size_t>(frames));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(std::sin(2 * std::numbers::pi * 220 * double(i) / kRate) * 0.5);
    return samples;
}

// The next `out.size()` frames of the tone followed by silence, from `position` on.
void fill(const std::vector<float>& source, std::size_t& position, std::span<float> out) {
    for (float& sample : out) sample = position < source.size() ? source[position] : 0.0f, ++position;
}

}  // namespace

StretchedTone stretchedLength(double rate, double seconds) {
    const auto input = tone(seconds);
    std::optional<avfoundation::TimeStretcher> stretcher;
    if (rate != 1) {
        stretcher.emplace(kRate, 1);
        stretcher->setRate(rate);
    }
    std::array<float, kPull> block{};
    std::size_t position = 0;
    std::int64_t first = -1, last = -1;
    for (std::size_t rendered = 0; rendered < kMostFrames; rendered += kPull) {
        if (!stretcher) {
            fill(input, position, block);
        } else {
            std::array<float, kPull> feed{};
            while (stretcher->available() < kPull) {
                fill(input, position, feed);
                stretcher->put(feed);
            }
            stretcher->take(block);
        }
        for (std::size_t i = 0; i < kPull; ++i) {
            if (std::fabs(block[i]) <= kSound) continue;
            last = static_cast<std::int64_t>(rendered + i);
            if (first < 0) first = last;
        }
    }
    if (first < 0) return {};
    return {double(first) / kRate, double(last - first + 1) / kRate};
}

}  // namespace quendra
