#pragma once
// For tests: the in-memory desktop with another application in front, a process table, the
// application log in a temporary home, and helpers that type on the desktop and read the log's
// messages without their dates.
#include <string>
#include <vector>

#include "Platform/AppKit/Events.hpp"
#include "Platform/Desktop/MemoryDesktop.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/ProcessTable.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"

#include <gtest/gtest.h>

namespace quendra::testing {

class HotkeyTestDesktop : public ::testing::Test {
protected:
    static constexpr int32_t filesPid = 900;

    // The user does something on the desktop; the monitors hear it on the main loop.
    void type(appkit::EventType type, uint16_t code, uint64_t flags = 0, bool repeat = false,
              std::string characters = {}) {
        appkit::Event event;
        event.type = type;
        event.keyCode = code;
        event.modifierFlags = flags;
        event.isARepeat = repeat;
        event.charactersIgnoringModifiers = std::move(characters);
        send(event);
    }
    void click(appkit::EventType type, int64_t button, uint64_t flags = 0) {
        appkit::Event event;
        event.type = type;
        event.buttonNumber = button;
        event.modifierFlags = flags;
        send(event);
    }
    void send(const appkit::Event& event) {
        desktop.keyboard().simulate(event);
        desktop.advance(0);
    }

    // The log's messages, oldest first, without the "[date] " in front.
    std::vector<std::string> logMessages() const {
        std::vector<std::string> messages;
        std::error_code error;
        if (!std::filesystem::exists(appLogFile(), error)) return messages;
        std::string text = foundation::readFileText(appLogFile());
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            std::string line = text.substr(start, end - start);
            size_t close = line.find("] ");
            messages.push_back(close == std::string::npos ? line : line.substr(close + 2));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return messages;
    }

    TemporaryHome home;
    desktop::MemoryDesktop desktop;
    foundation::MemoryProcessTable processes;
    desktop::MemoryDesktop::LaunchedApp files = [this] {
        auto app = desktop.launchApp(filesPid, "org.gnome.Nautilus", "Files");
        desktop.workspace().activate(app.pid);
        desktop.advance(0);
        return app;
    }();
};

}  // namespace quendra::testing
