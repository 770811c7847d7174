#pragma once
// Reading a tokenizer's JSON file (tokenizer.json and its kin) whole: a regular file of at most
// maximumTokenizerFileBytes, refused before it is read otherwise (foundation::Error naming the
// file, FileTooLargeError past the bound), as the bounded reads of FileIO.hpp do.
#include "Platform/Foundation/FileIO.hpp"

#include <cstdint>
#include <filesystem>
#include <string>

namespace velomir {

// Far above the largest vocabulary's file (a 150,000-token tokenizer.json takes about 11 MB).
inline constexpr std::uintmax_t maximumTokenizerFileBytes = std::uintmax_t(64) << 20;

inline std::string tokenizerFileText(const std::filesystem::path& file) {
    return foundation::readFileText(file, maximumTokenizerFileBytes);
}

}  // namespace velomir
