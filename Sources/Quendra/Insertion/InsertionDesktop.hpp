#pragma once
// The desktop services the paster and the delivery work with: the general pasteboard, keys, the
// accessibility interface, the workspace, the clock with the main loop and queues, a sleep that
// blocks the calling thread (tests move a manual clock instead of waiting) and the primary
// selection where there is one.
#include <functional>

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/AppKit/Events.hpp"
#include "Platform/AppKit/Pasteboard.hpp"
#include "Platform/AppKit/Workspace.hpp"
#include "Platform/Foundation/Executor.hpp"

namespace quendra {

struct InsertionDesktop {
    appkit::Pasteboard& pasteboard;
    appkit::KeyboardEvents& keyboard;
    accessibility::AccessibilityService& accessibility;
    appkit::Workspace& workspace;
    foundation::Dispatcher& dispatcher;
    std::function<void(double seconds)> sleep;
    // The primary selection, lent instead of the clipboard to the apps that paste only that (the
    // xterm family); none where the desktop has none.
    appkit::Pasteboard* primarySelection = nullptr;
};

}  // namespace quendra
