// The Nemotron 3 diarizer's per-chunk CPU work outside the network:
// - the speaker-cache compression of T = 264 + 222 frames (a full cache and one update period)
//   back to 264, through the state updater, with speakers taking turns and some silence;
// - the split graph's input preparation for one fast32-split chunk: the 36 x 1024 by 1024 x 512
//   projection and the packed sequence, against a model that answers at once (counter
//   input_prep_ms is the bundle's own figure for that stage).
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Velomir/Diarization/EndToEnd/Nemotron3/Nemotron3Models.hpp"
#include "Velomir/Diarization/EndToEnd/Nemotron3/Nemotron3StateUpdater.hpp"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using velomir::Nemotron3Config;
using velomir::Nemotron3StreamingState;

// The full state, predictions and embeddings are built once, before the loop. Each iteration then
// updates its own copy of that state, so every timed call starts from the same full cache and
// FIFO.
void BM_Nemotron3CacheCompression(benchmark::State& state) {
    const auto config = Nemotron3Config::low();  // cache 264, FIFO 264, period 222
    const std::size_t S = 8, D = 512;
    // A fixed seed gives the same values on every run, so timings from two builds are comparable.
    std::mt19937 engine(7);
    std::uniform_real_distribution<float> noise(0.0f, 0.2f);
    Nemotron3StreamingState full(config);
    for (auto& value : full.spkcache) value = noise(engine);
    for (auto& value : full.fifo) value = noise(engine);
    // Filling the vectors does not mark their rows as occupied; the two lengths do. With both at
    // their configured maximum, new frames have no free room.
    full.spkcacheLength = config.spkcacheLen;
    full.fifoLength = config.fifoLen;
    const std::size_t rows = std::size_t(config.totalFrames());
    std::vector<float> predictions(rows * S), highRes(rows * S * 8), embeddings(std::size_t(config.chunkFrames()) * D);
    for (std::size_t t = 0; t < rows; ++t) {
        // Turns last 20 frames: t = 45 gives speaker 2, while t = 160 to 179 gives 8, which
        // matches no s below, so all eight columns stay under about 0.05. At t = 180 speaker 0
        // begins again.
        const std::size_t speaker = (t / 20) % 9;  // 8 speakers in turn, then silence
        for (std::size_t s = 0; s < S; ++s)
            predictions[t * S + s] = s == speaker ? 0.7f + noise(engine) : noise(engine) / 4;
    }
    // Each frame's row is repeated for its eight finer steps. With S = 8, i = 77 lies in frame 77
    // / 64 = 1 and column 77 % 8 = 5, so it reads predictions[13].
    for (std::size_t i = 0; i < highRes.size(); ++i) highRes[i] = predictions[i / (S * 8) * S + i % S];
    for (auto& value : embeddings) value = noise(engine);
    const velomir::Nemotron3StateUpdater updater(config, std::vector<float>(D, 0.0f));
    for (auto _ : state) {
        state.PauseTiming();
        // The update changes the state it is given, so the copy is renewed each time, with the
        // clock stopped to keep the copying out of the figure.
        auto carried = full;
        state.ResumeTiming();
        benchmark::DoNotOptimize(updater.streamingUpdate(carried, embeddings, 13, predictions, highRes, 0, 4));
        // An update that skipped compression would be far less work and give a misleading time, so
        // the run is reported as an error instead.
        if (!carried.spkcacheCompressed) state.SkipWithError("the cache was not compressed");
    }
}

// Builds a model with the split graph's feature names and shapes but no computation. The shapes
// follow config.totalFrames(), so it must get the same config as the Nemotron3Models that wraps
// it.
std::shared_ptr<coreml::MLModel> instantSplitModel(const Nemotron3Config& config) {
    using coreml::MLMultiArrayDataType;
    const std::int64_t total = config.totalFrames();
    coreml::MLModelDescription description;
    for (const auto& feature : {coreml::multiArrayFeature("packed", {1, total, 512}, MLMultiArrayDataType::float32),
                                coreml::multiArrayFeature("attn_bias", {1, 1, 1, total}, MLMultiArrayDataType::float32),
                                coreml::multiArrayFeature("output_mask", {1, total, 1}, MLMultiArrayDataType::float32)})
        description.inputDescriptionsByName[feature.name] = feature;
    for (const auto& feature : {coreml::multiArrayFeature("speaker_preds", {1, total, 8}, MLMultiArrayDataType::float32),
                                coreml::multiArrayFeature("speaker_preds_10ms", {1, total * 8, 8}, MLMultiArrayDataType::float32)})
        description.outputDescriptionsByName[feature.name] = feature;
    auto preds = coreml::MLMultiArray::make({1, total, 8}, MLMultiArrayDataType::float32);
    auto hires = coreml::MLMultiArray::make({1, total * 8, 8}, MLMultiArrayDataType::float32);
    // The lambda shares ownership of the two output arrays and hands out the same pair on every
    // call, ignoring its inputs, so a prediction allocates no new arrays.
    return coreml::MLModel::make(coreml::makeFunctionBackend(description, [preds, hires](const coreml::MLFeatureProvider&, coreml::MLState*) {
        return std::map<std::string, coreml::MLFeatureValue>{{"speaker_preds", coreml::MLFeatureValue(preds)},
                                                             {"speaker_preds_10ms", coreml::MLFeatureValue(hires)}};
    }));
}

void BM_Nemotron3SplitProjection(benchmark::State& state) {
    const auto config = *Nemotron3Config::fromVariant("fast32-split");
    std::mt19937 engine(11);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<float> projection(1024 * 512), features(std::size_t(config.chunkMelFrames()) * 128);
    for (auto& value : projection) value = noise(engine);
    for (auto& value : features) value = noise(engine);
    velomir::Nemotron3Models models(config, instantSplitModel(config), std::vector<float>(512, 0.0f), projection, 0);
    Nemotron3StreamingState carried(config);
    // Only the lengths are set here; the contents stay as the constructor left them.
    carried.spkcacheLength = config.spkcacheLen;
    carried.fifoLength = config.fifoLen;
    double prep = 0;
    for (auto _ : state) {
        const auto output = models.runSplit(features, config.chunkMelFrames(), carried, config);
        // The benchmark's own time covers the whole runSplit call, while this sum takes just the
        // preparation stage that the call reports, in seconds.
        prep += output.inputPrepSeconds;
        benchmark::DoNotOptimize(output.chunkEmbeddings.data());
    }
    // kAvgIterations divides the total by the iteration count: 0.5 s over 1000 iterations shows as
    // 0.5.
    state.counters["input_prep_ms"] = benchmark::Counter(prep * 1000, benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(BM_Nemotron3CacheCompression)->Unit(benchmark::kMicrosecond);
// The time column is in microseconds but input_prep_ms is in milliseconds, so 0.5 there compares
// with 500 here.
BENCHMARK(BM_Nemotron3SplitProjection)->Unit(benchmark::kMicrosecond);
