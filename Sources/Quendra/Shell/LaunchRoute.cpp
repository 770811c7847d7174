/*
 * Picks what a launch shows from the stored flags, unfinished setup first, then the opt-out, then
 * the notes, and records the running version.
 */
#include "Sources/Quendra/Shell/LaunchRoute.hpp"

#include "Sources/Quendra/Menu/WhatsNew.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Updates/Updater.hpp"


namespace quendra {
namespace {

constexpr const char* lastSeenKey = "lastSeenVersion";

}  // namespace

const char* launchRouteName(LaunchRoute route) {
    switch (route) {
    case LaunchRoute::setup: return "setup";
    case LaunchRoute::whatsNew: return "whatsNew";
    case LaunchRoute::nothing: break;
    }
    return "nothing";
}

LaunchDecision launchRoute(KeyValueStore& store, const std::string& version) {
    LaunchDecision decision;
    decision.lastSeen = store.string(lastSeenKey);
    const bool newer = !decision.lastSeen || Updater::isNewer(version, *decision.lastSeen);
    // A missing flag counts as not onboarded, so a fresh store leads to the setup.
    if (store.boolValue("onboarded") != true) decision.route = LaunchRoute::setup;
    else if (store.boolValue("whatsNewOptOut") == true) decision.route = LaunchRoute::nothing;
    else if (version == WhatsNew::notesVersion && newer) decision.route = LaunchRoute::whatsNew;
    // Stored whatever the route, so notes passed over for the setup do not appear at the next
    // launch. An older version leaves the entry alone: 1.9 after 2.0 keeps 2.0.
    if (newer) store.set(DefaultsValue(version), lastSeenKey);
    return decision;
}

std::string launchRouteLine(const LaunchDecision& decision, const std::string& version) {
    return std::string("launch route: ") + launchRouteName(decision.route) + " (version " + version + ", last seen " +
           decision.lastSeen.value_or("none") + ")";
}

}  // namespace quendra
