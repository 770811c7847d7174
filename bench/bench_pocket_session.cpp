// One streaming session of the natural voice on the generated english pack (tools/mlbundle
// PocketBundles, loaded through the interpreter): the time to its first frame and the frames it
// makes per second (12.5 frames a second is real time). The pack's models are tiny, so the
// figures measure the session's own work around the model calls: conditioning, the step loop,
// the noise, the codec state and the frame stream.
#include "Velomir/TTS/Pocket/PocketTtsManager.hpp"
#include "Velomir/TTS/Pocket/PocketTtsSession.hpp"
#include "tools/mlbundle/PocketBundles.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

velomir::PocketTtsManager& manager() {
    static testhub::TemporaryFolder folder;
    static const auto loaded = [] {
        mlbundle::writePocketBundles(folder.path() / "Models" / "pocket-tts");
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

}  // namespace
