// Model packages (.mlpackage): reading one (MLModel::load of the package folder: the manifest, the
// protobuf model description, the program and description built from it, the weights mapped and
// the function compiled for the interpreter) and compiling one (MLModel::compileModel: the same
// checks, then the model description and weight file copied into a fresh $TMPDIR/<UUID>/ folder), on
// the largest generated package: the recognizer's real-size 24-layer fp16 Conformer encoder over a
// 15 s window (about 1.2 GB of weights), and on one of its layers (_RealSize). The packages are
// written by the benchmark (BundleBuilder, then writePackage) into a scratch folder in /tmp.
// Figures: bench/notes/2026-12-17-to-27.md ("Model packages").
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "bench/RecognizerLayer.hpp"
#include "tools/mlbundle/PackageWriter.hpp"

#include <benchmark/benchmark.h>

namespace {

// The package of `layers` real-size layers, written once.
class WrittenPackage {
public:
    explicit WrittenPackage(std::int64_t layers) {
        mlbundle::BundleBuilder builder("main", "ios17");
        if (layers == 1) mlbundle::writeConformerBlock(builder, bench::recognizerLayer());
        else mlbundle::writeConformerEncoder(builder, bench::recognizerLayer(), layers);
        mlbundle::writePackage(builder, package());
    }
    std::filesystem::path package() const { return folder_.path() / "Encoder.mlpackage"; }
    std::filesystem::path temporary() const { return folder_.path(); }

private:
    bench::ScratchFolder folder_{"bench-mlpackage"};
};

const WrittenPackage& written(std::int64_t layers) {
    static const WrittenPackage layer(1);
    if (layers == 1) return layer;
    static const WrittenPackage encoder(layers);
    return encoder;
}

void BM_ReadPackage_RealSize(benchmark::State& state) {
    const auto& written = ::written(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(coreml::MLModel::load(written.package()));
}
BENCHMARK(BM_ReadPackage_RealSize)->ArgName("layers")->Arg(1)->Arg(24)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CompilePackage_RealSize(benchmark::State& state) {
    const auto& written = ::written(state.range(0));
    setenv("TMPDIR", written.temporary().c_str(), 1);
    for (auto _ : state) {
        const auto compiled = coreml::MLModel::compileModel(written.package());
        state.PauseTiming();
        std::filesystem::remove_all(compiled.parent_path());
        state.ResumeTiming();
    }
    unsetenv("TMPDIR");
}
BENCHMARK(BM_CompilePackage_RealSize)->ArgName("layers")->Arg(1)->Arg(24)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
