/*
 * Decides, entry by entry, what a walk over a hub listing takes. For a folder the answer means
 * whether to descend, for a file whether to download it, so a folder must be accepted whenever
 * something wanted may lie below it. requiredPrefixes prepares the slash-terminated prefixes that
 * requiredFileFilter then tests; the other filters work on plain names and add the slash
 * themselves. No state is kept between calls.
 */
#include "Velomir/ModelHub/RepoFileFilters.hpp"

#include "Velomir/ModelHub/LegacyFolder.hpp"

#include <algorithm>

namespace velomir {
namespace {

bool insideBundle(const std::string& path) {
    return path.ends_with(".mlmodelc") || path.ends_with(".mlpackage") ||
           path.find(".mlmodelc/") != std::string::npos ||
           path.find(".mlpackage/") != std::string::npos;
}

bool anyOf(const std::vector<std::string>& items, auto&& predicate) {
    return std::any_of(items.begin(), items.end(), predicate);
}

bool underPrefix(const std::string& path, const std::vector<std::string>& prefixes) {
    return anyOf(prefixes, [&](const std::string& p) { return path.starts_with(p); });
}

// True for a folder on the way to a prefix: "a" lies above "a/b/", while "a/b" does too and "a/bc"
// does not.
bool abovePrefix(const std::string& path, const std::vector<std::string>& prefixes) {
    return anyOf(prefixes, [&](const std::string& p) { return p.starts_with(path + "/"); });
}

bool endsWithAny(const std::string& path, std::initializer_list<const char*> suffixes) {
    return std::any_of(suffixes.begin(), suffixes.end(),
                       [&](const char* suffix) { return path.ends_with(suffix); });
}

bool enterFolder(const std::string& path, const std::vector<std::string>& prefixes) {
    return prefixes.empty() || underPrefix(path, prefixes) || abovePrefix(path, prefixes);
}

}  // namespace

std::vector<std::string> requiredPrefixes(const std::set<std::string>& requiredNames,
                                          const std::optional<std::string>& subPath) {
    std::vector<std::string> prefixes;
    // The closing slash keeps names apart that merely begin alike: sub-path "s" and name "m" give
    // "s/m/", which "s/m2/x" does not start with.
    for (const auto& name : requiredNames)
        prefixes.push_back((subPath ? *subPath + "/" : std::string()) + name + "/");
    return prefixes;
}

bool requiredFileFilter(const std::string& path, bool isDirectory,
                        const std::optional<std::string>& subPath,
                        const std::vector<std::string>& prefixes) {
    if (!subPath) {
        if (isDirectory) return enterFolder(path, prefixes);
        // A required name may be a plain file: "vocab.bin" became the prefix "vocab.bin/", which
        // the path matches only after a slash is added to it.
        return prefixes.empty() || underPrefix(path, prefixes) ||
               anyOf(prefixes, [&](const std::string& p) { return p == path + "/"; }) ||
               endsWithAny(path, {".json", ".txt"});
    }
    const std::string below = *subPath + "/";
    if (isDirectory) {
        // Bundles are entered only when required, or when they lead to something required;
        // ordinary folders below the sub-path are all entered, since loose files may lie in them.
        if (insideBundle(path) && !prefixes.empty())
            return anyOf(prefixes, [&](const std::string& p) { return (path + "/").starts_with(p); }) ||
                   abovePrefix(path, prefixes);
        return path == *subPath || path.starts_with(below) || underPrefix(path, prefixes) ||
               abovePrefix(path, prefixes);
    }
    if (!path.starts_with(below)) return false;
    // Loose files are taken by suffix only outside bundles; otherwise the ".bin" weights of a
    // bundle nobody required would match as well.
    return prefixes.empty() || underPrefix(path, prefixes) ||
           (!insideBundle(path) && endsWithAny(path, {".json", ".model", ".bin"}));
}

bool insideFolderFetchedApart(const std::string& path, const std::optional<std::string>& subPath,
                              const std::set<std::string>& folders) {
    const std::string below = subPath ? *subPath + "/" : std::string();
    return std::any_of(folders.begin(), folders.end(), [&](const std::string& folder) {
        const std::string full = below + folder;
        return path == full || path.starts_with(full + "/");
    });
}

bool legacyEntryFilter(const std::string& path, bool isDirectory,
                       const std::optional<std::string>& subPath,
                       const std::set<std::string>& bundles, const std::set<std::string>& localFiles) {
    std::string relative = ModelHub::relativeToSubFolder(path, subPath);
    for (const auto& bundle : bundles) {
        // An empty bundle name accepts every entry, as the whole folder then counts as the bundle.
        if (bundle.empty() || bundle == relative || relative.starts_with(bundle + "/")) return true;
        // Lets the walk reach a nested bundle: folder "a" is entered for the bundle
        // "a/b.mlmodelc".
        if (isDirectory && bundle.starts_with(relative + "/")) return true;
    }
    if (localFiles.count(relative)) return true;
    if (isDirectory)
        for (const auto& file : localFiles)
            if (file.starts_with(relative + "/")) return true;
    return false;
}

bool ModelHub::matchesRequestedPath(const std::string& path, bool isDirectory,
                                    const std::set<std::string>& wanted) {
    for (const auto& want : wanted) {
        if (path == want || path.starts_with(want + "/")) return true;
        // Holds for folders alone, so with "a/b/c" wanted the folder "a/b" is entered, but a file
        // of that path is not taken.
        if (isDirectory && want.starts_with(path + "/")) return true;
    }
    return false;
}

}  // namespace velomir
