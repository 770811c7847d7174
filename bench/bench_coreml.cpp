// Model buffer costs: reusing a cached input array against allocating a fresh aligned one, and
// converting 32-bit floats to half floats (planar, and as a whole aligned array), and rounding
// floats to half precision in place.
#include "Platform/Accelerate/HalfFloat.hpp"
#include "Velomir/Foundation/ANEMemoryUtils.hpp"
#include "Velomir/Foundation/MLArrayCache.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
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

// A half-precision step's results rounded where they are made: a window's [188, 1024] values,
// copied in from values none of which is a half float, then rounded in place (Arg 1), against
// the copy alone (Arg 0). The rounding's time is the difference; run this program against
// another build's libvelomir-platform (LD_LIBRARY_PATH) to compare roads.
void BM_RoundToHalfInPlace(benchmark::State& state) {
    std::vector<float> source(188 * 1024), values(source.size());
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = (static_cast<float>(i % 977) - 488.0f) * 0.0137f + 1e-4f;
    for (auto _ : state) {
        std::copy(source.begin(), source.end(), values.begin());
        if (state.range(0)) accelerate::roundToHalfPrecision(values);
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}
BENCHMARK(BM_RoundToHalfInPlace)->Arg(0)->Arg(1);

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
