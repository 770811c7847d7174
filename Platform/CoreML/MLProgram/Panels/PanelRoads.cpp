#include "Platform/CoreML/MLProgram/Panels/PanelRoads.hpp"

#include <array>
#include <stdexcept>
#include <string>

namespace coreml::mlprogram {
namespace {

// The processor's features as the compiler's run-time check reads them (cpuid, and for the wide
// registers the system's saving of them, xgetbv).
bool hasFeatures(PanelRoad road) {
#if defined(__x86_64__)
    if (!halfPanelKernelRuns()) return false;
    const bool wide = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
    switch (road) {
    case PanelRoad::avx2: return true;
    case PanelRoad::avxVnni: return __builtin_cpu_supports("avxvnni");
    case PanelRoad::avx512: return wide;
    case PanelRoad::avx512Vnni: return wide && __builtin_cpu_supports("avx512vnni");
    }
#endif
    (void)road;
    return false;
}

// Each road's kernels, made once; a road the processor lacks has none.
struct RoadTable {
    std::array<bool, 4> runs{};
    std::array<PanelRoadKernels, 4> kernels{};
    PanelRoad chosen = PanelRoad::avx2;

    RoadTable() {
        for (const PanelRoad road : allPanelRoads()) runs[index(road)] = hasFeatures(road);
        const PanelRoadKernels avx2{PanelRoad::avx2,
                                    roads::multiplyHalfPanelsOnAvx2,
                                    roads::multiplyFloatPanelsOnAvx2,
                                    roads::sumQuantizedGroupOnAvx2,
                                    roads::largestMagnitudeOnAvx2,
                                    roads::quantizedLevelsOnAvx2};
        kernels[index(PanelRoad::avx2)] = avx2;
#if defined(__x86_64__)
        kernels[index(PanelRoad::avxVnni)] = roads::avxVnniKernels(avx2);
        kernels[index(PanelRoad::avx512)] = roads::avx512Kernels(avx2);
        kernels[index(PanelRoad::avx512Vnni)] = roads::avx512VnniKernels(kernels[index(PanelRoad::avx512)]);
#endif
        for (const PanelRoad road : allPanelRoads())
            if (runs[index(road)]) chosen = road;
    }
    static std::size_t index(PanelRoad road) { return static_cast<std::size_t>(road); }
};

const RoadTable& roadTable() {
    static const RoadTable table;
    return table;
}

}  // namespace

std::string_view panelRoadName(PanelRoad road) {
    switch (road) {
    case PanelRoad::avx2: return "avx2";
    case PanelRoad::avxVnni: return "avx-vnni";
    case PanelRoad::avx512: return "avx512";
    case PanelRoad::avx512Vnni: return "avx512-vnni";
    }
    return "unknown";
}

const std::vector<PanelRoad>& allPanelRoads() {
    static const std::vector<PanelRoad> all{PanelRoad::avx2, PanelRoad::avxVnni, PanelRoad::avx512, PanelRoad::avx512Vnni};
    return all;
}

bool processorRunsPanelRoad(PanelRoad road) { return roadTable().runs[RoadTable::index(road)]; }

const PanelRoadKernels& panelRoadKernels(PanelRoad road) {
    if (!processorRunsPanelRoad(road))
        throw std::logic_error("this processor does not run the " + std::string(panelRoadName(road)) + " panel kernels");
    return roadTable().kernels[RoadTable::index(road)];
}

PanelRoad chosenPanelRoad() { return roadTable().chosen; }

const PanelRoadKernels& chosenPanelRoadKernels() {
    const RoadTable& table = roadTable();
    return table.kernels[RoadTable::index(table.chosen)];
}

}  // namespace coreml::mlprogram
