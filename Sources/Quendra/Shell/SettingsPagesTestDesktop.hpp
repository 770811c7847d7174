#pragma once
// For the Settings window's desktop tests: a home of its own, settings in memory and the
// in-memory desktop's workspace, accessibility, application and microphones, with the pages'
// services over them (the keys to be added by a test that has a real keyboard).
#include <unistd.h>

#include "Platform/AppKit/Pasteboard.hpp"
#include "Platform/CoreAudio/MemoryAudioHardware.hpp"
#include "Platform/Desktop/DesktopModel.hpp"
#include "Platform/Desktop/MemoryAccessibility.hpp"
#include "Platform/Desktop/MemoryApplication.hpp"
#include "Platform/Desktop/MemoryWorkspace.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"
#include "Sources/Quendra/Capture/MicRouter.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Settings/SideFiles.hpp"
#include "Sources/Quendra/Shell/SettingsPages.hpp"

namespace quendra::testing {

struct SettingsPagesTestDesktop {
    TemporaryHome home;
    foundation::RunLoop& loop = foundation::RunLoop::main();
    MemoryStore store;
    SideFiles files{home.root() / "data" / "Quendra"};
    Settings settings{store, files, [] { return false; }};
    appkit::MemoryPasteboard pasteboard;
    desktop::DesktopModel model{pasteboard};
    desktop::MemoryWorkspace workspace{model, loop};
    desktop::MemoryAccessibility accessibility{model, workspace};
    desktop::MemoryApplication application{model, workspace, loop, ::getpid()};
    coreaudio::MemoryAudioHardware hardware{loop};
    MicRouter router{hardware, settings, loop};

    SettingsPages::Services services() {
        return {.settings = &settings,
                .defaults = &store,
                .router = &router,
                .hardware = &hardware,
                .accessibility = &accessibility,
                .workspace = &workspace,
                .pasteboard = &pasteboard,
                .applicationCenter = &application.notificationCenter(),
                .application = &application};
    }
};

}  // namespace quendra::testing
