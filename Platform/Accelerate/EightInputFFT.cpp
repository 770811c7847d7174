#include "Platform/Accelerate/EightInputFFT.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>

// The butterflies are written once on eight-float vectors; the entry point is built for AVX2
// with FMA and for the baseline, and the widest the processor runs is bound at load.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define EIGHT_INPUT_CLONES [[gnu::target_clones("arch=x86-64-v3", "default")]]
#else
#define EIGHT_INPUT_CLONES
#endif
#define EIGHT_INPUT_INLINE [[gnu::always_inline]] inline
// The helpers that take and return vectors are always inlined, so their calling convention
// (which differs with and without AVX) is never used; GCC and Clang both note it otherwise.
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace accelerate {
namespace {

using Lanes = float __attribute__((vector_size(32)));

EIGHT_INPUT_INLINE Lanes loadLanes(const float* from) {
    Lanes value;
    std::memcpy(&value, from, sizeof value);
    return value;
}

EIGHT_INPUT_INLINE void storeLanes(float* to, const Lanes& value) { std::memcpy(to, &value, sizeof value); }

// Every lane `value` (adding it to zeros would cost an addition and turn -0 into +0).
EIGHT_INPUT_INLINE Lanes broadcast(float value) {
    const Lanes first{value};
    return __builtin_shufflevector(first, first, 0, 0, 0, 0, 0, 0, 0, 0);
}

// Each calling thread's half-length sequence, real parts then imaginary parts (new[] aligns
// the vectors as their type asks).
Lanes* threadSequence(std::size_t size) {
    thread_local std::unique_ptr<Lanes[]> sequence;
    thread_local std::size_t capacity = 0;
    if (capacity < size) sequence.reset(new Lanes[size]), capacity = size;
    return sequence.get();
}

struct Stages {
    const std::vector<std::size_t>& radices;
    const std::vector<std::vector<float>>& twiddles;
};

// The butterfly of one radix-4 step at a, b, c, d (a quarter of its span apart): the sums and
// differences, then bins 1, 2 and 3 of the four turned by `Turn` (once each).
template <class Turn>
EIGHT_INPUT_INLINE void butterflyFour(Lanes* re, Lanes* im, std::size_t a, std::size_t quarter, const Turn& turn) {
    const std::size_t b = a + quarter, c = b + quarter, d = c + quarter;
    const Lanes t0r = re[a] + re[c], t0i = im[a] + im[c], t1r = re[a] - re[c], t1i = im[a] - im[c];
    const Lanes t2r = re[b] + re[d], t2i = im[b] + im[d], t3r = re[b] - re[d], t3i = im[b] - im[d];
    re[a] = t0r + t2r, im[a] = t0i + t2i;
    // Bin 1 of the four is t1 - i t3, bin 2 t0 - t2, bin 3 t1 + i t3.
    turn(1, t1r + t3i, t1i - t3r, re[b], im[b]);
    turn(2, t0r - t2r, t0i - t2i, re[c], im[c]);
    turn(3, t1r - t3i, t1i + t3r, re[d], im[d]);
}

// One radix-4 step over blocks of `span` of the sequence (re, im of `count`). The first
// butterfly of each block has twiddles of 1 and is left unturned.
EIGHT_INPUT_INLINE void radixFour(Lanes* re, Lanes* im, std::size_t count, std::size_t span, const float* twiddles) {
    const std::size_t quarter = span / 4;
    const auto unturned = [](int, const Lanes& yr, const Lanes& yi, Lanes& toRe, Lanes& toIm) { toRe = yr, toIm = yi; };
    for (std::size_t block = 0; block < count; block += span) {
        butterflyFour(re, im, block, quarter, unturned);
        for (std::size_t j = 1; j < quarter; ++j)
            butterflyFour(re, im, block + j, quarter, [&](int power, const Lanes& yr, const Lanes& yi, Lanes& toRe, Lanes& toIm) {
                const float* cosines = twiddles + std::size_t(power - 1) * quarter;
                const Lanes wr = broadcast(cosines[j]), wi = broadcast(cosines[3 * quarter + j]);
                toRe = yr * wr - yi * wi, toIm = yr * wi + yi * wr;
            });
    }
}

// The last radix-4 step (blocks of four), whose twiddles are all 1.
EIGHT_INPUT_INLINE void radixFourUnturned(Lanes* re, Lanes* im, std::size_t count) {
    const auto unturned = [](int, const Lanes& yr, const Lanes& yi, Lanes& toRe, Lanes& toIm) { toRe = yr, toIm = yi; };
    for (std::size_t a = 0; a < count; a += 4) butterflyFour(re, im, a, 1, unturned);
}

EIGHT_INPUT_INLINE void radixTwo(Lanes* re, Lanes* im, std::size_t count, std::size_t span, const float* twiddles) {
    const std::size_t half = span / 2;
    const float *cs = twiddles, *sn = twiddles + half;
    for (std::size_t block = 0; block < count; block += span)
        for (std::size_t j = 0; j < half; ++j) {
            const std::size_t a = block + j, b = a + half;
            const Lanes dr = re[a] - re[b], di = im[a] - im[b];
            re[a] = re[a] + re[b], im[a] = im[a] + im[b];
            const Lanes wr = broadcast(cs[j]), wi = broadcast(sn[j]);
            re[b] = dr * wr - di * wi, im[b] = dr * wi + di * wr;
        }
}

// Rows r[j] (eight samples of frame j) to columns c[i] (sample i of the eight frames).
EIGHT_INPUT_INLINE void transposeEight(const Lanes (&r)[8], Lanes (&c)[8]) {
    Lanes t[8], u[8];
    for (int p = 0; p < 8; p += 2) {
        t[p] = __builtin_shufflevector(r[p], r[p + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        t[p + 1] = __builtin_shufflevector(r[p], r[p + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
    for (int p = 0; p < 8; p += 4)
        for (int q = 0; q < 2; ++q) {
            u[p + 2 * q] = __builtin_shufflevector(t[p + q], t[p + q + 2], 0, 1, 8, 9, 4, 5, 12, 13);
            u[p + 2 * q + 1] = __builtin_shufflevector(t[p + q], t[p + q + 2], 2, 3, 10, 11, 6, 7, 14, 15);
        }
    for (int i = 0; i < 4; ++i) {
        c[i] = __builtin_shufflevector(u[i], u[i + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        c[i + 4] = __builtin_shufflevector(u[i], u[i + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
}

// The windowed frames as the half-length sequence: even samples as real parts, odd ones as
// imaginary parts.
EIGHT_INPUT_INLINE void loadFrames(const EightInputFFT::Frames& frames, std::size_t length, Lanes* re, Lanes* im) {
    const std::size_t half = length / 2, width = frames.window.size(), offset = frames.offset;
    const std::size_t lastEnd = frames.firstStart + 7 * frames.hop + width;
    const Lanes zero{};
    if (lastEnd <= frames.signal.size() && offset % 2 == 0 && width % 8 == 0) {
        for (std::size_t n = 0; n < offset / 2; ++n) re[n] = zero, im[n] = zero;
        for (std::size_t n = (offset + width) / 2; n < half; ++n) re[n] = zero, im[n] = zero;
        const float* starts[8];
        for (std::size_t j = 0; j < 8; ++j) starts[j] = frames.signal.data() + frames.firstStart + j * frames.hop;
        for (std::size_t t = 0; t < width; t += 8) {
            // Each frame's eight samples times the same eight window weights, then transposed.
            Lanes rows[8], columns[8];
            const Lanes weights = loadLanes(frames.window.data() + t);
            for (std::size_t j = 0; j < 8; ++j) rows[j] = loadLanes(starts[j] + t) * weights;
            transposeEight(rows, columns);
            const std::size_t at = (offset + t) / 2;
            for (std::size_t i = 0; i < 8; i += 2) re[at + i / 2] = columns[i], im[at + i / 2] = columns[i + 1];
        }
        return;
    }
    for (std::size_t n = 0; n < half; ++n) re[n] = zero, im[n] = zero;
    float* const parts[2] = {reinterpret_cast<float*>(re), reinterpret_cast<float*>(im)};
    for (std::size_t j = 0; j < 8; ++j) {
        const std::size_t start = frames.firstStart + j * frames.hop;
        const std::size_t count = start < frames.signal.size() ? std::min(width, frames.signal.size() - start) : 0;
        for (std::size_t t = 0; t < count; ++t) {
            const std::size_t sample = offset + t;
            parts[sample % 2][sample / 2 * 8 + j] = frames.signal[start + t] * frames.window[t];
        }
    }
}

EIGHT_INPUT_CLONES void eightPowers(const EightInputFFT::Frames& frames, std::size_t length, Stages stages,
                                    const std::size_t* positionOfBin, const float* splitCos, const float* splitSin,
                                    float* powers, std::size_t powerStride, Lanes* re, Lanes* im) {
    const std::size_t half = length / 2;
    loadFrames(frames, length, re, im);
    std::size_t span = half;
    for (std::size_t s = 0; s < stages.radices.size(); ++s) {
        if (stages.radices[s] == 4 && span == 4)
            radixFourUnturned(re, im, half);
        else if (stages.radices[s] == 4)
            radixFour(re, im, half, span, stages.twiddles[s].data());
        else
            radixTwo(re, im, half, span, stages.twiddles[s].data());
        span /= stages.radices[s];
    }
    // Bins 0 and N / 2 from the sequence's first value, the rest from Z_k and Z_(N/2 - k):
    // X_k = E + W^k O with E = (Z_k + conj Z_(N/2-k)) / 2, O = -i (Z_k - conj Z_(N/2-k)) / 2.
    // Bins k and N/2 - k read the same two values, their E and O conjugates of each other. E and O
    // are kept doubled and the power quartered, which changes no bit (scaling by two is exact).
    const Lanes zr = re[0], zi = im[0];
    storeLanes(powers, (zr + zi) * (zr + zi));
    storeLanes(powers + half * powerStride, (zr - zi) * (zr - zi));
    const Lanes quarter = broadcast(0.25f);
    for (std::size_t k = 1; 2 * k <= half; ++k) {
        const std::size_t p = positionOfBin[k], q = positionOfBin[half - k];
        const Lanes er = re[p] + re[q], ei = im[p] - im[q], orr = im[p] + im[q], oi = re[q] - re[p];
        const Lanes wr = broadcast(splitCos[k]), wi = broadcast(splitSin[k]);
        const Lanes xr = er + orr * wr - oi * wi, xi = ei + orr * wi + oi * wr;
        storeLanes(powers + k * powerStride, (xr * xr + xi * xi) * quarter);
        if (2 * k == half) break;
        const Lanes vr = broadcast(splitCos[half - k]), vi = broadcast(splitSin[half - k]);
        const Lanes ur = er + orr * vr + oi * vi, ui = orr * vi - ei - oi * vr;
        storeLanes(powers + (half - k) * powerStride, (ur * ur + ui * ui) * quarter);
    }
}

}  // namespace

std::unique_ptr<EightInputFFT> EightInputFFT::make(std::size_t length) {
    if (length < 4 || length > (std::size_t(1) << 20) || (length & (length - 1)) != 0) return nullptr;
    return std::unique_ptr<EightInputFFT>(new EightInputFFT(length));
}

EightInputFFT::EightInputFFT(std::size_t length) : length_(length) {
    const std::size_t half = length / 2;
    std::size_t rest = half;
    // A radix-2 step first when the half length is an odd power of two, then radix-4 steps.
    if (std::countr_zero(half) % 2 == 1) radices_.push_back(2), rest /= 2;
    for (; rest > 1; rest /= 4) radices_.push_back(4);
    std::size_t span = half;
    for (const std::size_t radix : radices_) {
        const std::size_t step = span / radix;
        std::vector<float> twiddles(2 * (radix - 1) * step);
        for (std::size_t power = 1; power < radix; ++power)
            for (std::size_t j = 0; j < step; ++j) {
                const double angle = -2 * M_PI * double(power * j) / double(span);
                twiddles[(power - 1) * step + j] = float(std::cos(angle));
                twiddles[(radix - 1 + power - 1) * step + j] = float(std::sin(angle));
            }
        stageTwiddles_.push_back(std::move(twiddles));
        span = step;
    }
    // Decimation in frequency leaves frequency k at the position whose digits, the first step's
    // most significant, are k's digits from the least significant up.
    positionOfBin_.assign(half, 0);
    for (std::size_t position = 0; position < half; ++position) {
        std::size_t bin = 0, weight = 1, block = half;
        for (const std::size_t radix : radices_) {
            const std::size_t digit = position % block / (block / radix);
            bin += digit * weight;
            weight *= radix;
            block /= radix;
        }
        positionOfBin_[bin] = position;
    }
    splitCos_.resize(half + 1), splitSin_.resize(half + 1);
    for (std::size_t k = 0; k <= half; ++k) {
        const double angle = -2 * M_PI * double(k) / double(length);
        splitCos_[k] = float(std::cos(angle));
        splitSin_[k] = float(std::sin(angle));
    }
}

void EightInputFFT::powers(const Frames& frames, std::span<float> powers, std::size_t powerStride) const {
    if (frames.offset > length_ || frames.window.size() > length_ - frames.offset || powerStride < kInputs ||
        powers.size() < (binCount() - 1) * powerStride + kInputs)
        throw std::invalid_argument("EightInputFFT::powers: array sizes do not match the transform");
    const std::size_t half = length_ / 2;
    Lanes* sequence = threadSequence(2 * half);
    eightPowers(frames, length_, {radices_, stageTwiddles_}, positionOfBin_.data(), splitCos_.data(), splitSin_.data(),
                powers.data(), powerStride, sequence, sequence + half);
}

}  // namespace accelerate
