#pragma once
// Names of the model cache layout, and the one check every path built from a hub listing
// passes before anything is written, moved or removed there.
#include <filesystem>
#include <optional>
#include <system_error>
#include <string>

namespace velomir::ModelHub {

inline constexpr const char* kRevisionMarkerName = ".velomir-revision";
inline constexpr const char* kMainRevision = "main";

// Every revision but "main" names one fixed commit.
bool isPinnedRevision(const std::string& revision);

// `folder` + `relative` when `relative` is a plain relative path (see isSafeRepositoryPath) and
// the result, with its symbolic links resolved, still lies below `folder`; otherwise nothing.
std::optional<std::filesystem::path> pathInside(const std::filesystem::path& folder,
                                                const std::string& relative);

// Whether `path`, links resolved, is `folder` itself or lies below it.
bool liesWithin(const std::filesystem::path& path, const std::filesystem::path& folder);

// `path` + `suffix` (".partial", ".partial.etag").
std::filesystem::path withSuffix(const std::filesystem::path& path, const std::string& suffix);

}  // namespace velomir::ModelHub

namespace velomir::ModelHub {

// Throws foundation::Error (POSIX domain) for a failed file-system step.
void throwIfFileError(const std::error_code& error, const std::string& action,
                      const std::filesystem::path& path);

}  // namespace velomir::ModelHub
