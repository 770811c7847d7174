#pragma once
// Local files of the ANE-v3 assets folder, for the asset code alone: the path of a listed file
// inside the folder, and a file's bytes mapped only when its size is the one expected.
#include "Platform/Foundation/MappedData.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace velomir::KokoroAneV3Assets::v3files {

// `folder` + `relative` after the safe-path rule and ModelHub::pathInside; downloadFailed
// "Unsafe asset path: <relative>" otherwise.
std::filesystem::path localPath(const std::filesystem::path& folder, const std::string& relative);

// The file's bytes, mapped, when it is a readable regular file of `expectedBytes` (any size when
// none) and at most `maximumBytes`; otherwise nothing, without reading a byte.
std::optional<foundation::MappedData> readIfSized(const std::filesystem::path& file,
                                                  std::optional<std::int64_t> expectedBytes,
                                                  std::uint64_t maximumBytes);

inline std::span<const std::uint8_t> bytesOf(const foundation::MappedData& data) {
    return {reinterpret_cast<const std::uint8_t*>(data.bytes()), data.size()};
}

}  // namespace velomir::KokoroAneV3Assets::v3files
