#pragma once
// Argument readers shared by the command-line modes. Options are found by exact word anywhere in
// the argument vector (element 0, the program path, included).
#include <optional>
#include <string>
#include <vector>

namespace quendra {

bool hasOption(const std::vector<std::string>& arguments, const std::string& option);
// The position of the first argument equal to `option`.
std::optional<size_t> indexOfOption(const std::vector<std::string>& arguments, const std::string& option);

}  // namespace quendra
