/*
 * Answers questions about the running process by asking the system again on every call; nothing is
 * cached. Memory sizes take two steps: selfStatus() fetches the status text, then
 * statusFieldBytes() picks one line and converts it. A failed read gives a plain value instead of
 * an error: an empty path, or 0 for a figure. The bundle texts are fixed when this code is
 * compiled.
 */
#include "Platform/Foundation/ProcessInfo.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "Platform/Foundation/FileIO.hpp"

#ifndef QUENDRA_BUNDLE_IDENTIFIER
#define QUENDRA_BUNDLE_IDENTIFIER ""
#endif
#ifndef QUENDRA_SHORT_VERSION
#define QUENDRA_SHORT_VERSION "dev"
#endif
#ifndef QUENDRA_BUILD_NUMBER
#define QUENDRA_BUILD_NUMBER "dev"
#endif

namespace foundation {

uint64_t statusFieldBytes(const std::string& statusText, const std::string& field) {
    std::istringstream lines(statusText);
    std::string line;
    while (std::getline(lines, line)) {
        // The name must be followed directly by the colon: "Vm" matches the start of "VmRSS:" but
        // the next character is "R", so the line is skipped. The length is tested before that
        // character is read.
        if (line.compare(0, field.size(), field) != 0 || line.size() <= field.size() || line[field.size()] != ':')
            continue;
        std::istringstream fields(line.substr(field.size() + 1));
        fields.imbue(std::locale::classic());
        uint64_t amount = 0;
        std::string unit;
        if (!(fields >> amount)) return 0;
        fields >> unit;
        // "VmRSS:  1024 kB" gives 1024 * 1024 = 1048576; a line without a unit, such as "Threads:
        // 3", gives the bare 3.
        return unit == "kB" ? amount * 1024 : amount;
    }
    return 0;
}

SystemProcessInfo& SystemProcessInfo::shared() {
    static SystemProcessInfo info;
    return info;
}

int32_t SystemProcessInfo::processIdentifier() const { return static_cast<int32_t>(::getpid()); }

std::filesystem::path SystemProcessInfo::executablePath() const {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

BundleInfo SystemProcessInfo::bundle() const {
    // Filled by position: the three members are all strings, so the compiler would not notice a
    // changed order.
    return {QUENDRA_BUNDLE_IDENTIFIER, QUENDRA_SHORT_VERSION, QUENDRA_BUILD_NUMBER};
}

std::optional<std::string> SystemProcessInfo::environment(const std::string& name) const {
    const char* value = std::getenv(name.c_str());
    // A variable set to an empty text is returned as an empty string, distinct from nothing for an
    // unset one.
    return value ? std::optional<std::string>(value) : std::nullopt;
}

double SystemProcessInfo::cpuSeconds() const {
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    // 1 s and 500000 us make 1.5.
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

static std::string selfStatus() {
    try {
        return readFileText("/proc/self/status");
    } catch (...) {
        return {};  // no /proc: the figures read as 0
    }
}

uint64_t SystemProcessInfo::residentBytes() const { return statusFieldBytes(selfStatus(), "VmRSS"); }
uint64_t SystemProcessInfo::peakResidentBytes() const { return statusFieldBytes(selfStatus(), "VmHWM"); }

std::optional<std::string> MemoryProcessInfo::environment(const std::string& name) const {
    auto found = variables.find(name);
    return found == variables.end() ? std::nullopt : std::optional<std::string>(found->second);
}

}  // namespace foundation
