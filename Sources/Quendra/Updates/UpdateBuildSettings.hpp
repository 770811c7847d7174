#pragma once
// What a build compiles in for updates (CMake cache settings): the update service's base address
// and the update public key that release archives are signed with (Base64 of 32 bytes, empty in
// a build that has none; such a build checks no download and so installs none).
#include <string>

namespace quendra::UpdateBuildSettings {

std::string feedURL();
std::string publicKey();

}  // namespace quendra::UpdateBuildSettings
