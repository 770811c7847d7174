// Loading the ANE-v3 set: the native source, the buckets found in the folders, and each model
// from its compiled bundle or its package compiled once and installed beside it.
#include "Velomir/TTS/Kokoro/KokoroAneV3Pipeline.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/Foundation/UUID.hpp"
#include "Velomir/ModelHub/CompiledModelLocation.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneV3Error.hpp"

#include <algorithm>
#include <charconv>
#include <set>
#include <system_error>

namespace velomir {

namespace fs = std::filesystem;
using coreml::MLComputeUnits;

namespace {

// Turns three folders into the map of loaded models that a synthesis looks up by key. The folder
// constructor reads the source parameters, finds the bucket sizes and loads the models, then hands
// all of it over as one value to the constructor that fills the fields. The disk work for a single
// model sits in loadModel, which leaves a compiled bundle behind, so the next load of the same
// folder skips the compiler. A failure at any step throws before a pipeline exists, while bundles
// installed up to then stay on disk.
struct BaseStage {
    const char* key;
    const char* file;
    MLComputeUnits units;
};
// The key is what the run asks for, the file name is what lies on disk without its extension; a
// file can be renamed, as with "_v2", while its key stays.
constexpr BaseStage kBaseStages[] = {
    {"Albert", "KokoroAlbert", MLComputeUnits::cpuAndNeuralEngine},
    {"PostAlbert", "KokoroPostAlbert", MLComputeUnits::cpuAndNeuralEngine},
    {"Alignment", "KokoroAlignment", MLComputeUnits::cpuAndNeuralEngine},
    {"Prosody", "KokoroProsody_v2", MLComputeUnits::cpuAndNeuralEngine},
    {"Noise", "KokoroNoise_v2", MLComputeUnits::cpuAndGPU},
    {"Vocoder", "KokoroVocoder", MLComputeUnits::cpuAndNeuralEngine},
    {"Tail", "KokoroTail_v2", MLComputeUnits::cpuAndGPU},
};

// A check that fails, for instance for lack of access, counts as nothing there instead of
// throwing.
bool somethingAt(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

// Called from a destructor, possibly during another exception, so errors must not escape. A path
// that is already gone is no error either.
void removeQuietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

}  // namespace

// A delegating constructor passes on the result of one expression, so the four parts travel
// together in this struct.
struct KokoroAneV3Pipeline::LoadedSet {
    Models models;
    std::vector<int> albertBuckets, decoderBuckets;
    KokoroAneV3NativeSource source;
};

namespace {

KokoroAneV3Pipeline::Models loadModels(const fs::path& base, const fs::path& fast, const fs::path& decoder,
                                       const std::vector<int>& albertBuckets, const std::vector<int>& decoderBuckets) {
    KokoroAneV3Pipeline::Models models;
    // Only the base stages allow low-precision accumulation on the GPU; the bucket models and the
    // source generator below do not.
    for (const auto& stage : kBaseStages)
        models[stage.key] = KokoroAneV3Pipeline::loadModel(base, stage.file, stage.units, true);
    // The key must match the one the run builds from the bucket size: size 32 is file
    // "KokoroAlbert_32" and key "Albert_32".
    for (const int n : albertBuckets)
        models["Albert_" + std::to_string(n)] = KokoroAneV3Pipeline::loadModel(
            fast, "KokoroAlbert_" + std::to_string(n), MLComputeUnits::cpuAndNeuralEngine, false);
    for (const int n : decoderBuckets)
        models["Decoder_" + std::to_string(n)] = KokoroAneV3Pipeline::loadModel(
            decoder, "KokoroDecoderPre_" + std::to_string(n), MLComputeUnits::cpuAndNeuralEngine, false);
    models["SourceGenerator"] =
        KokoroAneV3Pipeline::loadModel(fast, "KokoroSourceGenerator", MLComputeUnits::cpuAndGPU, false);
    return models;
}

}  // namespace

KokoroAneV3Pipeline::KokoroAneV3Pipeline(const fs::path& baseDirectory, const fs::path& fastDirectory,
                                         const fs::path& decoderDirectory)
    : KokoroAneV3Pipeline([&] {
          // The quick checks come first, so a bad parameter file or a folder without buckets fails
          // before any model is compiled.
          auto source = KokoroAneV3NativeSource::load(fastDirectory / "native-source.json");
          auto albert = scanBuckets(fastDirectory, "KokoroAlbert_");
          auto decoder = scanBuckets(decoderDirectory, "KokoroDecoderPre_");
          if (albert.empty() || decoder.empty()) throw KokoroAneV3Error::missingModel("Static buckets");
          auto models = loadModels(baseDirectory, fastDirectory, decoderDirectory, albert, decoder);
          return LoadedSet{std::move(models), std::move(albert), std::move(decoder), std::move(source)};
      }()) {}

KokoroAneV3Pipeline::KokoroAneV3Pipeline(LoadedSet set)
    : KokoroAneV3Pipeline(std::move(set.models), std::move(set.albertBuckets), std::move(set.decoderBuckets),
                          std::move(set.source)) {}

// Nothing is checked here. A list out of order would make the run take the first bucket that fits,
// not the smallest, and an absent model shows up only when it is needed.
KokoroAneV3Pipeline::KokoroAneV3Pipeline(Models models, std::vector<int> albertBuckets, std::vector<int> decoderBuckets,
                                         KokoroAneV3NativeSource source)
    : models_(std::move(models)),
      albertBuckets_(std::move(albertBuckets)),
      decoderBuckets_(std::move(decoderBuckets)),
      source_(std::move(source)) {}

KokoroAneV3Pipeline::~KokoroAneV3Pipeline() = default;

std::vector<int> KokoroAneV3Pipeline::scanBuckets(const fs::path& folder, std::string_view prefix) {
    // The set sorts the sizes and merges a package and a bundle of the same size into one entry.
    std::set<int> sizes;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const auto extension = entry.path().extension();
        const std::string name = entry.path().filename().string();
        // The extension is the text after the last dot, so a staging folder
        // "KokoroAlbert_32.mlmodelc.<UUID>" is not taken for a bundle.
        if ((extension != ".mlpackage" && extension != ".mlmodelc") || name.rfind(prefix, 0) != 0) continue;
        const std::string stem = entry.path().stem().string();
        const std::string_view rest = std::string_view(stem).substr(prefix.size());
        int size = 0;
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), size);
        // The number must fill the rest of the name: "32" counts, while "32a", "x" and a value too
        // large for int are skipped.
        if (error == std::errc() && end == rest.data() + rest.size() && !rest.empty()) sizes.insert(size);
    }
    return {sizes.begin(), sizes.end()};
}

std::shared_ptr<coreml::MLModel> KokoroAneV3Pipeline::loadModel(const fs::path& folder, const std::string& name,
                                                                MLComputeUnits computeUnits,
                                                                bool allowLowPrecisionAccumulationOnGPU) {
    const fs::path compiled = folder / (name + ".mlmodelc");
    const fs::path package = folder / (name + ".mlpackage");
    coreml::MLModelConfiguration configuration;
    configuration.computeUnits = computeUnits;
    configuration.allowLowPrecisionAccumulationOnGPU = allowLowPrecisionAccumulationOnGPU;
    // An existing bundle wins without a look at the package, so a changed package takes effect
    // only once its old bundle is removed.
    if (somethingAt(compiled)) return coreml::MLModel::load(compiled, configuration);
    if (!somethingAt(package)) throw KokoroAneV3Error::missingModel(name);

    const fs::path temporary = coreml::MLModel::compileModel(package);
    // The staging copy lies in the target's own folder so that the rename stays within one file
    // system, and the UUID keeps two concurrent loads apart.
    fs::path staging = compiled;
    staging += "." + foundation::UUID().uuidString();
    // Runs on return and on every throw below. It holds references, so both paths must be declared
    // before it.
    struct Cleanup {
        const fs::path &staging, &temporary;
        ~Cleanup() {
            removeQuietly(staging);
            removeCompilerOutput(temporary);
        }
    } cleanup{staging, temporary};
    fs::copy(temporary, staging, fs::copy_options::recursive);
    std::error_code moveError;
    fs::rename(staging, compiled, moveError);
    // The rename also fails when another load has installed a filled bundle first. That bundle is
    // then used, and only a failure that leaves no bundle is an error.
    if (moveError && !somethingAt(compiled)) throw fs::filesystem_error("cannot install the compiled model", staging, compiled, moveError);
    return coreml::MLModel::load(compiled, configuration);
}

}  // namespace velomir
