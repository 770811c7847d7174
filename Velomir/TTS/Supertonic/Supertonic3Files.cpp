/*
 * Reads a file whole into a string, comparing its size with the caller's limit before opening it.
 */
#include "Velomir/TTS/Supertonic/Supertonic3Files.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace velomir::Supertonic3Files {

std::string readText(const std::filesystem::path& file, std::uintmax_t maximumBytes) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error) throw std::runtime_error(error.message());
    if (size > maximumBytes) throw std::runtime_error("file of " + std::to_string(size) + " bytes is too large");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open the file");
    std::ostringstream text;
    // For an empty file this sets failbit on `text`, not badbit on `in`, so the result is an empty
    // string and no error.
    text << in.rdbuf();
    if (in.bad()) throw std::runtime_error("cannot read the file");
    return std::move(text).str();
}

}  // namespace velomir::Supertonic3Files
