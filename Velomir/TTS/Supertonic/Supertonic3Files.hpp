#pragma once
// Reading the repository's small text files (tts.json, unicode_indexer.json, voice styles) whole,
// refusing a file larger than the format can need.
#include <cstdint>
#include <filesystem>
#include <string>

namespace velomir::Supertonic3Files {

// Throws std::runtime_error describing why the file cannot be read, or that it is too large.
std::string readText(const std::filesystem::path& file, std::uintmax_t maximumBytes);

}  // namespace velomir::Supertonic3Files
