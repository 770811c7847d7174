// The sounds' synthesis: all 54 sounds of the 18 styles (start, stop and the wake start), as the
// export makes them and as a first play of each key would.
#include "Sources/Quendra/Sounds/Sounds.hpp"

#include <benchmark/benchmark.h>

namespace {

void BM_SynthesizeAllSounds(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) {
        for (quendra::SoundStyle style : foundation::allCases<quendra::SoundStyle>()) {
            bytes += quendra::Sounds::waveData(style, true, false).size();
            bytes += quendra::Sounds::waveData(style, false, false).size();
            bytes += quendra::Sounds::waveData(style, true, true).size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["sounds"] = 54;
}
BENCHMARK(BM_SynthesizeAllSounds)->Unit(benchmark::kMillisecond);

}  // namespace
