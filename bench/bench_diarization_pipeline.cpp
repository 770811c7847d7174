// The whole offline diarizer (segmentation and embedding workers, PLDA, clustering,
// reconstruction) on ten minutes of two alternating synthetic voices, with the small generated
// models run by the ML-program interpreter. Counters give the pipeline's own stage split in
// seconds (segmentation and embedding extraction overlap, so they add up to more than the wall
// time), the wall time of a run and the real-time factor (audio seconds per wall second). The
// name ends in _ToyModels: the networks are small, not of the real models' sizes.
#include "Platform/AVFoundation/testdata/AudioFixtures.hpp"
#include "Velomir/Diarization/Offline/OfflineDiarizerManager.hpp"
#include "Velomir/Diarization/Offline/testdata/GeneratedDiarizerModels.hpp"
#include "Velomir/Engines/SpeakerDiarizers.hpp"
#include "Velomir/ModelHub/OfflineMode.hpp"

#include <benchmark/benchmark.h>

#include <chrono>

namespace diarization_pipeline_bench {

using namespace velomir;

constexpr double kRecordingSeconds = 600;

// Turns of uneven length, alternating A and B, until ten minutes are filled.
std::vector<float> tenMinutes(const mlbundle::DiarizerBundles& layout) {
    const double lengths[] = {7, 5, 9, 6, 4, 8};
    std::vector<mlbundle::VoiceTurn> turns;
    double total = 0;
    for (std::size_t i = 0; total < kRecordingSeconds; ++i) {
        const double seconds = std::min(lengths[i % 6], kRecordingSeconds - total);
        turns.push_back({static_cast<int>(i % 2), seconds});
        total += seconds;
    }
    return mlbundle::twoVoiceRecording(layout, turns);
}

void OfflinePipelineTenMinutes_ToyModels(benchmark::State& state) {
    const mlbundle::DiarizerBundles layout;
    audiofixtures::TemporaryFolder folder;
    testmodels::cacheGeneratedDiarizerModels(folder.path(), layout);
    ModelHub::setOfflineMode(true);  // the models are in place; nothing may be fetched
    SpeakerDiarizerConfig config;
    config.modelsDirectory = folder.path();
    const auto engine = makeOfflineDiarizerEngine(config);
    auto& manager = *engine;
    const auto audio = tenMinutes(layout);
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        const auto result = manager.process(audio);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const auto& t = *result.timings;
        state.counters["segmentation_s"] = t.segmentationSeconds;
        state.counters["embedding_s"] = t.embeddingExtractionSeconds;
        state.counters["clustering_s"] = t.speakerClusteringSeconds;
        state.counters["post_processing_s"] = t.postProcessingSeconds;
        state.counters["wall_s"] = wall;
        state.counters["x_realtime"] = kRecordingSeconds / wall;
        state.counters["speakers"] = static_cast<double>(result.speakerDatabase->size());
        state.counters["turns"] = static_cast<double>(result.segments.size());
    }
}
BENCHMARK(OfflinePipelineTenMinutes_ToyModels)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);

}  // namespace diarization_pipeline_bench
