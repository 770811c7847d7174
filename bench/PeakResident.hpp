#pragma once
// This process's resident memory for the benchmarks that report it: the peak resident set
// (VmHWM of /proc/self/status) and its restart from the current resident set.
#include <malloc.h>

#include <charconv>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>

namespace bench {

// The peak resident set of this process, in bytes.
inline double peakResidentBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (!line.starts_with("VmHWM:")) continue;
        const auto digits = line.find_first_of("0123456789");
        std::uint64_t kilobytes = 0;
        if (digits != std::string::npos) std::from_chars(line.data() + digits, line.data() + line.size(), kilobytes);
        return double(kilobytes) * 1024;
    }
    throw std::runtime_error("/proc/self/status has no VmHWM line");
}

// Hands freed heap back to the system and starts the peak again from the current resident set
// (writing 5 to /proc/self/clear_refs), so what was written or run before does not hide a rise.
// Returns the new peak.
inline double restartPeakResident() {
    ::malloc_trim(0);
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    if (!clear) throw std::runtime_error("cannot reset the peak resident set through /proc/self/clear_refs");
    return peakResidentBytes();
}

}  // namespace bench
