#pragma once
// A model package as the option chooser compiles it: the caller's package with the symbolic
// links of its path resolved, or, when any item inside it is a symbolic link, a private copy in
// "$TMPDIR/<UUID>/<name>.mlpackage" with every link replaced by what it points to (cleanup()
// removes it, never following a link).
//
// A link that leads back into a folder of the path being copied is a cycle; a folder reached
// through two links is copied twice. So that folders linking to each other cannot multiply
// without end, a copy stops past a fixed number of entries and bytes.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace velomir {

// How much a private copy may hold at most.
struct DorvexFormsCopyLimits {
    std::uint64_t entries = 1'000'000;
    std::uint64_t bytes = std::uint64_t(16) << 30;  // 16 GiB
};

struct DorvexFormsPackage {
    using CopyLimits = DorvexFormsCopyLimits;
    std::filesystem::path url;                                // the package to compile
    std::optional<std::filesystem::path> temporaryDirectory;  // holds the private copy, when made

    // Throws DorvexFormsError (invalidModel: "Package contains a symbolic-link cycle", "Package
    // is too large to copy") and the file system's errors; no temporary folder outlives a failure.
    static DorvexFormsPackage resolving(const std::filesystem::path& location, const CopyLimits& limits = {});
    // Removes the private copy, if any; never fails.
    void cleanup() const;

    // Copies the file or folder tree at `from` to `to` with every link replaced by its target;
    // `visited` holds the folders of the current path. Counts what it copies into `copied`.
    struct Copied {
        std::uint64_t entries = 0, bytes = 0;
    };
    static void copyResolvingLinks(const std::filesystem::path& from, const std::filesystem::path& to,
                                   std::set<std::string> visited, const CopyLimits& limits, Copied& copied);
};

}  // namespace velomir
