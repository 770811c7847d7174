#pragma once
// Where a model of a folder is loaded from: its compiled folder "<name>.mlmodelc" when that is
// there, otherwise its package "<name>.mlpackage" compiled. Two policies for the package:
//   compileEachTime  a fresh compiled folder in the temporary folder at every call, used where
//                    it lies and removed once loaded (loadLocatedModel);
//   cacheBeside      compiled once and kept as the compiled folder next to the package, so the
//                    next call finds it at the first step. It logs "Compiling <package> to
//                    .mlmodelc (first run only)..." before compiling; when the compiled folder
//                    cannot be put in place (a read-only folder) it logs "Could not cache
//                    compiled model next to .mlpackage (<reason>); using temp path." at warning
//                    and returns the temporary one. The compiled folder is never refreshed from
//                    a newer package.
// A compiled folder in the temporary folder is only there to be loaded: loadLocatedModel and
// loadCompiledOrPackage remove it (with the compiler's own folder around it) once the model is
// loaded or failed to load, so repeated loads never fill the temporary folder. A loaded model
// keeps what it reads (its weight files stay mapped).
// A compiled folder is put in place by one rename (across file systems, a copy beside it first),
// so a reader never sees half of it. The compiler's error passes through unchanged and leaves
// nothing in the model folder.
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

namespace coreml {
class MLModel;
struct MLModelConfiguration;
}  // namespace coreml

namespace velomir {

class AppLogger;

enum class PackageCompilation { compileEachTime, cacheBeside };

struct LocatedModel {
    std::filesystem::path compiledFolder;  // the folder to load
    bool compiledFromPackage = false;      // false: the compiled folder was there already
    bool temporary = false;                // in the compiler's temporary folder, to be removed
};

// Whether `folder` holds `compiledName` or `packageName`.
bool hasCompiledModelOrPackage(const std::filesystem::path& folder, std::string_view compiledName,
                               std::string_view packageName);

// Nothing when neither `compiledName` nor `packageName` exists in `folder`. The lines of
// cacheBeside go to `logger` (none: not written); compileEachTime writes none.
std::optional<LocatedModel> locateCompiledModel(const std::filesystem::path& folder, std::string_view compiledName,
                                                std::string_view packageName, PackageCompilation policy,
                                                const AppLogger* logger = nullptr);

// Removes a compiled folder the compiler made in the temporary folder, with the compiler's own
// folder around it when that is empty then. Never throws.
void removeCompilerOutput(const std::filesystem::path& compiled);

// The model at `located`; a temporary compiled folder is removed afterwards, loaded or not.
std::shared_ptr<coreml::MLModel> loadLocatedModel(const LocatedModel& located,
                                                  const coreml::MLModelConfiguration& configuration);

// The model of a compiled folder (".mlmodelc", loaded where it is) or of a model package
// (anything else: compiled into the temporary folder, loaded, and that folder removed).
std::shared_ptr<coreml::MLModel> loadCompiledOrPackage(const std::filesystem::path& path,
                                                       const coreml::MLModelConfiguration& configuration);

// Removes a folder the compiler wrote into the temporary folder, and the compiler's own folder
// around it when nothing else is left in it.
void removeCompilerOutput(const std::filesystem::path& compiled);

}  // namespace velomir
