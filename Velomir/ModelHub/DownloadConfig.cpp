#include "Velomir/ModelHub/DownloadConfig.hpp"

#include "Velomir/Foundation/ConfigFields.hpp"

#include <cmath>
#include <stdexcept>

namespace velomir {

void DownloadConfig::validate() const {
    if (!(timeout > 0)) throw std::invalid_argument(fieldOutOfRange("timeout", "a positive number of seconds", timeout));
    if (std::isnan(stallWindow)) throw std::invalid_argument(fieldOutOfRange("stallWindow", "a number of seconds", stallWindow));
}

std::string DownloadConfig::describe() const {
    return ConfigFields()
        .add("timeout", timeout)
        .add("minStallBytes", minStallBytes)
        .add("stallWindow", stallWindow)
        .add("maxConcurrentFiles", maxConcurrentFiles)
        .text();
}

}  // namespace velomir
