#pragma once
// One dictation controller from the dictation key's press to its hand-over, made of parts with
// their own state, each given the few services it needs here: the core every part shares (the
// state, the facts of the recording, the bar and the menu's note), the press, the live checks,
// the release with the endings, the microphone wait, the wake listener's side, reading aloud and
// the refresh after every change of the state. The recording leaves as a FinishRequest. The
// application delegate owns the session and gives it the services below; everything runs on the
// main loop, transcriptions on a serial queue of their own.
#include "Platform/AppKit/Workspace.hpp"
#include "Sources/Quendra/Dictation/DictationCore.hpp"
#include "Sources/Quendra/Dictation/DictationLiveChecks.hpp"
#include "Sources/Quendra/Dictation/DictationMicWait.hpp"
#include "Sources/Quendra/Dictation/DictationPress.hpp"
#include "Sources/Quendra/Dictation/DictationRead.hpp"
#include "Sources/Quendra/Dictation/DictationRefresh.hpp"
#include "Sources/Quendra/Dictation/DictationRelease.hpp"
#include "Sources/Quendra/Dictation/DictationWake.hpp"
#include "Sources/Quendra/Dictation/FinishRequest.hpp"
#include "Sources/Quendra/History/HistoryItem.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace accessibility {
class AccessibilityService;
}
namespace appkit {
class Application;
}
namespace coreaudio {
class AudioHardware;
}

namespace quendra {

class CancelKeep;
class MicKeepAlive;
class ReadingVoiceWait;
class Sounds;
namespace ReadAloud {
class NewestReply;
}

// Everything the delegate gives a session; all must outlive it. The session hands each part its
// own share and keeps none. The function members are the delegate's services (status line and
// menu, the speech model, the permission guide, the finishing pipeline...), which sit above the
// controller; each one left empty is skipped.
struct DictationServices {
    appkit::Workspace& workspace;
    appkit::Application& application;  // the system beep
    accessibility::AccessibilityService& accessibility;
    coreaudio::AudioHardware& hardware;  // microphone access
    foundation::Dispatcher& dispatcher;  // the clock, the main loop, the queues
    Settings& settings;
    Recorder& recorder;
    MicRouter& router;
    MicKeepAlive& readCallHold;
    Cleaner& cleaner;
    Paster& paster;
    Delivery& delivery;  // the target app, the status note, the last paste
    DictationBar& bar;
    Sounds& sounds;
    WordNoticeBoard& notices;
    ReadAloud::Speaker& speaker;
    CancelKeep& cancelKeep;
    ReadAloud::NewestReply& newestReply;  // what a read without a selection reads
    // Blocking recognition of 16 kHz samples; throws when it fails. Run off the main loop.
    std::function<std::string(const std::vector<float>&)> transcribe = {};
    std::function<bool()> modelReady = {};
    std::function<bool()> languageModelAvailable = {};  // the on-device rewrite model
    std::function<void()> updateMenu = {};              // rebuilds the status menu with the note
    std::function<void()> loadSpeechModel = {};         // a new load after a failed one
    std::function<void(int style, bool listening)> setStatusIcon = {};  // 0 idle ... 3 processing
    std::function<void()> showMicrophoneGuide = {};     // the permission guide's microphone page
    std::function<void(FinishRequest)> finishDictation = {};
    std::function<void(const std::string&)> pasteLastDictation = {};
    std::function<std::optional<std::string>()> newestHistoryText = {};
    std::function<void()> checkWatchedField = {};  // the correction learner's look at its field
    std::function<bool()> shiftHeld = {};          // Shift held in the hotkey's machine now
    std::function<bool()> hearsKeys = {};          // false: no key is heard, only links (empty: true)
    std::function<void()> switchToPreparedModel = {};  // a newer speech model waiting, if any
    // False, with its log line, when a live line is in a language the user does not use.
    std::function<bool(const std::string&)> liveLineFits = {};
    // Loads the natural reading voice ahead of a likely read, when it is allowed and installed.
    std::function<void(const std::string& reason)> prewarmVoice = {};
    std::function<bool()> firstUseReady = {};  // the first dictation's preparation is done
    // The address reader's readForDictation: the browser's tree is switched on at the press.
    std::function<void(int32_t pid)> primeBrowserAddress = {};
    // The always-on wake listener, when there is one: a wake-started recording begins with
    // its audio, and it hears no wake in what was said before a dictation ended.
    Listener* listener = nullptr;
    std::function<void(HistoryItem)> appendHistory = {};  // the text a hands-free watch kept
    // The natural reading voice's download state, which a read for that voice waits for;
    // without one such a read starts at once.
    ReadingVoiceWait* readingVoice = nullptr;
};

class DictationSession {
public:
    using Services = DictationServices;
    using Date = DictationCore::Date;

    explicit DictationSession(const Services& services);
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
