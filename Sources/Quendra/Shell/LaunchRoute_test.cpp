/*
 * Checks which of setup, the what's-new route or no route a start leads to, and the text that
 * describes such a decision. Each table row fills a fresh in-memory store, asks for one decision,
 * then compares the route, the version reported as last seen and the version stored afterwards.
 * The second test needs no store, as its line is built from a decision and a version alone.
 */
#include "Sources/Quendra/Shell/LaunchRoute.hpp"

#include "Sources/Quendra/Settings/KeyValueStore.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

using Values = std::map<std::string, DefaultsValue>;

TEST(LaunchRoute, DecidesTheRouteAndRecordsTheVersion) {
    struct Case {
        const char* name;
        std::string version;
        // Stored values keep their type: the text "true" under onboarded is not the boolean true,
        // so that row goes to setup.
        Values stored;
        LaunchRoute route;
        std::optional<std::string> lastSeenAfter;
    } cases[] = {
        {"not onboarded", "1.0.5", {}, LaunchRoute::setup, "1.0.5"},
        {"not onboarded, older seen", "1.0.5", {{"lastSeenVersion", "1.0.4"}}, LaunchRoute::setup, "1.0.5"},
        {"onboarded, nothing stored", "1.0.5", {{"onboarded", true}}, LaunchRoute::whatsNew, "1.0.5"},
        {"updated from 1.0.4", "1.0.5", {{"onboarded", true}, {"lastSeenVersion", "1.0.4"}}, LaunchRoute::whatsNew,
         "1.0.5"},
        {"seen already", "1.0.5", {{"onboarded", true}, {"lastSeenVersion", "1.0.5"}}, LaunchRoute::nothing,
         "1.0.5"},
        {"opted out", "1.0.5", {{"onboarded", true}, {"whatsNewOptOut", true}, {"lastSeenVersion", "1.0.4"}},
         LaunchRoute::nothing, "1.0.5"},
        {"opt-out false", "1.0.5", {{"onboarded", true}, {"whatsNewOptOut", false}, {"lastSeenVersion", "1.0.4"}},
         LaunchRoute::whatsNew, "1.0.5"},
        {"a later release", "1.0.6", {{"onboarded", true}, {"lastSeenVersion", "1.0.5"}}, LaunchRoute::nothing,
         "1.0.6"},
        {"an older release", "1.0.4", {{"onboarded", true}, {"lastSeenVersion", "1.0.5"}}, LaunchRoute::nothing,
         "1.0.5"},
        {"onboarded as a text", "1.0.5", {{"onboarded", "true"}}, LaunchRoute::setup, "1.0.5"},
    };
    for (auto& [name, version, stored, route, lastSeenAfter] : cases) {
        MemoryStore store;
        store.values = stored;
        // Read ahead of the call, because launchRoute writes to the same store: for the update
        // from 1.0.4 the decision must report 1.0.4 while the store already holds 1.0.5.
        const auto before = store.string("lastSeenVersion");
        const auto decision = launchRoute(store, version);
        EXPECT_EQ(decision.route, route) << name;
        EXPECT_EQ(decision.lastSeen, before) << name;
        // An older release leaves the record alone: 1.0.4 run over a stored 1.0.5 keeps 1.0.5.
        EXPECT_EQ(store.string("lastSeenVersion"), lastSeenAfter) << name;
    }
}

TEST(LaunchRoute, LineNamesTheRouteAndTheVersions) {
    EXPECT_EQ(launchRouteLine({LaunchRoute::setup, std::nullopt}, "1.0.5"),
              "launch route: setup (version 1.0.5, last seen none)");
    EXPECT_EQ(launchRouteLine({LaunchRoute::whatsNew, "1.0.4"}, "1.0.5"),
              "launch route: whatsNew (version 1.0.5, last seen 1.0.4)");
}

}  // namespace
}  // namespace quendra
