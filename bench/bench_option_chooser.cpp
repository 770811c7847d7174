// The text option chooser on its generated model (tools/mlbundle DorvexFormsBundles: the real
// interface, a context of 224 bytes against 32 options of 96, with a tiny computation behind it):
// one request through DorvexFormsManager::choose with 2, 8 and 32 options (the encoding, the
// model call, the output checks and the softmax), the byte encoding of a request of 32 options
// alone, and loading the compiled model into a new manager. The model is tiny, so the figures
// measure the chooser's own work around its model; requests_per_second counts choose calls.
#include "Velomir/OptionChooser/DorvexFormsEncoding.hpp"
#include "Velomir/OptionChooser/DorvexFormsManager.hpp"
#include "bench/ScratchFolder.hpp"
#include "tools/mlbundle/DorvexFormsBundles.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

const std::filesystem::path& compiledModel() {
    static const auto path = [] {
        auto model = bench::scratchFolder("bench-option-chooser") / "dorvex_forms_fp16_options32.mlmodelc";
        mlbundle::writeDorvexFormsBundle(model);
        return model;
    }();
    return path;
}

// A context longer than the model reads (it is cut at 224 bytes, as a long sentence would be)
// and `count` options of about fifty bytes, one of them with words of the context.
std::string requestContext() {
    std::string context;
    while (context.size() < 260) context += "Please schedule the quarterly review with the design team for Thursday morning. ";
    return context;
}

std::vector<std::string> requestOptions(std::size_t count) {
    std::vector<std::string> options;
    for (std::size_t i = 0; i < count; ++i)
        options.push_back(i == count / 2 ? "Please schedule the quarterly review with the team"
                                         : "Option " + std::to_string(i) + ": move the meeting to another day of the week");
    return options;
}

void BM_OptionChooserChoose(benchmark::State& state) {
    const auto manager = velomir::DorvexFormsManager::loadPackage(compiledModel().string());
    const auto context = requestContext();
    const auto options = requestOptions(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(manager->choose(context, options).selectedIndex);
    state.counters["requests_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OptionChooserChoose)->Arg(2)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

void BM_OptionChooserEncode(benchmark::State& state) {
    const auto context = requestContext();
    const auto options = requestOptions(32);
    for (auto _ : state) benchmark::DoNotOptimize(velomir::DorvexFormsEncoding::encode(context, options).optionMask);
}
BENCHMARK(BM_OptionChooserEncode)->Unit(benchmark::kMicrosecond);

void BM_OptionChooserLoad(benchmark::State& state) {
    const auto& model = compiledModel();
    for (auto _ : state) benchmark::DoNotOptimize(velomir::DorvexFormsManager::loadPackage(model.string()));
}
BENCHMARK(BM_OptionChooserLoad)->Unit(benchmark::kMillisecond);

}  // namespace
