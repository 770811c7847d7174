#pragma once
// One dictation's parts from the dictation key's press to its hand-over, each with its own state
// and the few services it names: the core every part shares (the state, the facts of the
// recording, the bar and the menu's note), the press, the live checks, the release with the
// endings, the microphone wait, the wake listener's side, reading aloud and the refresh after
// every change of the state. The parts name one another, so they are made here together, in
// order, over the desktop's parts and views; what the application answers (the status line and
// menu, the speech model, the permission guide, the finishing pipeline...) it connects to each
// part's hooks afterwards. The recording leaves as a FinishRequest. The application delegate
// owns the session; everything runs on the main loop, transcriptions on a serial queue of their
// own.
#include "Sources/Quendra/Dictation/DictationCore.hpp"
#include "Sources/Quendra/Dictation/DictationLiveChecks.hpp"
#include "Sources/Quendra/Dictation/DictationMicWait.hpp"
#include "Sources/Quendra/Dictation/DictationParts.hpp"
#include "Sources/Quendra/Dictation/DictationPress.hpp"
#include "Sources/Quendra/Dictation/DictationRead.hpp"
#include "Sources/Quendra/Dictation/DictationRefresh.hpp"
#include "Sources/Quendra/Dictation/DictationRelease.hpp"
#include "Sources/Quendra/Dictation/DictationWake.hpp"

#include <functional>
#include <string>
#include <vector>

namespace quendra {

class DictationSession {
public:
    using Date = DictationCore::Date;

    // What the parts are made over; all must outlive the session.
    struct Ground {
        DictationParts& parts;  // the desktop's parts and the desktop itself
        Settings& settings;
        MicRouter& router;
        DictationViews views;
        // The always-on wake listener, when there is one: a wake-started recording begins with
        // its audio, and it hears no wake in what was said before a dictation ended.
        Listener* listener = nullptr;
        // Blocking recognition of 16 kHz samples; throws when it fails. Run off the main loop.
        std::function<std::string(const std::vector<float>&)> transcribe = {};
    };

    explicit DictationSession(const Ground& ground);
    DictationSession(const DictationSession&) = delete;
    DictationSession& operator=(const DictationSession&) = delete;

    DictationCore& core() { return core_; }
    const DictationCore& core() const { return core_; }
    DictationPress& press() { return press_; }
    DictationLiveChecks& live() { return live_; }
    DictationRelease& release() { return release_; }
    DictationWake& wake() { return wake_; }
    const DictationWake& wake() const { return wake_; }
    DictationRead& reading() { return reading_; }
    const DictationRead& reading() const { return reading_; }
    DictationRefresh& refresh() { return refresh_; }

private:
    // The core first: the parts hold it and are gone before it.
    DictationCore core_;
    DictationRefresh refresh_;
    DictationMicWait micWait_;
    DictationRead reading_;
    DictationLiveChecks live_;
    DictationRelease release_;
    DictationPress press_;
    DictationWake wake_;
};

}  // namespace quendra
