/*
 * Builds a whole mono 16-bit PCM WAV file in memory: a 44-byte header, then the samples,
 * optionally scaled so that the loudest reaches full level.
 */
#include "Velomir/Audio/AudioWAV.hpp"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace velomir::AudioWAV {

namespace {

// Writes little-endian fields one after another into a buffer sized in advance.
struct ByteWriter {
    // Moves on with each put and is not checked against the buffer's end.
    uint8_t* next;
    void put32(uint32_t value) {
        for (int i = 0; i < 4; ++i) *next++ = uint8_t(value >> (8 * i));
    }
    void put16(uint16_t value) {
        *next++ = uint8_t(value);
        *next++ = uint8_t(value >> 8);
    }
    void putText(const char* text) {
        std::memcpy(next, text, 4);
        next += 4;
    }
};

int16_t toPCM16(float sample) {
    // NaN is caught here because converting it to an integer is undefined.
    if (std::isnan(sample) || sample >= 1.0f) return 32767;
    const float limited = sample < -1.0f ? -1.0f : sample;
    // Truncates toward zero: 0.5 gives 16383, and the lowest value is -32767.
    return int16_t(std::trunc(limited * 32767.0f));
}

}  // namespace

std::vector<uint8_t> pcm16Data(std::span<const float> samples, double sampleRate, bool normalize) {
    constexpr double limit = 4294967296.0;
    const double dataSize = 2.0 * double(samples.size());
    // Written as negations so that a NaN rate throws too.
    if (!(sampleRate >= 0 && sampleRate * 2 < limit) || !(36.0 + dataSize < limit))
        throw std::length_error("WAV data beyond the 32-bit sizes of its header");

    float peak = 0;
    // fmax() passes over NaN samples, so they cannot spoil the peak.
    for (float sample : samples) peak = std::fmax(peak, std::fabs(sample));
    // A silent input has peak 0 and must not be divided by it.
    const bool scale = normalize && peak > 0;

    std::vector<uint8_t> bytes(44 + samples.size() * 2);
    ByteWriter out{bytes.data()};
    out.putText("RIFF");
    // Counts everything after this field: the 44-byte header less its first 8.
    out.put32(uint32_t(36 + dataSize));
    out.putText("WAVE");
    out.putText("fmt ");
    out.put32(16);
    out.put16(1);
    out.put16(1);
    out.put32(uint32_t(sampleRate));
    // Bytes per second, at 2 bytes a sample.
    out.put32(uint32_t(sampleRate * 2.0));
    out.put16(2);
    out.put16(16);
    out.putText("data");
    out.put32(uint32_t(dataSize));
    for (float sample : samples) out.put16(uint16_t(toPCM16(scale ? sample / peak : sample)));
    return bytes;
}

}  // namespace velomir::AudioWAV
