// The ANE-v3 Kokoro set's CPU work: the native harmonic source and its spectrum over the longest
// pitch curve the pipeline hands it (4,000 F0 values, 2,000 acoustic frames), and the
// verification of a complete assets folder (every manifest and base file read and hashed, no
// request: the hub is switched off). The folder is the generated set (tools/mlbundle), fetched
// once from an in-process test hub into a scratch folder in /tmp. Figures:
// bench/notes/2026-12-17-to-27.md ("Kokoro ANE-v3").
#include "Velomir/ModelHub/ModelRegistry.hpp"
#include "Velomir/ModelHub/OfflineMode.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneV3Assets.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneV3NativeSource.hpp"
#include "bench/RecognizerLayer.hpp"
#include "tools/mlbundle/KokoroV3Bundles.hpp"
#include "tools/testhub/TestHub.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

namespace Assets = velomir::KokoroAneV3Assets;

velomir::KokoroAneV3NativeSource benchSource() {
    velomir::KokoroAneV3NativeSource::Parameters p;
    p.linearWeights = {0.6f, 0.3f, 0.2f, 0.15f, 0.1f, 0.08f, 0.06f, 0.04f, 0.02f};
    p.linearBias = 0.01f;
    for (int k = 0; k < 11; ++k)
        for (int n = 0; n < 20; ++n) {
            const double window = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * n / 20);
            p.realBasis.push_back(float(window * std::cos(2 * std::numbers::pi * k * n / 20)));
            p.imagBasis.push_back(float(-window * std::sin(2 * std::numbers::pi * k * n / 20)));
        }
    return velomir::KokoroAneV3NativeSource(p);
}

void BM_KokoroV3NativeSource(benchmark::State& state) {
    const auto source = benchSource();
    std::vector<float> f0(std::size_t(state.range(0)));
    for (std::size_t j = 0; j < f0.size(); ++j) f0[j] = j % 50 < 5 ? 0.0f : 110.0f + float(j % 200);
    for (auto _ : state) benchmark::DoNotOptimize(source.sourceSpectrum(source.harmonicSource(f0)));
}
BENCHMARK(BM_KokoroV3NativeSource)->ArgName("f0")->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_KokoroV3VerifyCompleteFolder(benchmark::State& state) {
    bench::ScratchFolder folder("bench-kokoro-v3");
    testhub::TestHub hub(folder.path() / "hub");
    Assets::setPinnedValues(Assets::pinnedValuesFromJSON(
        mlbundle::writeKokoroV3Repository(folder.path() / "hub" / "Tessolin" / "kokoro-82m-coreml")));
    velomir::ModelRegistry::setBaseURL(hub.baseURL());
    const auto models = folder.path() / "models";
    Assets::ensureAssets(velomir::KokoroAneVariant::english, models);
    velomir::ModelHub::setOfflineMode(true);
    for (auto _ : state) benchmark::DoNotOptimize(Assets::ensureAssets(velomir::KokoroAneVariant::english, models));
    velomir::ModelHub::setOfflineMode(false);
    velomir::ModelRegistry::clearBaseURL();
    Assets::setPinnedValues({});
}
BENCHMARK(BM_KokoroV3VerifyCompleteFolder)->Unit(benchmark::kMillisecond);

}  // namespace
