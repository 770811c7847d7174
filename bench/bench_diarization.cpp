// The offline diarizer's clustering half (warm start, VBx, assignment, reconstruction) on 2,000
// embeddings: 1,000 windows with two local speakers each, drawn from four voices.
#include "Velomir/Diarization/Offline/OfflineClusteringStage.hpp"

#include <benchmark/benchmark.h>
#include <random>

namespace diarization_bench {

using namespace velomir;

// Both inputs of the clustering stage, built together because they must agree: a `timed` entry's
// chunkIndex and speakerIndex name a window and a weight column of `segmentation`.
struct Recording {
    SegmentationOutput segmentation;
    std::vector<TimedEmbedding> timed;
};

Recording recording(int windows) {
    // The fixed seed makes the drawn data repeat from run to run, so timings compare like with
    // like.
    std::mt19937 engine(11);
    std::normal_distribution<float> noise(0.0f, 0.1f);
    std::vector<std::vector<float>> voices(4, std::vector<float>(256));
    std::vector<std::vector<double>> rhoVoices(4, std::vector<double>(128));
    for (int v = 0; v < 4; ++v) {
        // Voice centres spread with deviation 0.1 × 10 = 1 against 0.1 of noise per embedding
        // below; for rho it is 3 against 1.
        for (auto& x : voices[v]) x = noise(engine) * 10;
        for (auto& x : rhoVoices[v]) x = noise(engine) * 30;
    }
    Recording r;
    auto& s = r.segmentation;
    s.numChunks = windows;
    s.numFrames = 589;
    s.numSpeakers = 3;
    s.frameDuration = 10.0 / 589;
    for (int c = 0; c < windows; ++c) {
        // Windows last 10 s but start 2 s apart, so neighbours overlap by 8 s.
        s.chunkOffsets.push_back(2.0 * c);
        std::vector<std::vector<float>> weights(589, std::vector<float>(3, 0.0f));
        // Slot 0 speaks in frames 0 to 293 and slot 1 in 294 to 588; slot 2 stays silent and gets
        // no embedding.
        for (int f = 0; f < 589; ++f) weights[f][f < 294 ? 0 : 1] = 1.0f;
        s.speakerWeights.push_back(std::move(weights));
        for (int slot = 0; slot < 2; ++slot) {
            // The pair moves on every three windows: c = 0 to 2 gives voices 0 and 1, c = 3 gives
            // 1 and 2, c = 9 wraps to 3 and 0.
            const int voice = (c / 3 + slot) % 4;
            TimedEmbedding t;
            t.chunkIndex = c;
            t.speakerIndex = slot;
            t.embedding256 = voices[voice];
            for (auto& x : t.embedding256) x += noise(engine);
            t.rho128 = rhoVoices[voice];
            for (auto& x : t.rho128) x += noise(engine) * 10;
            r.timed.push_back(std::move(t));
        }
    }
    return r;
}

void ClusteringStage2000Embeddings(benchmark::State& state) {
    const Recording r = recording(1000);
    const PLDATransform plda(nullptr, std::vector<double>(128, 1.0));
    const AppLogger logger("OfflineDiarizer");
    for (auto _ : state) {
        auto result = clusterAndReconstruct(OfflineDiarizerConfig::defaults(), plda,
                                            {r.segmentation, r.timed}, {}, logger);
        benchmark::DoNotOptimize(result);
        // Overwritten each pass, so the last pass's count is reported, to be held against the four
        // drawn voices.
        state.counters["speakers"] = static_cast<double>(result.speakerDatabase->size());
    }
}
BENCHMARK(ClusteringStage2000Embeddings)->Unit(benchmark::kMillisecond);

}  // namespace diarization_bench
