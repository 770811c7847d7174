#include "Platform/Wayland/ToplevelProcesses.hpp"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace waylanddesktop {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLargestEnvironment = 1 << 20;

std::optional<int64_t> number(std::string_view text) {
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string fileText(const fs::path& path, std::size_t limit) {
    std::ifstream in(path, std::ios::binary);
    std::string text;
    char buffer[4096];
    while (in && text.size() < limit) {
        in.read(buffer, sizeof buffer);
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
    }
    return text;
}

// The real user of a process ("Uid:" of its status); none when it cannot be read.
std::optional<int64_t> realUser(const fs::path& process) {
    std::ifstream in(process / "status");
    std::string line;
    while (std::getline(in, line)) {
        if (!line.starts_with("Uid:")) continue;
        std::istringstream fields(line.substr(4));
        std::string first;
        fields >> first;
        return number(first);
    }
    return std::nullopt;
}

// The parent's pid: the second field after the command name in "pid (comm) state ppid ...".
std::optional<int64_t> parentOf(const fs::path& process) {
    const std::string stat = fileText(process / "stat", 4096);
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(close + 1));
    std::string state, parent;
    fields >> state >> parent;
    return number(parent);
}

// The process's initial environment, NAME to value.
std::map<std::string, std::string> environmentOf(const fs::path& process) {
    std::map<std::string, std::string> variables;
    const std::string text = fileText(process / "environ", kLargestEnvironment);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\0', start);
        if (end == std::string::npos) end = text.size();
        const std::string entry = text.substr(start, end - start);
        const auto equals = entry.find('=');
        if (equals != std::string::npos) variables.emplace(entry.substr(0, equals), entry.substr(equals + 1));
        start = end + 1;
    }
    return variables;
}

std::string fileName(const std::string& path) { return fs::path(path).filename().string(); }

}  // namespace

std::string waylandSocketPath(const std::string& display, const std::string& runtimeDir) {
    if (display.empty()) return {};
    if (display.front() == '/') return fs::path(display).lexically_normal().string();
    if (runtimeDir.empty()) return {};
    return (fs::path(runtimeDir) / display).lexically_normal().string();
}

std::string ownWaylandSocketPath(const std::string& displayName) {
    std::string display = displayName;
    if (display.empty()) {
        const char* variable = std::getenv("WAYLAND_DISPLAY");
        display = variable && *variable ? variable : "wayland-0";
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return waylandSocketPath(display, runtime ? runtime : "");
}

std::string execProgram(const std::string& exec) {
    // Words as the Desktop Entry Specification quotes them: "..." with backslash escapes.
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '\\' && i + 1 < exec.size()) word += exec[++i];
            else if (c == '"') quoted = false;
            else word += c;
        } else if (c == '"') {
            quoted = inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(std::move(word));
    std::size_t first = 0;
    if (!words.empty() && fileName(words[0]) == "env") {
        first = 1;
        while (first < words.size() && words[first].find('=') != std::string::npos) ++first;
    }
    return first < words.size() ? fileName(words[first]) : std::string();
}

ProcessTable::ProcessTable(std::string procRoot, uint32_t uid) : procRoot_(std::move(procRoot)), uid_(uid) {}
ProcessTable::ProcessTable() : ProcessTable("/proc", static_cast<uint32_t>(::getuid())) {}

std::optional<std::string> ProcessTable::executableName(int32_t pid) const {
    std::error_code error;
    std::string target = fs::read_symlink(fs::path(procRoot_) / std::to_string(pid) / "exe", error).string();
    if (error || target.empty()) return std::nullopt;
    // An executable replaced on disk since the process started (an upgrade) is still that program.
    constexpr std::string_view deleted = " (deleted)";
    if (target.ends_with(deleted)) target.resize(target.size() - deleted.size());
    return fileName(target);
}

std::optional<int32_t> ProcessTable::uniqueProcess(const std::vector<std::string>& programs,
                                                   const std::string& socketPath) const {
    if (socketPath.empty()) return std::nullopt;
    std::map<int64_t, int64_t> parentOfMatch;
    std::error_code error;
    for (fs::directory_iterator it(procRoot_, error), end; !error && it != end; it.increment(error)) {
        const auto pid = number(it->path().filename().string());
        if (!pid || *pid <= 0 || realUser(it->path()) != static_cast<int64_t>(uid_)) continue;
        const auto executable = executableName(static_cast<int32_t>(*pid));
        if (!executable || std::find(programs.begin(), programs.end(), *executable) == programs.end()) continue;
        const auto environment = environmentOf(it->path());
        const auto display = environment.find("WAYLAND_DISPLAY");
        if (display == environment.end()) continue;
        const auto runtime = environment.find("XDG_RUNTIME_DIR");
        if (waylandSocketPath(display->second, runtime == environment.end() ? "" : runtime->second) != socketPath)
            continue;
        parentOfMatch[*pid] = parentOf(it->path()).value_or(0);
    }
    std::optional<int32_t> found;
    for (const auto& [pid, parent] : parentOfMatch) {
        if (parentOfMatch.count(parent)) continue;  // a helper of a matching parent
        if (found) return std::nullopt;
        found = static_cast<int32_t>(pid);
    }
    return found;
}

}  // namespace waylanddesktop
