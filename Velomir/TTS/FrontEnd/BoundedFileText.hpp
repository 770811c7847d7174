#pragma once
// Reading a downloaded data file (a lexicon, a vocabulary) whole, refused before it is read when
// it is larger than its kind ever is.
#include <cstdint>
#include <filesystem>
#include <string>

namespace velomir {

// The file's text. Throws std::runtime_error ("<file name> holds N bytes, more than M") when it
// is larger than `maximumBytes`, and foundation::Error when it cannot be read.
std::string boundedFileText(const std::filesystem::path& file, std::uintmax_t maximumBytes);

}  // namespace velomir
