/*
 * Finds desktop files under the applications folders and reads single keys from their main group.
 * Each lookup by class or id first asks its own cache; on a miss it lists all the folders afresh,
 * picks a file and reads the key from it. Folder order is priority throughout, so callers must
 * pass the folders with the most important first, as applicationFolders() returns them.
 */
#include "Platform/Qt/DesktopFileIds.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qtdesktop {
namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kLargestDesktopFile = 64 * 1024;
// Entries directly in the folder have depth 0, so a/b/c/x.desktop at depth 3 is still found, while
// a folder at depth 3 is not entered.
constexpr int kDeepestFolder = 3;

std::string lowered(std::string text) {
    // The unsigned char matters: std::tolower is undefined for negative values, which a plain char
    // can hold for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The value of `key` in a desktop file's main group; empty when it has none. `hasMainGroup`, when
// given, tells whether the file has that group at all.
std::string mainGroupValue(const fs::path& file, const std::string& key, bool* hasMainGroup = nullptr) {
    // With the "=" included, "Name" does not match a translated "Name[de]=" line.
    const std::string prefix = key + "=";
    if (hasMainGroup) *hasMainGroup = false;
    std::error_code error;
    // An unreadable size and a file over the limit both end here, with hasMainGroup left false, so
    // desktopFileApp() turns such a file away.
    if (fs::file_size(file, error) > kLargestDesktopFile || error) return {};
    std::ifstream in(file);
    std::string line;
    bool mainGroup = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.starts_with('[')) {
            // Any other group header ends the main group, so the Exec of a "[Desktop Action ...]"
            // group is not taken for the application's own.
            mainGroup = line == "[Desktop Entry]";
            if (mainGroup && hasMainGroup) *hasMainGroup = true;
            continue;
        }
        if (mainGroup && line.starts_with(prefix)) return line.substr(prefix.size());
    }
    return {};
}

struct DesktopFile {
    std::string id;
    fs::path path;
};

std::vector<DesktopFile> desktopFilesIn(const std::string& folder) {
    std::vector<DesktopFile> files;
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
    for (; !error && it != end; it.increment(error)) {
        if (it.depth() >= kDeepestFolder) it.disable_recursion_pending();
        const fs::path& path = it->path();
        if (path.extension() != ".desktop" || !it->is_regular_file(error)) continue;
        // kde/foo.desktop becomes kde-foo. Only the last extension is dropped, so
        // org.gnome.Terminal.desktop keeps its inner dots.
        std::string id = fs::relative(path, folder, error).replace_extension().string();
        std::replace(id.begin(), id.end(), '/', '-');
        files.push_back({std::move(id), path});
    }
    return files;
}

// Every folder's files; an earlier folder's file hides a later one with the same id.
std::vector<DesktopFile> desktopFiles(const std::vector<std::string>& folders) {
    std::vector<DesktopFile> files;
    for (const std::string& folder : folders)
        for (DesktopFile& file : desktopFilesIn(folder))
            if (std::none_of(files.begin(), files.end(), [&](const DesktopFile& f) { return f.id == file.id; }))
                files.push_back(std::move(file));
    return files;
}

}  // namespace

std::vector<std::string> applicationFolders() {
    std::vector<std::string> folders;
    const char* home = std::getenv("HOME");
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // A variable that is set but empty counts as unset, here and for XDG_DATA_DIRS below.
    if (dataHome && *dataHome)
        folders.push_back(std::string(dataHome) + "/applications");
    else if (home && *home)
        folders.push_back(std::string(home) + "/.local/share/applications");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::stringstream dirs(dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty()) folders.push_back(dir + "/applications");
    return folders;
}

std::optional<DesktopFileApp> desktopFileApp(const std::string& path, const std::vector<std::string>& folders) {
    const fs::path file(path);
    if (file.extension() != ".desktop") return std::nullopt;
    bool hasMainGroup = false;
    std::string name = mainGroupValue(file, "Name", &hasMainGroup);
    if (!hasMainGroup) return std::nullopt;
    std::error_code error;
    // File and folder are both resolved, so a path that goes through a symbolic link is still
    // recognised as lying inside the folder.
    const fs::path real = fs::weakly_canonical(file, error);
    std::string id = file.stem().string();
    for (const std::string& folder : folders) {
        const fs::path root = fs::weakly_canonical(folder, error);
        if (error) continue;
        const fs::path inside = real.lexically_relative(root);
        // A relative path that starts with ".." lies outside this folder. Under
        // /usr/share/applications, the file /usr/share/applications/kde/foo.desktop gives
        // kde/foo.desktop and so the id kde-foo; a file outside every folder keeps its plain file
        // name.
        if (inside.empty() || inside.begin()->string() == "..") continue;
        id = fs::path(inside).replace_extension().string();
        std::replace(id.begin(), id.end(), '/', '-');
        break;
    }
    DesktopFileApp app{std::move(id), std::nullopt};
    if (!name.empty()) app.name = std::move(name);
    return app;
}

std::optional<std::string> DesktopFileIds::idForWindowClass(const std::string& windowClass) {
    // An empty class must not reach search(): it would equal the empty value read from a file
    // without StartupWMClass.
    if (windowClass.empty()) return std::nullopt;
    auto known = known_.find(windowClass);
    if (known != known_.end()) return known->second;
    // A miss is stored as well, so a desktop file installed later is not noticed by this object
    // for a class it has already looked up.
    return known_[windowClass] = search(windowClass);
}

std::optional<std::string> DesktopFileIds::execLine(const std::string& id) { return mainGroupValueOf(id, "Exec", execs_); }

std::optional<std::string> DesktopFileIds::iconName(const std::string& id) { return mainGroupValueOf(id, "Icon", icons_); }

std::optional<std::string> DesktopFileIds::mainGroupValueOf(const std::string& id, const std::string& key,
                                                            Values& known) const {
    if (id.empty()) return std::nullopt;
    auto found = known.find(id);
    if (found != known.end()) return found->second;
    std::optional<std::string> value;
    for (const DesktopFile& file : desktopFiles(folders_))
        if (file.id == id) {
            std::string line = mainGroupValue(file.path, key);
            if (!line.empty()) value = std::move(line);
            // The first file with the id decides, even when it lacks the key: a user's own copy
            // without Icon yields none rather than the system file's icon.
            break;
        }
    return known[id] = value;
}

std::optional<std::string> DesktopFileIds::search(const std::string& windowClass) const {
    const std::vector<DesktopFile> files = desktopFiles(folders_);
    // A full pass over StartupWMClass comes before any id is compared, so an exact match in the
    // last folder beats a matching id in the first.
    for (const DesktopFile& file : files)
        if (mainGroupValue(file.path, "StartupWMClass") == windowClass) return file.id;
    const std::string wanted = lowered(windowClass);
    for (const DesktopFile& file : files)
        if (lowered(file.id) == wanted) return file.id;
    return std::nullopt;
}

}  // namespace qtdesktop
