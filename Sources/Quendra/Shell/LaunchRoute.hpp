#pragma once
// What a launch shows a returning user first: the setup for someone who has not finished it,
// What's New once after updating to the release that has notes, or nothing; and whether the
// one-time send-phrase offer is due. Both read a key-value store (the user defaults at launch, a
// MemoryStore in tests); the route also records the running version as the last one seen.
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

// Onboarded, never answered, the send phrase on (missing counts as on) and still the old
// default "send it" (compared lower-cased with its blanks folded).
bool shouldOfferSendPhrase(const KeyValueStore& store);

// "launch route: <name> (version <v>, last seen <v or none>)".
std::string launchRouteLine(const LaunchDecision& decision, const std::string& version);

}  // namespace quendra
