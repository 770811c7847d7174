#pragma once
// The size a RIFF/WAVE file's header states for its "data" chunk. FFmpeg quietly shortens that
// chunk to what the file holds, which would hide a cut-off recording.
#include <cstdint>
#include <filesystem>
#include <optional>

namespace avfoundation {

// Nothing when the file is no RIFF/WAVE file, has no data chunk, or leaves its size open
// (0 or 0xFFFFFFFF, as written by streaming encoders).
std::optional<uint64_t> statedRIFFDataSize(const std::filesystem::path& path);

// True for a RIFF/WAVE file whose data chunk leaves its size open: its data ends where the file
// does, so a short last packet is its end and not a sign of damage.
bool hasOpenRIFFDataSize(const std::filesystem::path& path);

}  // namespace avfoundation
