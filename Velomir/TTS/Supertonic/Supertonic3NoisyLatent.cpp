/*
 * Builds the starting noise from predicted durations: each becomes samples and then frames, the
 * longest sets the common length, and noise is drawn for the whole batch before the part behind
 * each item's own frames is zeroed. Sizes are checked step by step against the 32-bit range, and
 * refusals go through fail(), which gives them one stage name. Randomness comes in as a function,
 * so a seeded source repeats the result.
 */
#include "Velomir/TTS/Supertonic/Supertonic3NoisyLatent.hpp"

#include "Velomir/Foundation/SplitMix64.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3Error.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>

namespace velomir {

namespace {

constexpr std::int64_t kLimit = std::numeric_limits<std::int32_t>::max();
constexpr float kTwoPi = 6.283185f;
// Keeps the logarithm finite when u1 is 0, and so limits a noise value to about 4.29 in size.
constexpr float kSmallestU1 = 0.0001f;
// 1 / 2^24: a 24-bit integer fits a float exactly, so the scaled values lie in [0, 1) without
// rounding up to 1.
constexpr float kUnit24 = 1.0f / 16777216.0f;

[[noreturn]] void fail(const std::string& text) { throw Supertonic3Error::inferenceFailed("noisy_latent", text); }

// Both factors must be non-negative. The division tests the limit before multiplying, and a zero
// factor skips it.
std::int64_t checkedProduct(std::int64_t a, std::int64_t b, const char* what) {
    if (a != 0 && b > kLimit / a) fail(std::string(what) + " exceeds the 32-bit range");
    return a * b;
}

// ⌊duration × rate⌋ in 32-bit float.
std::int64_t sampleCount(float duration, int sampleRate) {
    if (!std::isfinite(duration) || duration < 0) fail("duration " + std::to_string(duration) + " is not a finite, non-negative number");
    const float samples = duration * static_cast<float>(sampleRate);
    // As a float the limit rounds up to 2147483648, so the comparison is strict. An infinite
    // product is refused here too.
    if (!(samples < static_cast<float>(kLimit))) fail("audio of " + std::to_string(duration) + " s exceeds the 32-bit range");
    return static_cast<std::int64_t>(samples);
}

// Rounds up: 44,100 samples in chunks of 3072 give 47,171 / 3072 = 15 frames, and 0 samples give
// 0.
std::int64_t framesOf(std::int64_t samples, std::int64_t chunkSize) { return (samples + chunkSize - 1) / chunkSize; }

}  // namespace

Supertonic3RandomBits systemRandomBits() {
    std::random_device device;
    const std::uint64_t seed = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    return seededRandomBits(seed);
}

Supertonic3RandomBits seededRandomBits(std::uint64_t seed) {
    // Copying a std::function copies its callable. The shared pointer makes such copies continue
    // one sequence instead of each repeating it.
    auto generator = std::make_shared<SplitMix64>(seed);
    return [generator] { return generator->nextTop24(); };
}

std::vector<float> makeLatentMask(std::span<const std::int64_t> lengths, std::int64_t latentLength) {
    const auto width = static_cast<std::size_t>(std::max<std::int64_t>(latentLength, 0));
    std::vector<float> mask(lengths.size() * width, 0.0f);
    for (std::size_t item = 0; item < lengths.size(); ++item) {
        // A length past the row is cut, so the fill cannot run into the next item's row; a
        // negative one fills nothing.
        const auto live = static_cast<std::size_t>(std::clamp<std::int64_t>(lengths[item], 0, latentLength));
        std::fill_n(mask.begin() + static_cast<std::ptrdiff_t>(item * width), live, 1.0f);
    }
    return mask;
}

Supertonic3NoisyLatent makeNoisyLatent(std::span<const float> durations, int sampleRate, int baseChunkSize,
                                       int chunkCompressFactor, int latentDim, const Supertonic3RandomBits& random) {
    if (sampleRate <= 0 || baseChunkSize <= 0 || chunkCompressFactor <= 0 || latentDim <= 0)
        fail("configuration sizes must be positive (sample_rate " + std::to_string(sampleRate) + ", base_chunk_size " +
             std::to_string(baseChunkSize) + ", chunk_compress_factor " + std::to_string(chunkCompressFactor) +
             ", latent_dim " + std::to_string(latentDim) + ")");
    const std::int64_t chunkSize = checkedProduct(baseChunkSize, chunkCompressFactor, "the chunk size");
    const std::int64_t channels = checkedProduct(latentDim, chunkCompressFactor, "the channel count");

    std::vector<std::int64_t> frames;
    frames.reserve(durations.size());
    std::int64_t latentLength = 0;
    for (const float duration : durations) {
        frames.push_back(framesOf(sampleCount(duration, sampleRate), chunkSize));
        latentLength = std::max(latentLength, frames.back());
    }
    const auto batch = static_cast<std::int64_t>(durations.size());
    // Checked before the noise is allocated. Durations of 1 s and 0.5 s at the default sizes give
    // 2 × 144 × 15 = 4320 values; an empty batch gives 0.
    const std::int64_t count = checkedProduct(checkedProduct(batch, channels, "the latent"), latentLength, "the latent");

    Supertonic3NoisyLatent latent;
    latent.batchSize = batch;
    latent.channels = channels;
    latent.latentLength = latentLength;
    latent.noise.resize(static_cast<std::size_t>(count));
    for (auto& value : latent.noise) {
        // Separate statements fix which draw is u1 and which is u2; within one expression the
        // order of the two calls would be open.
        const float u1 = static_cast<float>(random() & 0xFFFFFFu) * kUnit24;
        const float u2 = static_cast<float>(random() & 0xFFFFFFu) * kUnit24;
        value = std::sqrt(-2.0f * std::log(std::max(u1, kSmallestU1))) * std::cos(kTwoPi * u2);
    }
    latent.mask = makeLatentMask(frames, latentLength);
    // Padding is drawn first and overwritten here, so the number of draws depends on the sizes
    // alone.
    for (std::int64_t item = 0; item < batch; ++item) {
        const auto own = frames[static_cast<std::size_t>(item)];
        if (own >= latentLength) continue;
        for (std::int64_t channel = 0; channel < channels; ++channel) {
            // Start of one channel's frames. For item 1, channel 0 of the 15-frame example this is
            // 144 × 15 = 2160, and with 8 frames of its own, frames 8 to 14 are cleared.
            const auto row = latent.noise.begin() + static_cast<std::ptrdiff_t>((item * channels + channel) * latentLength);
            std::fill(row + own, row + latentLength, 0.0f);
        }
    }
    return latent;
}

}  // namespace velomir
