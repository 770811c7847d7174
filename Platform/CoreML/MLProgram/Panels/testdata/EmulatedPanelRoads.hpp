#pragma once
// The wide panel roads' sources as the test program builds them again over SIMD Everywhere's
// portable intrinsics (Platform/Accelerate/InstructionRegion.hpp): their kernels, which run on any processor with
// AVX2, FMA and F16C, each taking its narrower road's as the library's do.
#include "Platform/CoreML/MLProgram/Panels/PanelRoads.hpp"

namespace coreml::mlprogram::emulatedroads {
PanelRoadKernels avxVnniKernels(const PanelRoadKernels& avx2);
PanelRoadKernels avx512Kernels(const PanelRoadKernels& avx2);
PanelRoadKernels avx512VnniKernels(const PanelRoadKernels& avx512);
}  // namespace coreml::mlprogram::emulatedroads
