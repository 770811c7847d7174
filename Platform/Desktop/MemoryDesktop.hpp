#pragma once
// A whole desktop in memory, consistent across its services: apps with windows and focused
// text fields, a front app, the clipboard, keys posted to apps (Ctrl+V pastes the clipboard at
// the selection), accessibility over the same fields, this application with its menu-bar item
// and panels, microphones fed from buffers, sound output and the system voice, all under one
// manual clock. The dictation road and the windows are tested end to end against it.
#include <memory>
#include <string>

#include "Platform/AVFoundation/Playback/MemoryPlayback.hpp"
#include "Platform/CoreAudio/MemoryAudioHardware.hpp"
#include "Platform/Desktop/DesktopModel.hpp"
#include "Platform/Desktop/MemoryAccessibility.hpp"
#include "Platform/Desktop/MemoryAppKit.hpp"
#include "Platform/Desktop/MemoryApplication.hpp"
#include "Platform/Desktop/MemoryKeyboard.hpp"
#include "Platform/Desktop/MemoryWorkspace.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/ManualRunLoop.hpp"
#include "Platform/Foundation/NameTagger.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/ProcessRunner.hpp"

namespace desktop {

class MemoryDesktop {
public:
    static constexpr int32_t ownPid = 4242;

    MemoryDesktop();
    MemoryDesktop(const MemoryDesktop&) = delete;
    MemoryDesktop& operator=(const MemoryDesktop&) = delete;

    foundation::ManualDispatcher& dispatcher() { return dispatcher_; }
    void advance(double seconds) { dispatcher_.advance(seconds); }
    foundation::NotificationCenter& notifications() { return notifications_; }
    DesktopModel& model() { return model_; }

    MemoryPasteboards& pasteboards() { return pasteboards_; }
    MemoryWorkspace& workspace() { return workspace_; }
    MemoryAccessibility& accessibility() { return accessibility_; }
    MemoryKeyboard& keyboard() { return keyboard_; }
    MemoryApplication& application() { return application_; }
    MemoryStatusBar& statusBar() { return statusBar_; }
    MemoryPanels& panels() { return panels_; }
    coreaudio::MemoryAudioHardware& audioHardware() { return audioHardware_; }
    avfoundation::MemoryAudioOutput& audioOutput() { return audioOutput_; }
    avfoundation::MemorySpeechSynthesizer& systemVoice() { return systemVoice_; }
    foundation::MemoryProcessInfo& processInfo() { return processInfo_; }
    foundation::MemoryProcessRunner& processRunner() { return processRunner_; }
    foundation::FixedLanguagePreferences& languages() { return languages_; }
    foundation::ListNameTagger& nameTagger() { return nameTagger_; }

    // Another app with one window holding one focused field; not yet in front.
    struct LaunchedApp {
        int32_t pid = 0;
        uint64_t window = 0;
        uint64_t field = 0;
    };
    LaunchedApp launchApp(int32_t pid, std::string bundleIdentifier, std::string name, TextField field = {});
    TextField& field(uint64_t id);  // throws std::out_of_range for an unknown id

private:
    foundation::ManualDispatcher dispatcher_;
    foundation::NotificationCenter notifications_;
    MemoryPasteboards pasteboards_;
    DesktopModel model_;
    MemoryWorkspace workspace_;
    MemoryAccessibility accessibility_;
    MemoryKeyboard keyboard_;
    MemoryApplication application_;
    MemoryStatusBar statusBar_;
    MemoryPanels panels_;
    coreaudio::MemoryAudioHardware audioHardware_;
    avfoundation::MemoryAudioOutput audioOutput_;
    avfoundation::MemorySpeechSynthesizer systemVoice_;
    foundation::MemoryProcessInfo processInfo_;
    foundation::MemoryProcessRunner processRunner_;
    foundation::FixedLanguagePreferences languages_{{"en-US"}};
    foundation::ListNameTagger nameTagger_;
};

}  // namespace desktop
