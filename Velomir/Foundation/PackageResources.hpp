#pragma once
// The speech package's resource bundle: the data files it ships, installed in
// <prefix>/share/velomir beside the library (the build writes them to <build>/share/velomir,
// beside <build>/Velomir/libvelomir.so). Found from the library's own path, so any program that
// links the package finds them.
#include <filesystem>
#include <optional>
#include <string_view>

namespace velomir {

// The package's resources folder; nothing when it is not there.
std::optional<std::filesystem::path> packageResources();
// The file "<name>.<extension>" of the package's resources; nothing when it is missing.
std::optional<std::filesystem::path> packageResource(std::string_view name, std::string_view extension);

}  // namespace velomir
