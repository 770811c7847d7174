#pragma once
// Where a model of a folder is loaded from: its compiled folder "<name>.mlmodelc" when that is
// there, otherwise its package "<name>.mlpackage" compiled. Two policies for the package:
//   compileEachTime  a fresh compiled folder in the temporary folder at every call, used where
//                    it lies (the folder is left as it is);
//   cacheBeside      compiled once and kept as the compiled folder next to the package, so the
//                    next call finds it at the first step. It logs "Compiling <package> to
//                    .mlmodelc (first run only)..." before compiling; when the compiled folder
//                    cannot be put in place (a read-only folder) it logs "Could not cache
//                    compiled model next to .mlpackage (<reason>); using temp path." at warning
//                    and returns the temporary one. The compiled folder is never refreshed from
//                    a newer package.
// A compiled folder is put in place by one rename (across file systems, a copy beside it first),
// so a reader never sees half of it. The compiler's error passes through unchanged and leaves
// nothing in the model folder.
#include <filesystem>
#include <optional>
#include <string_view>

namespace velomir {

class AppLogger;

enum class PackageCompilation { compileEachTime, cacheBeside };

struct LocatedModel {
    std::filesystem::path compiledFolder;  // the folder to load
    bool compiledFromPackage = false;      // false: the compiled folder was there already
};

// Whether `folder` holds `compiledName` or `packageName`.
bool hasCompiledModelOrPackage(const std::filesystem::path& folder, std::string_view compiledName,
                               std::string_view packageName);

// Nothing when neither `compiledName` nor `packageName` exists in `folder`. The lines of
// cacheBeside go to `logger` (none: not written); compileEachTime writes none.
std::optional<LocatedModel> locateCompiledModel(const std::filesystem::path& folder, std::string_view compiledName,
                                                std::string_view packageName, PackageCompilation policy,
                                                const AppLogger* logger = nullptr);

}  // namespace velomir
