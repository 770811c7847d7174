// Model buffer costs: reusing a cached input array against allocating a fresh aligned one, and
// converting 32-bit floats to half floats (planar, and as a whole aligned array).
#include "Platform/Accelerate/HalfFloat.hpp"
#include "Velomir/Foundation/ANEMemoryUtils.hpp"
#include "Velomir/Foundation/MLArrayCache.hpp"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using Type = coreml::MLMultiArrayDataType;

// An encoder-sized input: 1 × 128 mel bands × frames.
coreml::MLShape melShape(const benchmark::State& state) { return {1, 128, state.range(0)}; }

void BM_ArrayCacheGetReturn(benchmark::State& state) {
    velomir::MLArrayCache cache;
    const auto shape = melShape(state);
    cache.prewarm({{shape, Type::float32}});
    for (auto _ : state) {
        auto array = cache.getArray(shape, Type::float32);
        benchmark::DoNotOptimize(array->dataPointer());
        cache.returnArray(std::move(array));
    }
}
BENCHMARK(BM_ArrayCacheGetReturn)->Arg(100)->Arg(1000)->Arg(3000);

void BM_FreshAlignedArray(benchmark::State& state) {
    const auto shape = melShape(state);
    for (auto _ : state) {
        auto array = velomir::ANEMemoryUtils::createAlignedArray(shape, Type::float32, true);
        benchmark::DoNotOptimize(array->dataPointer());
    }
}
BENCHMARK(BM_FreshAlignedArray)->Arg(100)->Arg(1000)->Arg(3000);

void BM_ConvertFloatToHalf(benchmark::State& state) {
    std::vector<float> source(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<float>(i % 977) * 0.01f;
    std::vector<accelerate::Float16> target(source.size());
    for (auto _ : state) {
        accelerate::convertFloatToHalf(source, target);
        benchmark::DoNotOptimize(target.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ConvertFloatToHalf)->Arg(1 << 12)->Arg(1 << 16)->Arg(1 << 20);

void BM_ConvertArrayToFloat16(benchmark::State& state) {
    const auto shape = melShape(state);
    auto source = velomir::ANEMemoryUtils::createAlignedArray(shape, Type::float32, true);
    for (auto _ : state) {
        auto half = velomir::ANEMemoryUtils::convertToFloat16(*source);
        benchmark::DoNotOptimize(half->dataPointer());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(source->count()));
}
BENCHMARK(BM_ConvertArrayToFloat16)->Arg(100)->Arg(1000)->Arg(3000);

}  // namespace
