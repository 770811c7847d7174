#pragma once
// What a launch shows a returning user first: the setup for someone who has not finished it,
// What's New once after updating to the release that has notes, or nothing. It reads a key-value
// store (the user defaults at launch, a MemoryStore in tests) and records the running version as
// the last one seen. Whether the send-phrase offer follows is Commands' shouldOfferSendPhrase.
#include <optional>
#include <string>

namespace quendra {

class KeyValueStore;

enum class LaunchRoute { setup, whatsNew, nothing };
const char* launchRouteName(LaunchRoute route);  // "setup", "whatsNew", "nothing"

struct LaunchDecision {
    LaunchRoute route = LaunchRoute::nothing;
    std::optional<std::string> lastSeen;  // as it was before this launch
};

// Stores `version` under "lastSeenVersion" when none is stored or it is newer.
LaunchDecision launchRoute(KeyValueStore& store, const std::string& version);

// "launch route: <name> (version <v>, last seen <v or none>)".
std::string launchRouteLine(const LaunchDecision& decision, const std::string& version);

}  // namespace quendra
