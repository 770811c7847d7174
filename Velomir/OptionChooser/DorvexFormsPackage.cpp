/*
 * Turns the location of a model package into a path whose tree holds no symbolic links.
 * resolving() makes the path canonical and returns it as it is when it names a file or a folder
 * without links; otherwise it copies the tree into a new temporary folder. The copy recurses with
 * one running total shared by all branches, which is checked against the limits. After a success
 * the caller owns the temporary folder and must call cleanup() when done with the path.
 */
#include "Velomir/OptionChooser/DorvexFormsPackage.hpp"

#include "Velomir/OptionChooser/DorvexFormsError.hpp"

#include "Platform/Foundation/UUID.hpp"

#include <algorithm>
#include <vector>

namespace velomir {
namespace fs = std::filesystem;

namespace {

bool containsLink(const fs::path& root) {
    std::error_code error;
    fs::recursive_directory_iterator walk(root, fs::directory_options::none, error);
    if (error) return false;
    // The walk does not descend through links to folders, so a loop of links cannot keep it going.
    for (const auto end = fs::recursive_directory_iterator(); walk != end; walk.increment(error)) {
        if (error) throw fs::filesystem_error("cannot walk the package", root, error);
        if (walk->is_symlink()) return true;  // symlink_status: the link itself
    }
    // A failed increment turns the iterator into the end iterator, so the loop stops before its
    // own check and the error is seen here.
    if (error) throw fs::filesystem_error("cannot walk the package", root, error);
    return false;
}

}  // namespace

DorvexFormsPackage DorvexFormsPackage::resolving(const fs::path& location, const CopyLimits& limits) {
    const auto resolved = fs::canonical(location);
    if (!fs::is_directory(resolved) || !containsLink(resolved)) return {resolved, std::nullopt};
    const auto root = fs::temp_directory_path() / foundation::UUID().uuidString();
    fs::create_directories(root);
    // With a trailing slash, as in "m/a.mlpackage/", filename() is empty and the parent's last
    // part is used. The name comes from the location as given, so the copy keeps its extension.
    const auto name = location.has_filename() ? location.filename() : location.parent_path().filename();
    const auto destination = root / name;
    try {
        Copied copied;
        copyResolvingLinks(resolved, destination, {}, limits, copied);
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(root, ignored);
        throw;
    }
    return {destination, root};
}

void DorvexFormsPackage::cleanup() const {
    if (!temporaryDirectory) return;
    std::error_code ignored;
    fs::remove_all(*temporaryDirectory, ignored);  // removes links themselves, never their targets
}

void DorvexFormsPackage::copyResolvingLinks(const fs::path& from, const fs::path& to, std::set<std::string> visited,
                                            const CopyLimits& limits, Copied& copied) {
    const auto source = fs::canonical(from);
    std::error_code statusError;
    const bool folder = fs::is_directory(source, statusError);  // unknown: copied as a file
    if (++copied.entries > limits.entries) throw DorvexFormsError::invalidModel("Package is too large to copy");
    if (!folder) {
        copied.bytes += fs::file_size(source);
        if (copied.bytes > limits.bytes) throw DorvexFormsError::invalidModel("Package is too large to copy");
        fs::copy_file(source, to);
        return;
    }
    // `visited` is passed by value, so it holds only the ancestors of this folder; siblings may
    // reach the same target.
    if (!visited.insert(source.string()).second)
        throw DorvexFormsError::invalidModel("Package contains a symbolic-link cycle");
    if (!fs::create_directory(to))
        throw fs::filesystem_error("the copy's folder exists already", to, std::make_error_code(std::errc::file_exists));
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(source)) entries.push_back(entry.path());
    std::sort(entries.begin(), entries.end());  // the same copy on every file system
    for (const auto& entry : entries) copyResolvingLinks(entry, to / entry.filename(), visited, limits, copied);
}

}  // namespace velomir
