/*
 * Finds or makes the compiled folder of a model, then loads it. Locating prefers a folder that
 * already exists and otherwise compiles the package, either for one load or into a lasting cache.
 * The flag `temporary` in the result carries the duty to clean up from locating to loading, so a
 * located temporary folder must go through loadLocatedModel or removeCompilerOutput.
 */
#include "Velomir/ModelHub/CompiledModelLocation.hpp"

#include "Velomir/Foundation/AppLogger.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"

#include <string>
#include <system_error>

namespace velomir {
namespace fs = std::filesystem;
namespace {

// A path that cannot be examined counts as absent, since the error is dropped.
bool somethingAt(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

// The compiler's own folder (a fresh "$TMPDIR/<UUID>/"), once its compiled folder moved out.
void removeEmptyParent(const fs::path& compiled) {
    std::error_code error;
    fs::remove(compiled.parent_path(), error);  // fails harmlessly unless empty
}

// Moves `from` to `to` by a rename; across file systems it copies into a sibling of `to` first
// and renames that. Returns the error that stopped it.
std::error_code moveIntoPlace(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::rename(from, to, error);
    // Success leaves here too, because an empty error code is not equal to cross_device_link.
    if (error != std::errc::cross_device_link) return error;
    fs::path staging = to;
    staging += ".partial";
    // Leftovers of an interrupted copy must go first, or the new copy would run into them.
    fs::remove_all(staging, error);
    error.clear();
    fs::copy(from, staging, fs::copy_options::recursive, error);
    // The staging folder is a sibling of the target, so this rename stays on one file system.
    if (!error) fs::rename(staging, to, error);
    if (error) {
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        return error;
    }
    // The target is complete by now, so failing to delete the source does not count as a failed
    // move.
    fs::remove_all(from, error);
    return {};
}

}  // namespace

bool hasCompiledModelOrPackage(const fs::path& folder, std::string_view compiledName, std::string_view packageName) {
    return somethingAt(folder / compiledName) || somethingAt(folder / packageName);
}

std::optional<LocatedModel> locateCompiledModel(const fs::path& folder, std::string_view compiledName,
                                                std::string_view packageName, PackageCompilation policy,
                                                const AppLogger* logger) {
    const auto compiled = folder / compiledName;
    if (somethingAt(compiled)) return LocatedModel{compiled, false};
    const auto package = folder / packageName;
    if (!somethingAt(package)) return std::nullopt;
    if (policy == PackageCompilation::compileEachTime)
        return LocatedModel{coreml::MLModel::compileModel(package), true, true};

    // Equals `compiled` when the name already ends in ".mlmodelc"; a name such as "Total.bin"
    // gives "Total.mlmodelc" here, which is why existence is checked again.
    auto cache = folder / compiledName;
    cache.replace_extension(".mlmodelc");
    if (somethingAt(cache)) return LocatedModel{cache, false};
    if (logger) logger->info("Compiling " + std::string(packageName) + " to .mlmodelc (first run only)...");
    const auto temporary = coreml::MLModel::compileModel(package);
    std::error_code error;
    // A folder may have appeared here during the compile, and a directory cannot be renamed onto
    // one that is not empty.
    if (somethingAt(cache)) fs::remove_all(cache, error);
    if (!error) error = moveIntoPlace(temporary, cache);
    if (!error) {
        removeEmptyParent(temporary);
        return LocatedModel{cache, true};
    }
    if (logger) logger->warning("Could not cache compiled model next to .mlpackage (" + error.message() + "); using temp path.");
    return LocatedModel{temporary, true, true};
}

void removeCompilerOutput(const fs::path& compiled) {
    std::error_code error;
    fs::remove_all(compiled, error);
    // Comes second, as the parent can be removed only once it is empty.
    removeEmptyParent(compiled);
}

std::shared_ptr<coreml::MLModel> loadLocatedModel(const LocatedModel& located,
                                                  const coreml::MLModelConfiguration& configuration) {
    if (!located.temporary) return coreml::MLModel::load(located.compiledFolder, configuration);
    // The destructor runs after the load has returned or thrown, so both ways out clean up. It
    // holds a reference, so `located` must outlive the call.
    struct Removal {
        const fs::path& folder;
        ~Removal() { removeCompilerOutput(folder); }
    } removal{located.compiledFolder};
    return coreml::MLModel::load(located.compiledFolder, configuration);
}

std::shared_ptr<coreml::MLModel> loadCompiledOrPackage(const fs::path& path,
                                                       const coreml::MLModelConfiguration& configuration) {
    if (path.extension() == ".mlmodelc") return coreml::MLModel::load(path, configuration);
    return loadLocatedModel(LocatedModel{coreml::MLModel::compileModel(path), true, true}, configuration);
}

}  // namespace velomir
