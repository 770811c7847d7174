/*
 * Checks and builds paths of the model cache. A relative path from outside first passes a check of
 * its text, then is joined and compared with its folder after symbolic links are resolved, so a
 * link that leads out is refused too. An error while resolving counts as "not inside".
 */
#include "Velomir/ModelHub/CachePaths.hpp"

#include "Platform/Foundation/Error.hpp"
#include "Velomir/ModelHub/HubTreeLister.hpp"

#include <algorithm>

namespace velomir::ModelHub {
namespace fs = std::filesystem;

bool isPinnedRevision(const std::string& revision) { return revision != kMainRevision; }

bool liesWithin(const fs::path& path, const fs::path& folder) {
    std::error_code error;
    fs::path resolvedFolder = fs::weakly_canonical(folder, error);
    if (error) return false;
    fs::path resolved = fs::weakly_canonical(path, error);
    if (error) return false;
    // Whole components are compared, not characters: for folder "/m/ab", the path "/m/abc" stops
    // at "ab" against "abc" and is refused, while "/m/ab/c" uses up the folder and passes.
    auto [folderAt, pathAt] = std::mismatch(resolvedFolder.begin(), resolvedFolder.end(),
                                            resolved.begin(), resolved.end());
    // A trailing separator of the folder shows up as one empty last component.
    return folderAt == resolvedFolder.end() ||
           (std::next(folderAt) == resolvedFolder.end() && folderAt->empty());
}

std::optional<fs::path> pathInside(const fs::path& folder, const std::string& relative) {
    if (!isSafeRepositoryPath(relative)) return std::nullopt;
    fs::path joined = folder / relative;
    if (!liesWithin(joined, folder)) return std::nullopt;
    return joined;
}

fs::path withSuffix(const fs::path& path, const std::string& suffix) {
    return fs::path(path.string() + suffix);
}

void throwIfFileError(const std::error_code& error, const std::string& action,
                      const fs::path& path) {
    if (error) throw foundation::Error::posix(error.value(), action, path);
}

}  // namespace velomir::ModelHub
