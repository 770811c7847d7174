#pragma once
// The parts of a dictation session that the desktop alone makes: the recorder, the microphone
// hold of a read call, the cleaner, the paster with its enhanced accessibility, the browser
// focus check, the delivery and the newest reply's finder; and the views a session shows and
// plays (the bar, the sounds, the word notices, reading aloud, the keeper of cancelled
// recordings). The application and the tests make their sessions over them.
#include "Platform/AppKit/Events.hpp"
#include "Platform/AppKit/Workspace.hpp"
#include "Sources/Quendra/Capture/MicKeepAlive.hpp"
#include "Sources/Quendra/Capture/Recorder.hpp"
#include "Sources/Quendra/Dictation/Delivery.hpp"
#include "Sources/Quendra/Finishing/Cleaner.hpp"
#include "Sources/Quendra/Insertion/BrowserFocus.hpp"
#include "Sources/Quendra/Insertion/EnhancedAccessibility.hpp"
#include "Sources/Quendra/Insertion/Paster.hpp"
#include "Sources/Quendra/ReadAloud/NewestReply.hpp"

#include <cstdint>
#include <functional>
#include <string>

namespace accessibility {
class AccessibilityService;
}
namespace appkit {
class Application;
class KeyboardEvents;
class Pasteboard;
}  // namespace appkit
namespace coreaudio {
class AudioHardware;
}

namespace quendra {

class CancelKeep;
class DictationBar;
class KeyValueStore;
class Sounds;
class WordNoticeBoard;
namespace ReadAloud {
class Speaker;
}

// What the parts read of the desktop; all must outlive them.
struct DictationDesktop {
    appkit::Workspace& workspace;
    appkit::Application& application;
    accessibility::AccessibilityService& accessibility;
    appkit::KeyboardEvents& keyboard;
    appkit::Pasteboard& pasteboard;  // the general one
    coreaudio::AudioHardware& hardware;
    foundation::Dispatcher& dispatcher;
    const KeyValueStore& defaults;  // the recorder's stored choices
    int32_t ownProcessIdentifier;
    std::function<void(double seconds)> sleep;         // the paster's short waits
    std::function<void(const std::string&)> log;       // the paster's and the delivery's lines
    std::function<void()> updateMenu = [] {};  // the status menu, after the delivery's note changed
    appkit::Pasteboard* primarySelection = nullptr;  // the xterm family's paste, where there is one
};

// What a session shows and plays; all must outlive it.
struct DictationViews {
    DictationBar& bar;
    Sounds& sounds;
    WordNoticeBoard& notices;
    ReadAloud::Speaker& speaker;
    CancelKeep& cancelKeep;
};

class DictationParts {
public:
    explicit DictationParts(DictationDesktop desktop);
    DictationParts(const DictationParts&) = delete;
    DictationParts& operator=(const DictationParts&) = delete;

    const DictationDesktop& desktop() const { return d_; }

    Recorder recorder;
    MicKeepAlive readCallHold;
    Cleaner cleaner;
    EnhancedAccessibility enhanced;
    Paster paster;
    BrowserFocus browserFocus;
    Delivery delivery;
    ReadAloud::NewestReply newestReply;

private:
    DictationDesktop d_;
    foundation::ObserverToken editKeys_;  // the keys that tell the delivery a field changed
};

}  // namespace quendra
