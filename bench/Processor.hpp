#pragma once
// The processor a benchmark's figures come from, which bench/README.md writes beside every row (a
// figure from one processor is never compared with another's): its model as the system names it
// (/proc/cpuinfo), the wide instruction sets it has of those the kernels choose between, and the
// panel roads the products take (PanelRoads.hpp: a road for each kind of work). Every benchmark
// program puts them in its context (ProcessorContext.cpp): Google Benchmark prints them above its
// rows and in its JSON output.
#include "Platform/CoreML/MLProgram/Panels/PanelRoads.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

namespace bench {

inline std::string processorModel() {
    std::ifstream info("/proc/cpuinfo");
    for (std::string line; std::getline(info, line);)
        if (line.rfind("model name", 0) == 0) {
            const std::size_t colon = line.find(':');
            return colon == std::string::npos ? line : line.substr(line.find_first_not_of(' ', colon + 1));
        }
    return "unknown";
}

// The wide features found, space-separated.
inline std::string wideFeatures() {
    std::string found;
#if defined(__x86_64__)
    const auto add = [&](bool has, const char* name) {
        if (!has) return;
        if (!found.empty()) found += ' ';
        found += name;
    };
    add(__builtin_cpu_supports("avx2"), "avx2");
    add(__builtin_cpu_supports("fma"), "fma");
    add(__builtin_cpu_supports("f16c"), "f16c");
    add(__builtin_cpu_supports("avxvnni"), "avx-vnni");
    add(__builtin_cpu_supports("avx512f"), "avx512f");
    add(__builtin_cpu_supports("avx512bw"), "avx512bw");
    add(__builtin_cpu_supports("avx512vl"), "avx512vl");
    add(__builtin_cpu_supports("avx512vnni"), "avx512-vnni");
    add(__builtin_cpu_supports("avx512bf16"), "avx512-bf16");
#endif
    return found.empty() ? "none" : found;
}

// The roads, as describePanelRoads writes them, "(forced)" after them where VELOMIR_PANEL_ROAD
// named them; a road the variable refuses ends the program with its reason.
inline std::string panelRoad() {
    using namespace coreml::mlprogram;
    if (!halfPanelKernelRuns()) return "none";
    try {
        return describePanelRoads(chosenPanelRoads()) + (panelRoadIsForced() ? " (forced)" : "");
    } catch (const std::invalid_argument& refused) {
        std::fprintf(stderr, "%s\n", refused.what());
        std::exit(2);
    }
}

// The int8 products' activation width, "8-bit" or "16-bit", "(forced)" after it where
// VELOMIR_QUANTIZED_ACTIVATION_BITS named it; a value it refuses ends the program with its reason.
inline std::string activationBits() {
    using namespace coreml::mlprogram;
    if (!halfPanelKernelRuns()) return "none";
    try {
        return describeActivationBits();
    } catch (const std::invalid_argument& refused) {
        std::fprintf(stderr, "%s\n", refused.what());
        std::exit(2);
    }
}

}  // namespace bench
