#pragma once
// The session's keys read from /dev/input (evdev), for users who opt in: the only way to hear a
// key's press and release on a Wayland desktop that offers no global shortcuts. Read-only: the
// devices are never grabbed, so every key still reaches the focused application.
//
// EvdevKeyTranslator turns the kernel's key records (type, code, value) into the design's
// events through the same key table as X11 (each key's keysym on the US layout, as evdev codes
// are key positions): a modifier is one flags change per press and per release (its repeats,
// value 2, dropped; Caps Lock on its press only), another key's repeats come flagged. The flags,
// with left and right apart, come from the keys held. EvdevKeyStream reads whole
// `struct input_event` records from a byte stream (a device or a recording), however the bytes
// arrive. EvdevKeyboard opens the keyboards under /dev/input with libevdev and feeds them in on
// the main loop.
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/AppKit/Events.hpp"

namespace waylanddesktop {

class EvdevKeyTranslator {
public:
    EvdevKeyTranslator();
    ~EvdevKeyTranslator();
    EvdevKeyTranslator(const EvdevKeyTranslator&) = delete;
    EvdevKeyTranslator& operator=(const EvdevKeyTranslator&) = delete;

    // One kernel record; an event for a key record the table knows, none for anything else.
    std::optional<appkit::Event> translate(uint16_t type, uint16_t code, int32_t value);
    uint64_t modifierFlags() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class EvdevKeyStream {
public:
    explicit EvdevKeyStream(std::function<void(const appkit::Event&)> sink) : sink_(std::move(sink)) {}
    // Takes the next bytes of the stream; the events of every record they complete go to the sink.
    void feed(const uint8_t* bytes, size_t count);
    uint64_t modifierFlags() const { return translator_.modifierFlags(); }

private:
    EvdevKeyTranslator translator_;
    std::vector<uint8_t> partial_;
    std::function<void(const appkit::Event&)> sink_;
};

class EvdevKeyboard {
public:
    // Opens every keyboard under `folder` the user may read; none, with the reason in `problem`,
    // when evdev keys are not switched on, the user is not in the "input" group, or no keyboard
    // can be read.
    static std::unique_ptr<EvdevKeyboard> open(bool optedIn, std::function<void(const appkit::Event&)> sink,
                                               std::string& problem, const std::string& folder = "/dev/input");
    ~EvdevKeyboard();
    uint64_t modifierFlags() const;
    std::vector<std::string> deviceNames() const;

private:
    struct Impl;
    explicit EvdevKeyboard(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace waylanddesktop
