#include "Velomir/TTS/FrontEnd/BoundedFileText.hpp"

#include "Platform/Foundation/FileIO.hpp"

#include <stdexcept>
#include <system_error>

namespace velomir {

std::string boundedFileText(const std::filesystem::path& file, std::uintmax_t maximumBytes) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (!error && size > maximumBytes)
        throw std::runtime_error(file.filename().string() + " holds " + std::to_string(size) + " bytes, more than " +
                                 std::to_string(maximumBytes));
    return foundation::readFileText(file);
}

}  // namespace velomir
