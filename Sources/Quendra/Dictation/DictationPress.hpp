#pragma once
// The press of the dictation key: ignored (with a beep while the model is not ready) when a
// recording held with the key or the processing runs; during a hands-free recording the tap of
// the release; while a text is read, its stop; else the gates (a failed model load tried again,
// microphone access) and the start of a recording: the recorder on the chosen microphone, the
// target app noted, the browser's address primed, the microphone wait, the paragraph passes, a
// warm-up recognition, the selection read for spoken commands, and the live checks. Also the
// cancel of a press, and the text the hotkey's trace shows of the state. Main loop only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace appkit {
class Application;
}
namespace coreaudio {
class AudioHardware;
}

namespace quendra {

class DictationCore;
class DictationLiveChecks;
class DictationMicWait;
class DictationRead;
class DictationRelease;
class Recorder;

class DictationPress {
public:
    // All must outlive the press.
    struct Services {
        DictationCore& core;
        appkit::Application& application;    // the system beep
        coreaudio::AudioHardware& hardware;  // microphone access
        Recorder& recorder;
        DictationMicWait& micWait;
        DictationLiveChecks& live;
        DictationRelease& release;
        DictationRead& reading;
    };
    // What the application answers, connected once the press is made; each one left empty is
    // skipped.
    struct Hooks {
        std::function<void()> loadSpeechModel = {};      // a new load after a failed one
        std::function<void()> showMicrophoneGuide = {};  // the permission guide's microphone page
        std::function<void()> checkWatchedField = {};    // the correction learner's look at its field
        // The address reader's readForDictation: the browser's tree is switched on at the press.
        std::function<void(int32_t pid)> primeBrowserAddress = {};
        // A press while a finish runs ends it, not typed (true when one was under way).
        std::function<bool()> endFinishOnStop = {};
    };

    explicit DictationPress(Services services);
    DictationPress(const DictationPress&) = delete;
    DictationPress& operator=(const DictationPress&) = delete;

    Hooks hooks;

    void hotkeyPressed();
    // The key's press turned out to be part of another shortcut: the recording goes, unkept.
    void hotkeyCancelled();
    std::string hotkeyStateDescription() const;

private:
    void startRecording();
    void microphoneAccessOff();
    void noteSelection(const std::optional<std::string>& text);

    Services s_;
    DictationCore& core_ = s_.core;
    bool micGuideShown_ = false;
};

}  // namespace quendra
