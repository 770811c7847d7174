#pragma once
// What a dictation asks of the start and stop sounds: the start sound of a style (muted, or its
// wake variant), the stop sound, and short named cues ("cue-cleared"). Implementations do their
// work on the serial queue "Quendra.sounds", so a call returns at once.
#include "Sources/Quendra/Settings/SoundStyle.hpp"

#include <string>
#include <utility>
#include <vector>

namespace quendra {

class Sounds {
public:
    struct Note {
        double frequency = 0;  // Hz
        double seconds = 0;
        bool operator==(const Note&) const = default;
    };
    virtual ~Sounds() = default;
    virtual void playStart(SoundStyle style, bool muted, bool wake) = 0;
    virtual void playStop(SoundStyle style) = 0;
    // Rendered once per name.
    virtual void playCue(const std::string& name, const std::vector<Note>& notes) = 0;
};

// The falling two notes of a cleared or discarded dictation.
inline const std::vector<Sounds::Note>& clearedCueNotes() {
    static const std::vector<Sounds::Note> notes{{880.0, 0.06}, {587.33, 0.09}};
    return notes;
}

}  // namespace quendra
