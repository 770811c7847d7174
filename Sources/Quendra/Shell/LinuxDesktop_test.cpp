/*
 * Checks that desktopServiceOptions reads the key switch and the portal token from a store, and
 * that its callback writes a new token back there. The tests spell out the stored names, so
 * changing a constant's value fails here.
 */
#include "Sources/Quendra/Shell/LinuxDesktop.hpp"

#include <gtest/gtest.h>

#include "Sources/Quendra/Settings/KeyValueStore.hpp"

namespace quendra {
namespace {

// The default as a user writes it into defaults.json by hand.
TEST(DesktopServiceOptions, EvdevKeysOnlyWhenTheUserSwitchedThemOn) {
    const std::pair<std::optional<DefaultsValue>, bool> cases[] = {
        {std::nullopt, false},
        {DefaultsValue(true), true},
        {DefaultsValue(false), false},
        {DefaultsValue(int64_t(1)), true},
        {DefaultsValue(std::string("yes")), true},
        {DefaultsValue(std::string("no")), false},
    };
    for (const auto& [stored, expected] : cases) {
        // A fresh store for each case, so no earlier value carries over.
        MemoryStore store;
        store.set(stored, "linuxEvdevKeys");  // the name the README gives
        EXPECT_EQ(desktopServiceOptions(store).evdevKeys, expected);
    }
}

TEST(DesktopServiceOptions, TheRemoteDesktopTokenIsReadAndKeptInTheDefaults) {
    MemoryStore store;
    EXPECT_EQ(desktopServiceOptions(store).remoteDesktopRestoreToken, "");
    // The options are a temporary; the token outlives them because the callback writes to the
    // store.
    desktopServiceOptions(store).keepRemoteDesktopRestoreToken("a1b2");
    EXPECT_EQ(store.string("linuxRemoteDesktopRestoreToken"), "a1b2");
    EXPECT_EQ(desktopServiceOptions(store).remoteDesktopRestoreToken, "a1b2");
}

}  // namespace
}  // namespace quendra
