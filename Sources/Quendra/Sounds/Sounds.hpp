#pragma once
// The start and stop sounds and the short named cues. What a dictation asks of them: the start
// sound of a style (muted, or its louder wake variant), the stop sound, and cues
// ("cue-cleared"); implementations do their work on the serial queue "Quendra.sounds", so a
// call returns at once (SoundPlayback). Every sound is synthesized in memory as 16-bit mono
// WAVE data at 44,100 Hz (SoundSynthesis.cpp): pure functions, callable on any thread.
#include "Sources/Quendra/Settings/SoundStyle.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quendra {

class Sounds {
public:
    // One step of a named cue: a sine at `frequency` Hz for `seconds`.
    struct Tone {
        double frequency = 0;
        double seconds = 0;
        bool operator==(const Tone&) const = default;
    };
    // One note of a style's sound.
    struct Note {
        double freq = 0;                     // Hz
        double at = 0;                       // seconds from the start of the sound
        std::optional<double> glideTo;       // Hz the pitch slides to; none for a steady note
        double glideTime = 0;                // seconds the slide takes
        bool operator==(const Note&) const = default;
    };
    struct Partial {
        double ratio, amplitude, decay;  // decay per second
    };
    struct Voice {
        std::vector<Partial> partials;
        double attack = 0;    // seconds
        double gain = 0;
        double duration = 0;  // seconds
    };
    using Wave = std::vector<uint8_t>;  // a whole WAVE file

    static constexpr int sampleRate = 44100;
    static constexpr double cueAmplitude = 0.22;

    virtual ~Sounds() = default;
    virtual void playStart(SoundStyle style, bool muted, bool wake) = 0;
    virtual void playStop(SoundStyle style) = 0;
    // Synthesized once per name: a later call with other tones plays the first ones.
    virtual void playCue(const std::string& name, const std::vector<Tone>& tones) = 0;

    static Voice voice(SoundStyle style, bool start);
    // The notes of a style's start or stop sound, in `at` order.
    static std::vector<Note> notes(bool start, SoundStyle style);
    // Steady notes `spacing` apart; a stop plays the frequencies reversed.
    static std::vector<Note> spacedNotes(const std::vector<double>& frequencies, bool start, double spacing);
    static Wave waveData(SoundStyle style, bool start, bool wake);
    static Wave cueWaveData(const std::vector<Tone>& tones, double amplitude);
    // The canonical 44-byte header before little-endian 16-bit mono samples.
    static Wave wavFile(const std::vector<uint8_t>& pcm, uint32_t rate);
    // The samples of a WAVE made by wavFile, each divided by 32767.
    static std::vector<double> samples(const Wave& wave);
};

// The falling two notes of a cleared or discarded dictation.
inline const std::vector<Sounds::Tone>& clearedCueNotes() {
    static const std::vector<Sounds::Tone> notes{{880.0, 0.06}, {587.3, 0.1}};
    return notes;
}

// The three falling notes of wake listening switched off by the privacy command.
inline const std::vector<Sounds::Tone>& privacyCueNotes() {
    static const std::vector<Sounds::Tone> notes{{784.0, 0.14}, {523.3, 0.14}, {392.0, 0.22}};
    return notes;
}

}  // namespace quendra
