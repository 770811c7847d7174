// evdev keys from recorded kernel records, sent through a pipe as a device sends them (whole
// `struct input_event`s with SYN_REPORTs between), read back in uneven pieces.
#include <gtest/gtest.h>

#include <linux/input.h>
#include <unistd.h>

#include "Platform/Wayland/EvdevKeys.hpp"
#include "Platform/Wayland/SessionProbe.hpp"

namespace waylanddesktop {
namespace {

using appkit::Event;
using appkit::EventType;
namespace Flag = appkit::ModifierFlag;

std::vector<input_event> recording(std::initializer_list<std::pair<uint16_t, int32_t>> keys) {
    std::vector<input_event> records;
    long usec = 0;
    for (auto [code, value] : keys) {
        usec += 30000;
        input_event key{};
        key.time = {1700000000, usec};
        key.type = EV_KEY;
        key.code = code;
        key.value = value;
        input_event scan = key;  // keyboards send the scan code first
        scan.type = EV_MSC, scan.code = MSC_SCAN, scan.value = 0x70000 + code;
        input_event report = key;
        report.type = EV_SYN, report.code = SYN_REPORT, report.value = 0;
        records.insert(records.end(), {scan, key, report});
    }
    return records;
}

std::vector<Event> readThroughPipe(const std::vector<input_event>& records) {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    const auto* bytes = reinterpret_cast<const uint8_t*>(records.data());
    const size_t size = records.size() * sizeof(input_event);
    EXPECT_EQ(write(ends[1], bytes, size), ssize_t(size));
    close(ends[1]);
    std::vector<Event> events;
    EvdevKeyStream stream([&](const Event& event) { events.push_back(event); });
    uint8_t piece[7];  // smaller than a record, so records arrive split
    for (ssize_t got; (got = read(ends[0], piece, sizeof piece)) > 0;) stream.feed(piece, size_t(got));
    close(ends[0]);
    return events;
}

TEST(EvdevKeys, AHeldModifierIsOnePressAndOneRelease) {
    const auto events = readThroughPipe(
        recording({{KEY_RIGHTALT, 1}, {KEY_RIGHTALT, 2}, {KEY_RIGHTALT, 2}, {KEY_RIGHTALT, 2}, {KEY_RIGHTALT, 0}}));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, EventType::flagsChanged);
    EXPECT_EQ(events[0].keyCode, 61);  // Right Alt
    EXPECT_EQ(events[0].modifierFlags, Flag::option | 0x40);
    EXPECT_EQ(events[1].type, EventType::flagsChanged);
    EXPECT_EQ(events[1].modifierFlags, 0u);
}

TEST(EvdevKeys, AKeyGivesDownRepeatsAndUpWithTheModifiersHeld) {
    const auto events = readThroughPipe(recording({{KEY_LEFTCTRL, 1},
                                                   {KEY_F9, 1},
                                                   {KEY_F9, 2},
                                                   {KEY_F9, 0},
                                                   {KEY_LEFTCTRL, 0},
                                                   {KEY_A, 0},  // released, never pressed
                                                   {KEY_A, 1},
                                                   {KEY_A, 0}}));
    struct Expected {
        EventType type;
        uint16_t keyCode;
        uint64_t flags;
        bool repeat;
        std::string characters;
    };
    const Expected expected[] = {
        {EventType::flagsChanged, 59, Flag::control | 0x01, false, ""},
        {EventType::keyDown, 101, Flag::control | 0x01, false, ""},
        {EventType::keyDown, 101, Flag::control | 0x01, true, ""},
        {EventType::keyUp, 101, Flag::control | 0x01, false, ""},
        {EventType::flagsChanged, 59, 0, false, ""},
        {EventType::keyDown, 0, 0, false, "a"},
        {EventType::keyUp, 0, 0, false, "a"},
    };
    ASSERT_EQ(events.size(), std::size(expected));
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].type, expected[i].type);
        EXPECT_EQ(events[i].keyCode, expected[i].keyCode);
        EXPECT_EQ(events[i].modifierFlags, expected[i].flags);
        EXPECT_EQ(events[i].isARepeat, expected[i].repeat);
        EXPECT_EQ(events[i].charactersIgnoringModifiers, expected[i].characters);
    }
}

TEST(EvdevKeys, OpeningSaysWhyNoKeysCanBeRead) {
    std::string problem;
    EXPECT_FALSE(EvdevKeyboard::open(false, [](const Event&) {}, problem));
    EXPECT_EQ(problem, "evdev keys are switched off");
    // A folder with no event nodes (a machine without /dev/input, or a user outside the group).
    char folder[] = "/tmp/quendra-evdev-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    problem.clear();
    EXPECT_FALSE(EvdevKeyboard::open(true, [](const Event&) {}, problem, folder));
    if (processIsInInputGroup())
        EXPECT_EQ(problem, std::string("no keyboard under ") + folder + " can be read");
    else
        EXPECT_NE(problem.find("this user is not in the \"input\" group"), std::string::npos) << problem;
    rmdir(folder);
}

}  // namespace
}  // namespace waylanddesktop
