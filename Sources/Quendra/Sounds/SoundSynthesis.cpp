// The sounds are additive partials with exponential decay, summed note by note into one buffer.
// The arithmetic runs in double precision in exactly the order written here (the build keeps the
// compiler from fusing multiplies and adds), so every machine makes the same bytes.
#include "Sources/Quendra/Sounds/Sounds.hpp"

#include <algorithm>
#include <cmath>

namespace quendra {

namespace {

constexpr double twoPi = 6.283185307179586;
constexpr double rate = Sounds::sampleRate;
// Counted in samples, 0.02 * 44100, so it has to change along with sampleRate.
constexpr int fadeSamples = 882;  // 20 ms

using Partials = std::vector<Sounds::Partial>;
// Each entry is frequency ratio, amplitude and decay. In {2, 0.06, 16} the partial sounds at twice
// the note's frequency with 0.06 of the first one's amplitude, and falls to 1/e of that after 1/16
// s.
const Partials bell{{1, 1, 8}, {2, 0.06, 16}};
const Partials low{{1, 1, 6}, {2, 0.1, 12}};
const Partials pair{{1, 1, 16}, {2, 0.05, 30}};
const Partials woodyPair{{1, 1, 11}, {4, 0.07, 40}};
const Partials glassPair{{1, 1, 6}, {3, 0.04, 14}};
const Partials thumbPiano{{1, 1, 9}, {3, 0.05, 35}, {5.4, 0.02, 50}};
const Partials softBell{{1, 1, 7}, {2, 0.12, 14}};
const Partials woody{{1, 1, 10}, {4, 0.08, 40}};
const Partials pop{{1, 1, 16}};
const Partials glass{{1, 1, 5}, {3, 0.05, 12}};
const Partials tap{{1, 1, 35}};
const Partials hum{{1, 1, 6}, {2, 0.2, 8}, {3, 0.05, 10}};
const Partials ding{{1, 1, 9}, {2, 0.3, 18}};

// A style of two or three notes: its start frequencies and their spacing.
struct Spaced {
    std::vector<double> frequencies;
    double spacing;
};

// An empty result sends notes() on to singleNote, so a new style needs an entry in one of the two.
// Frequencies are listed in start order; spacedNotes turns them round for a stop.
std::optional<Spaced> spaced(SoundStyle style) {
    switch (style) {
        case SoundStyle::twoThree:
        case SoundStyle::chime: return Spaced{{523.25, 783.99}, 0.09};
        case SoundStyle::chimeThird: return Spaced{{523.25, 659.25}, 0.09};
        case SoundStyle::chimeFourth: return Spaced{{392, 523.25}, 0.11};
        case SoundStyle::chimeOctave: return Spaced{{523.25, 1046.5}, 0.09};
        case SoundStyle::chimeLow: return Spaced{{261.63, 392}, 0.11};
        case SoundStyle::quickPair: return Spaced{{659.25, 880}, 0.055};
        case SoundStyle::marimbaDuo: return Spaced{{440, 659.25}, 0.1};
        case SoundStyle::glassDuo: return Spaced{{987.77, 1318.5}, 0.1};
        case SoundStyle::kalimba: return Spaced{{440, 659.25}, 0.12};
        case SoundStyle::arpeggio: return Spaced{{523.25, 659.25, 783.99}, 0.08};
        default: return std::nullopt;
    }
}

// The one note of a single-note style: start and stop frequency.
std::pair<double, double> singleNote(SoundStyle style) {
    // For bubble the pair is not a start and a stop note but the two ends of its slide, which
    // notes() runs in either direction.
    switch (style) {
        case SoundStyle::softBell: return {784, 523.25};
        case SoundStyle::marimba: return {659.25, 440};
        case SoundStyle::bubble: return {420, 720};
        case SoundStyle::glass: return {1318.5, 987.77};
        case SoundStyle::tap: return {1046.5, 784};
        case SoundStyle::warm: return {392, 293.66};
        case SoundStyle::classic: return {987.8, 659.3};
        default: return {0, 0};
    }
}

// Low byte first, as WAVE data requires. The unsigned cast keeps the bit pattern of negative
// samples: -2 is 0xFFFE and is stored as FE, FF.
void appendSample(std::vector<uint8_t>& bytes, int16_t sample) {
    bytes.push_back(uint8_t(uint16_t(sample) & 0xff));
    bytes.push_back(uint8_t(uint16_t(sample) >> 8));
}

}  // namespace

Sounds::Voice Sounds::voice(SoundStyle style, bool start) {
    switch (style) {
        case SoundStyle::twoThree:
            // The stop borrows arpeggio's voice just as notes() borrows its notes. Both must
            // change together, or three notes would be cut to this voice's 0.6 s instead of 0.75
            // s.
            return start ? Voice{bell, 0.01, 0.12, 0.6} : voice(SoundStyle::arpeggio, false);
        case SoundStyle::chime:
        case SoundStyle::chimeThird:
        case SoundStyle::chimeFourth:
        case SoundStyle::chimeOctave: return {bell, 0.01, 0.12, 0.6};
        case SoundStyle::chimeLow: return {low, 0.012, 0.15, 0.7};
        case SoundStyle::quickPair: return {pair, 0.006, 0.12, 0.3};
        case SoundStyle::marimbaDuo: return {woodyPair, 0.004, 0.16, 0.5};
        case SoundStyle::glassDuo: return {glassPair, 0.012, 0.06, 0.8};
        case SoundStyle::kalimba: return {thumbPiano, 0.003, 0.14, 0.6};
        case SoundStyle::arpeggio: return {bell, 0.01, 0.11, 0.75};
        case SoundStyle::softBell: return {softBell, 0.012, 0.14, 0.6};
        case SoundStyle::marimba: return {woody, 0.004, 0.2, 0.45};
        case SoundStyle::bubble: return {pop, 0.006, 0.18, 0.25};
        case SoundStyle::glass: return {glass, 0.015, 0.07, 0.8};
        case SoundStyle::tap: return {tap, 0.003, 0.16, 0.12};
        case SoundStyle::warm: return {hum, 0.04, 0.14, 0.55};
        case SoundStyle::classic: return {ding, 0.004, 0.3, 0.4};
    }
    return {};
}

std::vector<Sounds::Note> Sounds::spacedNotes(const std::vector<double>& frequencies, bool start, double spacing) {
    std::vector<double> ordered = frequencies;
    if (!start) std::reverse(ordered.begin(), ordered.end());
    std::vector<Note> notes;
    // Times follow the order after the reversal, so the first note heard is at 0: a chimeFourth
    // stop is 523.25 Hz at 0, then 392 Hz at 0.11 s.
    for (size_t i = 0; i < ordered.size(); ++i) notes.push_back({ordered[i], spacing * double(i), std::nullopt, 0});
    return notes;
}

std::vector<Sounds::Note> Sounds::notes(bool start, SoundStyle style) {
    // The stop sound of twoThree is arpeggio's.
    if (style == SoundStyle::twoThree && !start) style = SoundStyle::arpeggio;
    if (auto pattern = spaced(style)) return spacedNotes(pattern->frequencies, start, pattern->spacing);
    auto [up, down] = singleNote(style);
    if (style == SoundStyle::bubble)
        return {start ? Note{up, 0, down, 0.09} : Note{down, 0, up, 0.09}};
    return {Note{start ? up : down, 0, std::nullopt, 0}};
}

// Adds the notes into one buffer of doubles, fades the end, picks a scale and only then rounds to
// 16 bits. The fade has to come before the peak is measured, since it can lower it.
Sounds::Wave Sounds::waveData(SoundStyle style, bool start, bool wake) {
    const Voice v = voice(style, start);
    // The cast cuts off the fraction. chimeLow's 0.7 s gives 30869 samples rather than 30870,
    // because the product in doubles lies just below the whole number.
    const int count = int(v.duration * rate);
    std::vector<double> buffer(size_t(count), 0.0);
    // Dividing by this sum keeps one note within about -1 to 1 however many partials it has; for
    // bell it is 1.06. A voice without partials also has duration 0, so the division is never
    // reached.
    double amplitudes = 0;
    for (const auto& partial : v.partials) amplitudes = amplitudes + partial.amplitude;

    for (const Note& note : notes(start, style)) {
        const int first = int(note.at * rate);
        if (first >= count) continue;
        // Phase is accumulated sample by sample, so a sliding pitch bends the wave without a jump.
        // Each note starts its own phases at 0.
        std::vector<double> phases(v.partials.size(), 0.0);
        // The floor prevents a division by zero when a slide takes no time.
        const double glide = note.glideTime <= 0.000001 ? 0.000001 : note.glideTime;
        const double rise = note.glideTo ? *note.glideTo - note.freq : 0;
        for (int i = first; i < count; ++i) {
            // Time since this note began. It can start a hair below 0, because `first` is cut
            // down: quickPair's second note is at sample 2425.5 and starts at 2425, half a sample
            // early.
            const double t = double(i) / rate - note.at;
            double f = note.freq;
            if (note.glideTo) {
                const double u = std::min(t / glide, 1.0);
                // A smooth step, u * u * (3 - 2u), which eases in and out of the slide. For
                // bubble's start, halfway through the 0.09 s, u is 0.5 and f is 420 + 300 * 0.5 =
                // 570 Hz.
                f = note.freq + (u * (rise * u)) * (3 - (u + u));
            }
            const double w = f * twoPi;
            double total = 0;
            for (size_t p = 0; p < v.partials.size(); ++p) {
                const auto& partial = v.partials[p];
                phases[p] = (w * partial.ratio) / rate + phases[p];
                total = total + std::exp(partial.decay * (-t)) * (partial.amplitude * std::sin(phases[p]));
            }
            const double value = total / amplitudes;
            const double q = t / v.attack;
            const double contribution = q < 1 ? q * value : value;
            // Added, not assigned: earlier notes ring on beneath later ones until the end of the
            // buffer.
            buffer[size_t(i)] = contribution + buffer[size_t(i)];
        }
    }
    // Works backwards from the last sample, which is multiplied by 0, so the sound ends without a
    // click. The test against count keeps a sound shorter than 882 samples from indexing before
    // the buffer.
    for (int k = 0; k < fadeSamples && k < count; ++k) {
        auto& sample = buffer[size_t(count - 1 - k)];
        sample = (double(k) / fadeSamples) * sample;
    }
    double peak = 0;
    for (double sample : buffer) peak = std::max(peak, std::abs(sample));
    // A wake sound is scaled to a peak of 0.7 whatever its style, replacing the gain. An all-zero
    // buffer takes the gain, which avoids dividing by zero.
    const double scale = wake && peak > 0 ? 0.7 / peak : v.gain;

    std::vector<uint8_t> pcm;
    pcm.reserve(buffer.size() * 2);
    for (double sample : buffer) {
        const double x = scale * sample;
        // Limits the level before the cast, since converting a double outside the int16_t range is
        // undefined. The lowest result is -32767, so the range is symmetric.
        const double level = x < 1 ? std::max(x, -1.0) * 32767 : 32767;
        appendSample(pcm, int16_t(level));
    }
    return wavFile(pcm, sampleRate);
}

// Tones follow one another without overlap, each with its own time from 0. A tone of 0 seconds
// adds no samples.
Sounds::Wave Sounds::cueWaveData(const std::vector<Tone>& tones, double amplitude) {
    std::vector<uint8_t> pcm;
    for (const Tone& tone : tones) {
        const int count = int(tone.seconds * rate);
        for (int k = 0; k < count; ++k) {
            const double t = double(k) / rate;
            // Rises over 8 ms and falls over the last 882 samples, so neighbouring tones meet near
            // silence. The last sample has a factor of 1/882, not 0.
            const double envelope = std::min(t / 0.008, 1.0) * std::min(double(count - k) / fadeSamples, 1.0);
            // There is no limiting here, so `amplitude` must stay within -1 to 1 for the cast to
            // fit; 0.22 reaches at most 7208.
            const double value = amplitude * (std::sin((tone.frequency * twoPi) * t) * envelope) * 32767;
            appendSample(pcm, int16_t(value));
        }
    }
    return wavFile(pcm, sampleRate);
}

Sounds::Wave Sounds::wavFile(const std::vector<uint8_t>& pcm, uint32_t rate) {
    const auto size = uint32_t(pcm.size());
    Wave wave(44 + pcm.size(), 0);
    // Writes the lowest byte first whatever the machine's byte order: 44100 (0xAC44) becomes 44 AC
    // 00 00.
    auto put = [&wave](size_t offset, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) wave[offset + size_t(i)] = uint8_t(value >> (8 * i));
    };
    auto text = [&wave](size_t offset, const char* four) {
        for (size_t i = 0; i < 4; ++i) wave[offset + i] = uint8_t(four[i]);
    };
    text(0, "RIFF");
    // The RIFF length leaves out the first 8 bytes of the file, hence 44 - 8 = 36 beyond the
    // samples.
    put(4, size + 36, 4);
    text(8, "WAVE");
    text(12, "fmt ");
    put(16, 16, 4);
    put(20, 1, 2);  // integer PCM
    put(22, 1, 2);  // one channel
    put(24, rate, 4);
    put(28, rate * 2, 4);
    put(32, 2, 2);   // block alignment
    put(34, 16, 2);  // bits per sample
    text(36, "data");
    put(40, size, 4);
    std::copy(pcm.begin(), pcm.end(), wave.begin() + 44);
    return wave;
}

// Skips a fixed 44 bytes without reading the header, so it suits only files laid out as wavFile
// does. A stored -32768 would come out slightly below -1.
std::vector<double> Sounds::samples(const Wave& wave) {
    std::vector<double> values;
    if (wave.size() < 45) return values;
    for (size_t i = 44; i + 1 < wave.size(); i += 2) {
        const auto sample = int16_t(uint16_t(wave[i]) | uint16_t(wave[i + 1]) << 8);
        values.push_back(double(sample) / 32767);
    }
    return values;
}

}  // namespace quendra
