/*
 * Reads a whole file as text under a size limit, turning the reader's too-large error into a
 * std::runtime_error that gives both sizes.
 */
#include "Velomir/TTS/FrontEnd/BoundedFileText.hpp"

#include "Platform/Foundation/FileIO.hpp"

#include <stdexcept>

namespace velomir {

std::string boundedFileText(const std::filesystem::path& file, std::uintmax_t maximumBytes) {
    try {
        return foundation::readFileText(file, maximumBytes);
    } catch (const foundation::FileTooLargeError& error) {
        // The message names the file without its directories.
        throw std::runtime_error(file.filename().string() + " holds " + std::to_string(error.size()) +
                                 " bytes, more than " + std::to_string(maximumBytes));
    }
}

}  // namespace velomir
