// One streaming session of the natural voice on the generated english pack (tools/mlbundle
// PocketBundles, loaded through the interpreter): the time to its first frame and the frames it
// makes per second (12.5 frames a second is real time). The pack's models are tiny, so the
// figures measure the session's own work around the model calls: conditioning, the step loop,
// the noise, the codec state and the frame stream. BM_PocketFlowStep times one flow-LM step of the
// pack with its cache filled to a given position (the step's work around the model: its cache
// going in and out); a step's cost should not grow with the position.
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Velomir/TTS/Pocket/PocketTtsFrameModels.hpp"
#include "Velomir/TTS/Pocket/PocketTtsInputArrays.hpp"
#include "Velomir/TTS/Pocket/PocketTtsKVCache.hpp"
#include "Velomir/TTS/Pocket/PocketTtsLayerKeys.hpp"
#include "Velomir/TTS/Pocket/PocketTtsManager.hpp"
#include "Velomir/TTS/Pocket/PocketTtsSession.hpp"
#include "tools/mlbundle/PocketBundles.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

const testhub::TemporaryFolder& packFolder() {
    static const auto folder = [] {
        auto made = std::make_unique<testhub::TemporaryFolder>();
        mlbundle::writePocketBundles(made->path() / "Models" / "pocket-tts");
        return made;
    }();
    return *folder;
}

velomir::PocketTtsManager& manager() {
    static const auto loaded = [] {
        const auto& folder = packFolder();
        auto voice = std::make_unique<velomir::PocketTtsManager>(
            "azelma", velomir::PocketTtsLanguage::english, folder.path(), velomir::PocketTtsPrecision::fp16,
            velomir::PocketTtsModelPlacement::gpu);
        voice->initialize();
        return voice;
    }();
    return *loaded;
}

void BM_PocketSession(benchmark::State& state) {
    auto& voice = manager();
    double firstFrame = 0, frames = 0, seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto session = voice.makeSession(std::nullopt, 1, 0.7f);
        session->send("Read Aloud now speaks with the natural voice.");
        session->send("It streams while the text still arrives.");
        session->finishInput();
        bool first = true;
        while (auto frame = session->frames().next()) {
            if (first) firstFrame += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            first = false;
            ++frames;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["first_frame_s"] = firstFrame / runs;
    state.counters["frames_per_second"] = frames / seconds;
    state.counters["realtime_factor"] = (frames / seconds) / 12.5;
}
BENCHMARK(BM_PocketSession)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PocketFlowStep(benchmark::State& state) {
    namespace S = velomir::PocketTtsSynthesizer;
    const auto model = coreml::MLModel::load(packFolder().path() / "Models" / "pocket-tts" / "v2.1" / "english" /
                                             "flowlm_step.mlmodelc");
    const auto keys = velomir::PocketTtsLayerKeys::discover(model->modelDescription(), true, 6, "flowlm_step");
    auto cache = S::emptyKVCache(6, false);
    const auto position = static_cast<float>(state.range(0));
    const auto sequence = S::latentArray(std::vector<float>(32, 0.25f));
    const auto bos = S::bosEmbeddingArray(std::vector<float>(32, 0.5f));
    for (auto _ : state) {
        state.PauseTiming();
        for (auto& counter : cache.positions) counter->data<float>()[0] = position;
        state.ResumeTiming();
        benchmark::DoNotOptimize(S::runFlowLMStep(sequence, bos, cache, *model, keys).eosLogit);
    }
}
BENCHMARK(BM_PocketFlowStep)->Arg(10)->Arg(200)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
