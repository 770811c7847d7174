#pragma once
// The machine's one-minute load average (the first figure of /proc/loadavg), which benchmarks on
// a shared machine record beside their figures; NaN when it cannot be read.
#include <charconv>
#include <cmath>
#include <fstream>
#include <string>

namespace bench {

inline double loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string text;
    file >> text;
    double load = NAN;
    std::from_chars(text.data(), text.data() + text.size(), load);
    return load;
}

}  // namespace bench
