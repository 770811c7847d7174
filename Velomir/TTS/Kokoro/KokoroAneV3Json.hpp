#pragma once
// The JSON forms of the ANE-v3 records, decoded strictly as a typed decoder would: a missing key
// or a value of another JSON type (a fraction where an integer belongs) throws the JSON reader's
// error; other keys are ignored. Internal to the asset code.
#include "Velomir/TTS/Kokoro/KokoroAneV3Assets.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velomir::KokoroAneV3Assets::v3json {

Manifest decodeManifest(std::span<const std::uint8_t> bytes);
std::vector<TreeFile> decodeTreeFiles(std::span<const std::uint8_t> bytes);
// Compact, each entry's members in the order type, path, size, oid, lfs; absent ones left out.
std::string encodeTreeFiles(const std::vector<TreeFile>& entries);

}  // namespace velomir::KokoroAneV3Assets::v3json
