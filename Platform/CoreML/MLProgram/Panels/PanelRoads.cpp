/*
 * Decides which instruction-set variant, or road, of the panel kernels this processor uses for
 * each kind of work, and whether activations are quantized to 8 or 16 bits. The first query builds
 * one static RoadTable: it probes the processor, gathers the kernels of the roads, then takes the
 * choice from environment variables or, without them, from the processor's features and a short
 * list of measured exceptions. Later queries read that table. An environment value that is refused
 * is stored and rethrown by the queries about the choice, while those about a given road still
 * answer.
 */
#include "Platform/CoreML/MLProgram/Panels/PanelRoads.hpp"

#include <cstdlib>
#include <exception>
#include <stdexcept>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace coreml::mlprogram {
namespace {

// Enumerator values serve directly as array slots, so a new road or kind of work needs the arrays
// indexed by it to grow too.
std::size_t index(PanelRoad road) { return static_cast<std::size_t>(road); }
std::size_t index(PanelWork work) { return static_cast<std::size_t>(work); }

// The processor's features as the compiler's run-time check reads them (cpuid, and for the wide
// registers the system's saving of them, xgetbv).
bool hasFeatures(PanelRoad road) {
#if defined(__x86_64__)
    // This gates every road, the AVX2 one included; on other architectures no road runs at all.
    if (!halfPanelKernelRuns()) return false;
    // Both 512-bit roads need all three features, so a processor with only some of them falls back
    // to a narrower road.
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

// A road that a measured processor runs a kind of work on slower than a narrower one it has.
struct SlowerRoad {
    bool amd;
    unsigned family;
    PanelWork work;
    // `slower` is what the choice must currently hold for the entry to apply, and `instead` is
    // what replaces it.
    PanelRoad slower, instead;
};

// From bench/README.md's rows of each road forced, one processor at a time.
constexpr SlowerRoad kSlowerRoads[] = {
    // Zen 5: the 8-bit sums by vpdpwssd are slower than by vpmaddwd and vpaddd, on one thread
    // and on eight: on zmm by 2-22 %, on ymm by 1.5-1.8×.
    {true, 0x1a, PanelWork::quantizedSums, PanelRoad::avx512Vnni, PanelRoad::avx512},
    {true, 0x1a, PanelWork::quantizedSums, PanelRoad::avxVnni, PanelRoad::avx2},
};

// Each road's kernels, made once; a road the processor lacks has none. And the roads chosen, or
// why VELOMIR_PANEL_ROAD was refused.
struct RoadTable {
    PanelProcessor processor;
    std::array<PanelRoadKernels, 4> kernels{};
    PanelRoadChoice chosen;
    bool forced = false;
    PanelRoadKernels chosenKernels{};
    ActivationBits bits = ActivationBits::sixteen;
    bool bitsForced = false;
    // Null unless reading one of the environment variables threw.
    std::exception_ptr refused;

    RoadTable() : processor(thisPanelProcessor()) {
        // The initializers are positional and must follow the order of the struct's fields. This
        // set is also what the AVX-VNNI and AVX-512 sets are built from.
        const PanelRoadKernels avx2{PanelRoad::avx2,
                                    roads::multiplyHalfPanelsOnAvx2,
                                    roads::multiplyFloatPanelsOnAvx2,
                                    roads::sumQuantizedGroupOnAvx2,
                                    roads::largestMagnitudeOnAvx2,
                                    roads::quantizedLevelsOnAvx2,
                                    roads::sumByteGroupOnAvx2,
                                    roads::valueRangeOnAvx2,
                                    roads::byteLevelsOnAvx2,
                                    nullptr};
        kernels[index(PanelRoad::avx2)] = avx2;
#if defined(__x86_64__)
        kernels[index(PanelRoad::avxVnni)] = roads::avxVnniKernels(avx2);
        kernels[index(PanelRoad::avx512)] = roads::avx512Kernels(avx2);
        // Built from the AVX-512 entry, so that one has to be filled first.
        kernels[index(PanelRoad::avx512Vnni)] = roads::avx512VnniKernels(kernels[index(PanelRoad::avx512)]);
#endif
        // A constructor that threw would leave the static table unbuilt, to be tried again at the
        // next call. Storing the exception lets the table finish, so queries that don't depend on
        // the choice keep working.
        try {
            const std::optional<PanelRoad> road = panelRoadForcedBy(std::getenv(kPanelRoadVariable), processor);
            forced = road.has_value();
            chosen = road ? PanelRoadChoice::everyKindOn(*road) : fastestPanelRoads(processor);
        } catch (const std::invalid_argument&) {
            refused = std::current_exception();
            chosen = PanelRoadChoice::everyKindOn(PanelRoad::avx2);
        }
        // Starts from the whole set of the half-panel road, then replaces the functions of each
        // other kind of work with those of its own road. The result can mix roads, and whatever
        // isn't replaced below stays the half-panel road's.
        chosenKernels = kernels[index(chosen.of(PanelWork::halfPanels))];
        chosenKernels.multiplyFloats = kernels[index(chosen.of(PanelWork::floatPanels))].multiplyFloats;
        chosenKernels.multiplyWindows = kernels[index(chosen.of(PanelWork::floatPanels))].multiplyWindows;
        chosenKernels.sumQuantizedGroup = kernels[index(chosen.of(PanelWork::quantizedSums))].sumQuantizedGroup;
        chosenKernels.sumByteGroup = kernels[index(chosen.of(PanelWork::byteSums))].sumByteGroup;
        // Taken from the same road as sumByteGroup, so the two always come as a pair.
        chosenKernels.byteGroupResults = kernels[index(chosen.of(PanelWork::byteSums))].byteGroupResults;
        const PanelRoadKernels& quantizing = kernels[index(chosen.of(PanelWork::activationQuantizing))];
        chosenKernels.largestMagnitude = quantizing.largestMagnitude;
        chosenKernels.quantizedLevels = quantizing.quantizedLevels;
        chosenKernels.valueRange = quantizing.valueRange;
        chosenKernels.byteLevels = quantizing.byteLevels;
        // Keeps the first refusal: going on could overwrite it with one about the activation bits.
        if (refused) return;
        try {
            const std::optional<ActivationBits> forcedBits = activationBitsForcedBy(std::getenv(kActivationBitsVariable));
            bitsForced = forcedBits.has_value();
            // Depends on the roads chosen above, so forcing a road can also change the default
            // width.
            bits = forcedBits ? *forcedBits : fastestActivationBits(chosen);
        } catch (const std::invalid_argument&) {
            refused = std::current_exception();
        }
    }
    // Each query about the choice passes through here, so a refused setting is reported every time
    // and not just once.
    const RoadTable& orRefusal() const {
        if (refused) std::rethrow_exception(refused);
        return *this;
    }
};

const RoadTable& roadTable() {
    // Initialized once, even when several threads ask first together. The environment is read only
    // then, so changing the variables later has no effect.
    static const RoadTable table;
    return table;
}

std::string roadsRun(const PanelProcessor& processor) {
    std::string names;
    for (const PanelRoad road : allPanelRoads())
        if (processor.runsRoad(road)) names += (names.empty() ? "" : ", ") + std::string(panelRoadName(road));
    return names.empty() ? "none" : names;
}

}  // namespace

// These names are also the spellings that panelRoadForcedBy accepts, so changing one changes what
// users must set.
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
    // The order matters: fastestPanelRoads keeps the last road that runs, so a preferred road must
    // come after those it beats.
    static const std::vector<PanelRoad> all{PanelRoad::avx2, PanelRoad::avxVnni, PanelRoad::avx512, PanelRoad::avx512Vnni};
    return all;
}

bool processorRunsPanelRoad(PanelRoad road) { return roadTable().processor.runsRoad(road); }

// Works even when the environment's choice was refused. The reference points into the static
// table, so callers may keep it.
const PanelRoadKernels& panelRoadKernels(PanelRoad road) {
    if (!processorRunsPanelRoad(road))
        throw std::logic_error("this processor does not run the " + std::string(panelRoadName(road)) + " panel kernels");
    return roadTable().kernels[index(road)];
}

std::string_view panelWorkName(PanelWork work) {
    switch (work) {
    case PanelWork::halfPanels: return "half-panels";
    case PanelWork::floatPanels: return "float-panels";
    case PanelWork::quantizedSums: return "quantized-sums";
    case PanelWork::activationQuantizing: return "activation-quantizing";
    case PanelWork::byteSums: return "byte-sums";
    }
    return "unknown";
}

const std::array<PanelWork, kPanelWorkKinds>& allPanelWork() {
    // A kind left out of this list would not fail to compile: the array would fill its place with
    // the enumerator of value zero.
    static constexpr std::array<PanelWork, kPanelWorkKinds> all{PanelWork::halfPanels, PanelWork::floatPanels,
                                                                PanelWork::quantizedSums, PanelWork::activationQuantizing,
                                                                PanelWork::byteSums};
    return all;
}

PanelRoadChoice PanelRoadChoice::everyKindOn(PanelRoad road) {
    PanelRoadChoice choice;
    choice.roads.fill(road);
    return choice;
}

std::string describePanelRoads(const PanelRoadChoice& choice) {
    // One name is enough when all kinds share a road; otherwise each kind is listed with its own,
    // as in "half-panels avx512, ..., byte-sums avx512-vnni".
    if (choice == PanelRoadChoice::everyKindOn(choice.roads.front())) return std::string(panelRoadName(choice.roads.front()));
    std::string described;
    for (const PanelWork work : allPanelWork())
        described += (described.empty() ? "" : ", ") + std::string(panelWorkName(work)) + " " +
                     std::string(panelRoadName(choice.of(work)));
    return described;
}

PanelProcessor thisPanelProcessor() {
    PanelProcessor processor;
    for (const PanelRoad road : allPanelRoads()) processor.runs[index(road)] = hasFeatures(road);
#if defined(__x86_64__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(0, &eax, &ebx, &ecx, &edx))  // "AuthenticAMD": ebx, edx, ecx
        processor.amd = ebx == 0x68747541 && edx == 0x69746e65 && ecx == 0x444d4163;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        const unsigned base = (eax >> 8) & 0xf;
        // The extended family counts only when the base field is 0xf: family 0x1a is reported as
        // 0xf plus 0xb.
        processor.family = base == 0xf ? base + ((eax >> 20) & 0xff) : base;
    }
#endif
    return processor;
}

PanelRoadChoice fastestPanelRoads(const PanelProcessor& processor) {
    // Stays AVX2 if no road runs, so a choice is returned even on a processor without any.
    PanelRoad widest = PanelRoad::avx2;
    for (const PanelRoad road : allPanelRoads())
        if (processor.runsRoad(road)) widest = road;
    // VNNI has only the 8-bit sums of its own: the other kinds take its road's kernels without it.
    const PanelRoad withoutVnni = widest == PanelRoad::avx512Vnni ? PanelRoad::avx512
                                  : widest == PanelRoad::avxVnni  ? PanelRoad::avx2
                                                                  : widest;
    PanelRoadChoice choice = PanelRoadChoice::everyKindOn(withoutVnni);
    choice.roads[index(PanelWork::quantizedSums)] = widest;
    choice.roads[index(PanelWork::byteSums)] = widest;
    // Entries are applied in order against the choice as it stands. On an AMD family 0x1a
    // processor running all four roads, the quantized sums go from avx512-vnni to avx512; the
    // second entry then no longer matches, and the byte sums stay on avx512-vnni.
    for (const SlowerRoad& slower : kSlowerRoads)
        if (slower.amd == processor.amd && slower.family == processor.family && choice.of(slower.work) == slower.slower &&
            processor.runsRoad(slower.instead))
            choice.roads[index(slower.work)] = slower.instead;
    return choice;
}

std::optional<PanelRoad> panelRoadForcedBy(const char* value, const PanelProcessor& processor) {
    // An unset variable and an empty one both mean that nothing is forced.
    if (!value || !*value) return std::nullopt;
    const std::string named(value);
    for (const PanelRoad road : allPanelRoads()) {
        // The match is exact and case-sensitive, so "AVX2" ends in the exception below. A known
        // road that the processor lacks is refused too, with the list of those it runs.
        if (panelRoadName(road) != named) continue;
        if (!processor.runsRoad(road))
            throw std::invalid_argument(std::string(kPanelRoadVariable) + "=" + named + ": this processor does not run the " + named +
                                        " road (it runs " + roadsRun(processor) + ")");
        return road;
    }
    throw std::invalid_argument(std::string(kPanelRoadVariable) + "=" + named +
                                ": no such panel road (the roads are avx2, avx-vnni, avx512 and avx512-vnni)");
}

PanelRoadChoice chosenPanelRoads() { return roadTable().orRefusal().chosen; }

bool panelRoadIsForced() { return roadTable().orRefusal().forced; }

const PanelRoadKernels& chosenPanelRoadKernels() { return roadTable().orRefusal().chosenKernels; }

// Eight bits are preferred only where the byte sums run on a VNNI road. A processor whose widest
// road is plain avx512 therefore gets sixteen.
ActivationBits fastestActivationBits(const PanelRoadChoice& choice) {
    const PanelRoad bytes = choice.of(PanelWork::byteSums);
    return bytes == PanelRoad::avxVnni || bytes == PanelRoad::avx512Vnni ? ActivationBits::eight : ActivationBits::sixteen;
}

std::optional<ActivationBits> activationBitsForcedBy(const char* value) {
    if (!value || !*value) return std::nullopt;
    const std::string named(value);
    // Compared as text, not parsed as a number: "08" or "8 " is refused.
    if (named == "8") return ActivationBits::eight;
    if (named == "16") return ActivationBits::sixteen;
    throw std::invalid_argument(std::string(kActivationBitsVariable) + "=" + named +
                                ": the quantized products' activations are of 8 or 16 bits");
}

ActivationBits chosenActivationBits() { return roadTable().orRefusal().bits; }

std::string describeActivationBits() {
    // Goes through orRefusal, so with a refused setting this throws instead of describing the
    // fallback values.
    const RoadTable& table = roadTable().orRefusal();
    return std::string(table.bits == ActivationBits::eight ? "8-bit" : "16-bit") + (table.bitsForced ? " (forced)" : "");
}

}  // namespace coreml::mlprogram
