/*
 * Brings a model folder that has no revision marker under the marker scheme while keeping the
 * files that match the hub's listing. adoptLegacyFolder scans the folder, sorts the listed entries
 * into verified and bad, adds whatever the listing does not name, and only then removes anything.
 * The marker is written last, because a marked folder is never scanned again: a run that throws
 * earlier leaves the folder unmarked.
 */
#include "Velomir/ModelHub/LegacyFolder.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/ModelHub/CachePaths.hpp"
#include "Velomir/ModelHub/ContentIdentity.hpp"
#include "Velomir/ModelHub/ModelCache.hpp"

#include <map>

namespace velomir::ModelHub {
namespace fs = std::filesystem;
namespace {

bool isBundleName(const std::string& name) { return name.ends_with(".mlmodelc"); }

// The bundle an entry belongs to: "" when the folder itself is one, else the leading path up
// to the first ".mlmodelc" component; nothing outside any bundle.
std::optional<std::string> bundleOf(const fs::path& folder, const std::string& relative) {
    if (isBundleName(folder.filename().string())) return std::string();
    std::string path;
    size_t start = 0;
    // Walks the path piece by piece and stops at the outermost bundle:
    // "a/B.mlmodelc/weights/w.bin" gives "a/B.mlmodelc". Empty pieces are dropped, so
    // "a//B.mlmodelc/x" gives the same key, in the form the scan records.
    while (start <= relative.size()) {
        size_t slash = relative.find('/', start);
        std::string piece = relative.substr(start, slash - start);
        if (!piece.empty()) {
            path += (path.empty() ? "" : "/") + piece;
            if (isBundleName(piece)) return path;
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return std::nullopt;
}

// Removes one item with everything inside; "not found" is fine.
void removeItem(const fs::path& item) {
    std::error_code error;
    fs::remove_all(item, error);
    if (error && error != std::errc::no_such_file_or_directory)
        throwIfFileError(error, "Cannot remove", item);
}

void addPartials(std::vector<fs::path>& removals, const fs::path& file) {
    // Both names are queued without a look at the disk, since removeItem accepts missing items.
    removals.push_back(withSuffix(file, ".partial"));
    removals.push_back(withSuffix(file, ".partial.etag"));
}

}  // namespace

std::string relativeToSubFolder(const std::string& path, const std::optional<std::string>& subFolder) {
    // The slash is part of the test so that a sibling is left alone: with "4bit", "4bit/a.bin"
    // becomes "a.bin" but "4bitx/a.bin" stays whole.
    if (subFolder && path.starts_with(*subFolder + "/")) return path.substr(subFolder->size() + 1);
    return path;
}

std::optional<LegacyContents> scanLegacyFolder(const fs::path& folder, const std::string& revision) {
    std::error_code error;
    if (!isPinnedRevision(revision) || fs::exists(folder / kRevisionMarkerName, error) ||
        !fs::is_directory(folder, error))
        return std::nullopt;
    // The root is resolved once, because the entries below are resolved too and the two must be
    // comparable.
    fs::path root = fs::canonical(folder, error);
    if (error) return std::nullopt;
    LegacyContents contents;
    if (isBundleName(root.filename().string())) contents.bundles.insert("");
    fs::recursive_directory_iterator walk(root, fs::directory_options::none, error), end;
    for (; !error && walk != end; walk.increment(error)) {
        std::error_code itemError;
        fs::path resolved = fs::canonical(walk->path(), itemError);
        if (itemError) {
            if (itemError == std::errc::no_such_file_or_directory) continue;
            throwIfFileError(itemError, "Cannot read the attributes of", walk->path());
        }
        // A link may point anywhere; only what resolves inside the folder belongs to it.
        if (resolved == root || !liesWithin(resolved, root)) continue;
        // Taken from the resolved path, so a link inside the folder is recorded under its target's
        // path, and the set keeps one copy.
        std::string relative = resolved.lexically_relative(root).generic_string();
        if (isBundleName(walk->path().filename().string())) {
            contents.bundles.insert(relative);
            // The walk stays out of the bundle, so its inner files do not land in `files`, where
            // each unlisted path is later removed singly.
            walk.disable_recursion_pending();
            continue;
        }
        // Recorded here, a partial would count as an unlisted file; adoptLegacyFolder queues
        // partials by the name of the file they belong to.
        if (relative.ends_with(".partial") || relative.ends_with(".partial.etag")) continue;
        auto status = fs::symlink_status(resolved, itemError);
        if (itemError) {
            if (itemError == std::errc::no_such_file_or_directory) continue;
            throwIfFileError(itemError, "Cannot read the attributes of", resolved);
        }
        if (fs::is_regular_file(status)) contents.files.insert(relative);
    }
    return contents;
}

void adoptLegacyFolder(const fs::path& folder, const std::string& revision,
                       const std::vector<RemoteFile>& entries,
                       const std::optional<std::string>& subFolder) {
    auto local = scanLegacyFolder(folder, revision);
    if (!local) return;
    std::set<std::string> neededBundles, listedPaths, badBundles;
    std::vector<fs::path> badFiles;
    std::vector<std::pair<fs::path, std::optional<std::string>>> verified;
    for (const auto& entry : entries) {
        std::string relative = relativeToSubFolder(entry.path, subFolder);
        auto url = pathInside(folder, relative);
        if (!url) continue;  // a path that could leave the folder names nothing of ours
        auto bundle = bundleOf(folder, relative);
        // Needed means only that the listing names something in the bundle; the same bundle can
        // still turn bad below.
        if (bundle) neededBundles.insert(*bundle);
        listedPaths.insert(relative);
        // One mismatch condemns the whole bundle: if x matches and y does not, both in A.mlmodelc,
        // x goes into `verified` but is removed along with A.mlmodelc.
        if (contentMatches(entry.size, entry.contentID, *url))
            verified.emplace_back(*url, bundle);
        else if (bundle)
            badBundles.insert(*bundle);
        else
            badFiles.push_back(*url);
    }
    for (const auto& bundle : local->bundles)
        if (!neededBundles.count(bundle)) badBundles.insert(bundle);
    for (const auto& file : local->files)
        if (!listedPaths.count(file)) badFiles.push_back(folder / file);

    std::vector<fs::path> removals;
    // The empty key stands for the folder itself, so a bad root bundle removes the whole folder.
    for (const auto& bundle : badBundles) removals.push_back(bundle.empty() ? folder : folder / bundle);
    for (const auto& file : badFiles) removals.push_back(file);
    for (const auto& file : badFiles) addPartials(removals, file);
    // A verified file is complete, so its partials are leftovers; in a bad bundle they go with the
    // bundle.
    for (const auto& [file, bundle] : verified)
        if (!bundle || !badBundles.count(*bundle)) addPartials(removals, file);
    // An item may already be gone with a parent removed earlier in the list, which removeItem
    // tolerates.
    for (const auto& item : removals) removeItem(item);

    std::error_code error;
    // Needed when the removals took the folder itself; the marker has to have a place to go.
    fs::create_directories(folder, error);
    throwIfFileError(error, "Cannot create the folder", folder);
    foundation::writeFileAtomically(folder / kRevisionMarkerName, revision + "\n");
}

}  // namespace velomir::ModelHub
