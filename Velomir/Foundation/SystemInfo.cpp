/*
 * Collects host facts from small text files and system calls, then formats them as one line.
 * readHostFacts puts its root before the paths it opens, while uname, sysconf and the resident
 * memory readings ask the running system whatever the root is. A file that cannot be opened yields
 * an empty value instead of an error, so a caller gets partly filled facts rather than a failure.
 */
#include "Velomir/Foundation/SystemInfo.hpp"

#include "Platform/Foundation/ByteCountFormatter.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <sys/utsname.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <sstream>

namespace velomir::SystemInfo {
namespace {

// Reads to the end of the stream instead of trusting the file size, since files under /proc report
// a size of zero. An empty file gives an empty string, not nullopt.
std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Text up to the first zero byte, trailing line breaks and blanks removed, valid UTF-8.
std::string cleanText(std::string text) {
    if (auto zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    std::string valid;
    // Rebuilding the text from its characters is what replaces invalid bytes: an "ab" followed by
    // 0xFF becomes "ab" and U+FFFD.
    for (const auto& character : unicode::characters(text)) valid += character;
    return valid;
}

std::optional<std::string> readText(const std::filesystem::path& path) {
    auto text = readFile(path);
    if (!text) return std::nullopt;
    return cleanText(*text);
}

// The value of the first "key : value" line of a /proc-style file.
std::optional<std::string> fieldValue(const std::string& text, std::string_view key) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        // Padding before the colon is stripped so that a tab-aligned "model name" line matches its
        // key; the comparison is exact, so a longer name with the same start does not match.
        std::string name = line.substr(0, colon);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
        if (name != key) continue;
        std::string value = line.substr(colon + 1);
        // For a blank value find_first_not_of returns npos and erase then removes everything,
        // which leaves an empty string rather than nullopt.
        value.erase(0, value.find_first_not_of(" \t"));
        return cleanText(value);
    }
    return std::nullopt;
}

std::string osReleaseName(const std::filesystem::path& root) {
    auto text = readFile(root / "etc/os-release");
    if (!text) return {};
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("PRETTY_NAME=")) continue;
        std::string value = line.substr(12);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\''))
            value = value.substr(1, value.size() - 2);
        return cleanText(value);
    }
    return {};
}

std::optional<std::uint64_t> statusKilobytes(std::string_view key) {
    auto text = readFile("/proc/self/status");
    if (!text) return std::nullopt;
    auto value = fieldValue(*text, key);  // "123456 kB"
    if (!value) return std::nullopt;
    std::uint64_t kilobytes = 0;
    // from_chars stops at the blank before the unit: "123456 kB" parses as 123456 and returns
    // 126418944 bytes. Text that does not start with a digit, or a number too large for 64 bits,
    // gives nullopt.
    if (std::from_chars(value->data(), value->data() + value->size(), kilobytes).ec != std::errc()) return std::nullopt;
    return kilobytes * 1024;
}

// Maps a machine name to a family so that 32-bit and 64-bit siblings compare equal: "i686" and
// "x86_64" both give "x86". An unlisted name is its own family, and the returned view then points
// into the caller's text.
std::string_view processorFamily(std::string_view machine) {
    if (machine == "x86_64" || machine == "amd64" ||
        (machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86"))
        return "x86";
    if (machine.starts_with("arm") || machine.starts_with("aarch64")) return "arm";
    if (machine.starts_with("riscv")) return "riscv";
    if (machine.starts_with("ppc")) return "ppc";
    if (machine.starts_with("s390")) return "s390";
    if (machine.starts_with("mips")) return "mips";
    return machine;
}

}  // namespace

std::string_view builtArchitecture() {
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__aarch64__)
    return "aarch64";
#elif defined(__i386__)
    return "i686";
#elif defined(__arm__)
    return "arm";
#elif defined(__riscv) && __riscv_xlen == 64
    return "riscv64";
#elif defined(__powerpc64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return "ppc64le";
#elif defined(__s390x__)
    return "s390x";
#else
    return "unknown";
#endif
}

bool runsTranslated(std::string_view builtFor, std::string_view kernelMachine) {
    return processorFamily(builtFor) != processorFamily(kernelMachine);
}

std::optional<std::string> sysctlString(std::string_view name, const std::filesystem::path& root) {
    // Only dotted words, so a name can never step out of /proc/sys.
    if (name.empty() || name.front() == '.' || name.back() == '.' ||
        name.find("..") != std::string_view::npos)
        return std::nullopt;
    // Each dot becomes a slash, so "kernel.ostype" reads proc/sys/kernel/ostype, while a slash
    // already in the name is refused as a non-word character.
    std::string relative(name);
    for (char& c : relative) {
        const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (c == '.') c = '/';
        else if (!word) return std::nullopt;
    }
    auto raw = readFile(root / "proc/sys" / relative);
    if (!raw || raw->empty()) return std::nullopt;
    return cleanText(*raw);
}

HostFacts readHostFacts(const std::filesystem::path& root) {
    HostFacts facts;
    utsname host{};
    const bool named = uname(&host) == 0;
    facts.systemVersion = named ? host.release : "";
    if (auto name = osReleaseName(root); !name.empty())
        facts.systemVersion += (facts.systemVersion.empty() ? "" : " ") + ("(" + name + ")");
    if (auto cpuinfo = readFile(root / "proc/cpuinfo")) facts.processorName = fieldValue(*cpuinfo, "model name");
    facts.machineModel = readText(root / "sys/firmware/devicetree/base/model");
    // Tried only when the first file could not be opened; a model that reads as empty text still
    // counts as present.
    if (!facts.machineModel) facts.machineModel = readText(root / "sys/class/dmi/id/product_name");
    facts.activeProcessors = sysconf(_SC_NPROCESSORS_ONLN);
    facts.processors = sysconf(_SC_NPROCESSORS_CONF);
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    // sysconf returns -1 on failure, hence the checks, which leave the size at 0. Both factors are
    // widened first so that the product does not overflow a 32-bit long.
    if (pages > 0 && pageSize > 0) facts.physicalMemoryBytes = std::uint64_t(pages) * std::uint64_t(pageSize);
    // Without uname there is no kernel machine to compare, so this stays false.
    facts.translated = named && runsTranslated(builtArchitecture(), host.machine);
    return facts;
}

std::string summary(const HostFacts& facts) {
    // Presence decides, not content: an empty processor name is printed as it is and does not fall
    // back.
    const std::string chip = facts.processorName ? *facts.processorName
                             : facts.machineModel ? *facts.machineModel
                                                  : "UnknownChip";
    return "Linux " + facts.systemVersion + ", arch=" + std::string(builtArchitecture()) +
           ", chip=" + chip + ", cores=" + std::to_string(facts.activeProcessors) + "/" +
           std::to_string(facts.processors) +
           ", mem=" + foundation::formatByteCountBinary(facts.physicalMemoryBytes) +
           ", rosetta=" + (facts.translated ? "true" : "false");
}

std::string summary() { return summary(readHostFacts()); }

std::optional<std::uint64_t> residentMemoryBytes() { return statusKilobytes("VmRSS"); }
std::optional<std::uint64_t> peakResidentMemoryBytes() { return statusKilobytes("VmHWM"); }

}  // namespace velomir::SystemInfo
