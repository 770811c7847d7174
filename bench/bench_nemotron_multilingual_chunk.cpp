// The multilingual Nemotron streaming recognizer's cost per chunk through each step path (B2
// decoder_joint_argmax, B1 decoder_joint, B3 decoder_joint_noencproj, the bare decoder and
// joint) on the generated set (tools/mlbundle's NemotronMultilingualBundles) read by the project's
// interpreter: one 1.12 s chunk holding a tag and two words through processAudio, the stream
// going on from chunk to chunk. The step model records its inputs, so the figure also counts the
// input arrays made anew per step in steady state (0 when the token, length and frame buffers are
// reused; 2 with VELOMIR_DISABLE_TOKEN_PREALLOC; the bare joint's decoder slice is 1).
// Names end in _ToyModels: the encoder hears tones, it is not a real Conformer.
#include "Velomir/ASR/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.hpp"

#include "Velomir/ASR/Streaming/Nemotron/testdata/RecordedInputs.hpp"
#include "Velomir/Engines/StreamingRecognizers.hpp"
#include "tools/mlbundle/EouBundles.hpp"
#include "tools/mlbundle/NemotronMultilingualBundles.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <set>
#include <unistd.h>

namespace nemotron_multilingual_chunk_bench {

using namespace velomir;

struct StepPath {
    const char* label;
    std::set<std::string> models;  // besides the encoder
    const char* recorded;          // the model whose inputs are the step's
};
const StepPath kPaths[] = {
    {"B2", {"decoder_joint_argmax"}, "decoder_joint_argmax"},
    {"B1", {"decoder_joint"}, "decoder_joint"},
    {"B3+B1", {"decoder_joint_noencproj"}, "decoder_joint_noencproj"},
    {"bare", {"decoder", "joint"}, "joint"},
};

void BM_NemotronMultilingualChunk_ToyModels(benchmark::State& state) {
    const auto& path = kPaths[state.range(0)];
    const bool freshTokens = state.range(1) != 0;
    if (freshTokens)
        ::setenv("VELOMIR_DISABLE_TOKEN_PREALLOC", "1", 1);
    else
        ::unsetenv("VELOMIR_DISABLE_TOKEN_PREALLOC");
    std::set<std::string> dropped;
    for (const auto& stem : mlbundle::nemotronMultilingualModelStems())
        if (stem != "encoder" && !path.models.contains(stem)) dropped.insert(stem);
    const auto folder = std::filesystem::temp_directory_path() /
                        ("bench-nemotron-ml-" + std::to_string(state.range(0)) + "-" + std::to_string(::getpid()));
    mlbundle::writeNemotronMultilingualBundles(folder, {.droppedModels = dropped});
    velomir::testing::recordInputsOf(folder, path.recorded);
    StreamingRecognizerConfig config;
    config.nemotronMultilingual.models = folder;
    const auto engine = makeNemotronMultilingualEngine(config);
    auto& manager = *engine;

    // <en> in cell 2, "▁Hello" in 5, "▁world" in 9: three frames emit, each with one more step.
    const auto chunk = mlbundle::eouScriptedAudio({{2, 8}, {5, 0}, {9, 1}}, 17920);
    manager.processAudio(chunk);  // the first chunk makes what later ones reuse
    auto previous = velomir::testing::RecordedInputs::shared().take();
    double madeAnew = 0, steps = 0;
    for (auto _ : state) {
        manager.processAudio(chunk);
        state.PauseTiming();
        auto current = velomir::testing::RecordedInputs::shared().take();
        std::set<const coreml::MLMultiArray*> before, seen;
        for (const auto& input : previous) before.insert(input.array.get());
        std::size_t calls = 0;
        for (const auto& input : current) {
            if (input.name == "h_in" || input.name == "c_in") continue;  // the state, a model output
            if (input.name == "token" || input.name == "encoder_proj" || input.name == "decoder") ++calls;
            if (!before.contains(input.array.get()) && seen.insert(input.array.get()).second) ++madeAnew;
        }
        steps += double(calls);
        previous = std::move(current);
        state.ResumeTiming();
    }
    std::filesystem::remove_all(folder);
    ::unsetenv("VELOMIR_DISABLE_TOKEN_PREALLOC");
    state.SetLabel(std::string(path.label) + (freshTokens ? " fresh tokens" : ""));
    state.counters["arrays_made_per_step"] = steps > 0 ? madeAnew / steps : 0;
    state.counters["audio_ms_per_chunk"] = 1120;
}
BENCHMARK(BM_NemotronMultilingualChunk_ToyModels)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({3, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace nemotron_multilingual_chunk_bench
