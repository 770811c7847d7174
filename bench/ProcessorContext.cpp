// Puts the processor (bench/Processor.hpp) in every benchmark program's context.
#include "bench/Processor.hpp"

#include <benchmark/benchmark.h>

namespace {

[[maybe_unused]] const bool processorInContext = [] {
    benchmark::AddCustomContext("processor", bench::processorModel());
    benchmark::AddCustomContext("wide_features", bench::wideFeatures());
    benchmark::AddCustomContext("panel_road", bench::panelRoad());
    benchmark::AddCustomContext("int8_activations", bench::activationBits());
    return true;
}();

}  // namespace
