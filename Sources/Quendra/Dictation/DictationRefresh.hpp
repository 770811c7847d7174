#pragma once
// The refresh after every change of the dictation state: the status icon, the bar, the
// dictation-busy flag, and the duties of the moment a dictation starts or ends (the headset kept
// open for a read, a prepared newer speech model, the word notices looking again, the wake
// listener told that what was said so far was no wake). Also the listening switch with its
// notice on the bar. Main loop only.
#include "Sources/Quendra/Capture/InputDevices.hpp"
#include "Sources/Quendra/Dictation/DictationState.hpp"
#include "Sources/Quendra/Sounds/WordNoticeBoard.hpp"

#include <functional>
#include <optional>

namespace quendra {

class DictationCore;
class Listener;
class MicKeepAlive;
class MicRouter;
class Recorder;

class DictationRefresh {
public:
    // All must outlive the refresh.
    struct Services {
        DictationCore& core;
        Recorder& recorder;  // the bar's level, quality and speaking clock; the microphone used
        MicRouter& router;   // the microphones and the reason of the one in use
        MicKeepAlive& readCallHold;
        WordNoticeBoard& notices;
        Listener* listener;  // the wake listener, when there is one
    };
    // What the application answers, connected once the refresh is made; each one left empty is
    // skipped.
    struct Hooks {
        std::function<void(int style, bool listening)> setStatusIcon = {};  // 0 idle ... 3 processing
        std::function<void()> switchToPreparedModel = {};  // a newer speech model waiting, if any
        std::function<bool()> firstUseReady = {};          // the first dictation's preparation is done
    };

    explicit DictationRefresh(Services services);
    DictationRefresh(const DictationRefresh&) = delete;
    DictationRefresh& operator=(const DictationRefresh&) = delete;

    Hooks hooks;

    void refresh(DictationState previous);
    void toggleListening(WordNoticeBoard::ListeningSwitch source);

private:
    void refreshStatusIcon();
    void updateBar(DictationState previous);
    // The microphone the recording opened: the router's choice, else the input the recorder took.
    std::optional<MicInput> recordingInput(const std::optional<MicInput>& chosen) const;
    void noteHeadsetDictation();

    Services s_;
    DictationCore& core_ = s_.core;
    std::optional<MicInput> lastNotedMic_;  // the router's dictation mic the bar last named
};

}  // namespace quendra
