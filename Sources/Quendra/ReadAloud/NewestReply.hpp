#pragma once
// The newest reply in an app's window, found through accessibility: the app's tree is switched on
// where it needs that (AXManualAccessibility, then the enhanced interface with its settling wait),
// the window picked with the reply picker, and when nothing is found the last status says why.
// Blocks on the app and sleeps: run it off the main loop. The status may be read from any thread.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "Sources/Quendra/Insertion/EnhancedAccessibility.hpp"
#include "Sources/Quendra/ReadAloud/ReplyPicker.hpp"
#include "Sources/Quendra/ReadAloud/WhatToRead.hpp"

namespace quendra::ReadAloud {

// The window's reply (focused window, else main window); a focused text area of at most 500
// characters is the composer and is never read.
std::optional<PickedReply> pickReplyInApp(accessibility::AccessibilityService& service, const Node& application);

// "window has 812 elements, 2 web areas, no reply picked; the app's own accessibility switch set, ...".
std::string noReplyReason(accessibility::AccessibilityService& service, const Node& application, int32_t manualResult,
                          const EnhancedAccessibility::Result& enhanced);

class NewestReply {
public:
    struct Dependencies {
        accessibility::AccessibilityService& accessibility;
        EnhancedAccessibility& enhanced;
        std::function<double()> now;             // monotonic seconds
        std::function<void(double seconds)> sleep;
    };
    explicit NewestReply(Dependencies dependencies) : d_(std::move(dependencies)) {}

    // The reply of the process's window, asked again after 0.3 s and while a just-enabled
    // enhanced interface settles; sets the last status.
    std::optional<std::string> newestReply(int32_t pid);
    // The front app's newest reply, labelled "latest reply in <app name>".
    std::optional<TextToRead> latestReplyLine(const appkit::Workspace& workspace);

    // Empty after a reply was found; "no front app"; else why nothing was picked.
    std::string lastStatus() const;

private:
    void setStatus(std::string status);

    Dependencies d_;
    mutable std::mutex lock_;
    std::string status_;
};

}  // namespace quendra::ReadAloud
