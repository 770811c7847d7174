#pragma once
// The wake listener's side of the dictation: the wake phrase starts a hands-free dictation that
// begins with the audio the listener heard; a watch ends it after a minute without new words or
// at ten minutes, and keeps what was said for Copy Last Dictation instead of pasting it. The
// read phrase heard by the listener reads the selection after the wake cue, or says that
// reading aloud is off; a stop phrase it hears while a text is read stops the read (unless it is
// the reading voice heard saying the words of the text near where it is). Main loop only.
#include "Platform/Foundation/TimerHandle.hpp"
#include "Sources/Quendra/History/HistoryItem.hpp"
#include "Sources/Quendra/Hotkey/HandsFreeWatch.hpp"

#include <functional>
#include <optional>
#include <string>

namespace quendra {

class DictationCore;
class DictationLiveChecks;
class DictationPress;
class DictationRead;
class DictationRelease;
class Listener;
class Recorder;
class Sounds;
namespace ReadAloud {
class Speaker;
}

class DictationWake {
public:
    // All must outlive the wake side.
    struct Services {
        DictationCore& core;
        Recorder& recorder;
        Sounds& sounds;
        ReadAloud::Speaker& speaker;  // what is being read, for the stop phrase
        Listener* listener;           // the always-on wake listener, when there is one
        DictationPress& press;        // a wake is a press
        DictationLiveChecks& live;
        DictationRelease& release;
        DictationRead& reading;
    };
    // What the application answers, connected once the wake side is made; each one left empty
    // is skipped.
    struct Hooks {
        std::function<void(HistoryItem)> appendHistory = {};  // the text a hands-free watch kept
        // Loads the natural reading voice ahead of a likely read, when it is allowed and installed.
        std::function<void(const std::string& reason)> prewarmVoice = {};
    };

    explicit DictationWake(Services services);
    ~DictationWake();
    DictationWake(const DictationWake&) = delete;
    DictationWake& operator=(const DictationWake&) = delete;

    Hooks hooks;

    void wakeHeard();
    void wakeHeardWhileRecording();
    // The read phrase, with reading aloud on or off.
    void readPhraseHeard();
    void readOffHeard();
    void heardWhileReading(const std::string& heard);
    // "dictating hands-free", "dictating", "reading aloud" or nothing.
    std::optional<std::string> handsFreeStatus() const;
    const Listener* listener() const { return s_.listener; }
    // A live text of the recording, which the hands-free watch counts as words heard.
    void heardLive(const std::string& text);

private:
    void startHandsFreeWatch();
    void stopHandsFreeWatch();
    void handsFreeTick();
    void endHandsFree(bool limitReached, bool heardAny);
    void keepHandsFreeText(const std::string& heard, const std::string& text, size_t samples);
    // Plays the wake variant of the start sound when asked and sounds are on; true when it played.
    bool playWakeCue(bool wanted);

    Services s_;
    DictationCore& core_ = s_.core;
    std::optional<HandsFreeWatch> handsFreeWatch_;
    foundation::TimerHandle handsFreeTimer_;
};

}  // namespace quendra
