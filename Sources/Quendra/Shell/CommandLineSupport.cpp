#include "Sources/Quendra/Shell/CommandLineSupport.hpp"

#include <algorithm>

namespace quendra {

bool hasOption(const std::vector<std::string>& arguments, const std::string& option) {
    return indexOfOption(arguments, option).has_value();
}

std::optional<size_t> indexOfOption(const std::vector<std::string>& arguments, const std::string& option) {
    const auto found = std::find(arguments.begin(), arguments.end(), option);
    if (found == arguments.end()) return std::nullopt;
    return size_t(found - arguments.begin());
}

}  // namespace quendra
