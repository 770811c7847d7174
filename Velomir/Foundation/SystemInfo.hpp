#pragma once
// Facts about the host for diagnostics: a one-line description of the machine and the process's
// resident memory. Read from uname, /proc, /sys and sysconf; no state.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velomir::SystemInfo {

struct HostFacts {
    std::string systemVersion;                 // kernel release and distribution name
    std::optional<std::string> processorName;  // /proc/cpuinfo "model name"
    std::optional<std::string> machineModel;   // device tree model or DMI product name
    long activeProcessors = 0;
    long processors = 0;
    std::uint64_t physicalMemoryBytes = 0;
    bool translated = false;                   // runs under a translator for another processor
};

// "Linux <version>, arch=<built for>, chip=<name>, cores=<active>/<all>, mem=<bytes>,
// rosetta=<true|false>", the chip falling back to the machine model, then "UnknownChip".
std::string summary();
std::string summary(const HostFacts& facts);

// The facts of this host; the files are read below `root` (a stand-in tree in tests).
HostFacts readHostFacts(const std::filesystem::path& root = "/");

// The architecture the package was built for, in the kernel's naming (x86_64, aarch64, ...).
std::string_view builtArchitecture();
// True when a program built for `builtFor` runs on a kernel of another processor family (a
// 32-bit program on its 64-bit sibling is native, not translated).
bool runsTranslated(std::string_view builtFor, std::string_view kernelMachine);

std::optional<std::uint64_t> residentMemoryBytes();
std::optional<std::uint64_t> peakResidentMemoryBytes();

// The text of a kernel parameter, named as sysctl(8) names it ("kernel.ostype" reads
// /proc/sys/kernel/ostype): up to the first zero byte, without its final line feed, invalid
// UTF-8 replaced. Nothing for a missing or empty value, or a name that is not dotted words.
std::optional<std::string> sysctlString(std::string_view name,
                                        const std::filesystem::path& root = "/");

}  // namespace velomir::SystemInfo
