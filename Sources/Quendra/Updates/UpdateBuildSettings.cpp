/*
 * Hands out the update address and public key fixed at compile time; a macro defined by the build
 * replaces the default here.
 */
#include "Sources/Quendra/Updates/UpdateBuildSettings.hpp"

#ifndef QUENDRA_UPDATE_FEED_URL
#define QUENDRA_UPDATE_FEED_URL "https://updates.quendra.app/"
#endif
#ifndef QUENDRA_UPDATE_PUBLIC_KEY
#define QUENDRA_UPDATE_PUBLIC_KEY ""
#endif

namespace quendra::UpdateBuildSettings {

std::string feedURL() { return QUENDRA_UPDATE_FEED_URL; }
std::string publicKey() { return QUENDRA_UPDATE_PUBLIC_KEY; }

}  // namespace quendra::UpdateBuildSettings
