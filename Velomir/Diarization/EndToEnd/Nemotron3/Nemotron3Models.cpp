/*
 * Turns a Nemotron 3 bundle, cached or fetched from the hub, into an object ready to predict.
 * downloadAndLoad clears out another release's files, fetches the model and then any absent weight
 * files, and passes on to loadModel, which `load` calls directly for a folder that is already
 * filled. loadModel opens the model, accepts weight files only at their exact size, and calls the
 * constructor, which allocates the arrays that later predictions reuse. The order counts: the
 * release check must precede the cache check, and the marker is written only once the outcome of
 * the load is known.
 */
#include "Velomir/Diarization/EndToEnd/Nemotron3/Nemotron3Models.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Velomir/Diarization/EndToEnd/Nemotron3/Nemotron3Error.hpp"
#include "Velomir/Foundation/ANEMemoryOptimizer.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/CompiledModelLocation.hpp"
#include "Velomir/ModelHub/DiarizationModelNames.hpp"
#include "Velomir/ModelHub/LoadRecovery.hpp"
#include "Velomir/ModelHub/MLModelConfigurationUtils.hpp"
#include "Velomir/ModelHub/OfflineModelSet.hpp"
#include "Velomir/ModelHub/SubfolderDownload.hpp"

#include <chrono>
#include <cstring>
#include <set>
#include <string_view>
#include <system_error>

namespace velomir {
namespace {

namespace fs = std::filesystem;
namespace names = ModelNames::Nemotron3;
using Clock = std::chrono::steady_clock;

fs::path repositoryFolder(const std::optional<fs::path>& cacheDirectory) {
    return (cacheDirectory ? *cacheDirectory : MLModelConfigurationUtils::defaultModelsDirectory()) /
           folderName(Repo::nemotron3Diarization);
}

// Needed because writeReleaseMarker ends the marker with a newline, which would otherwise make the
// tag comparison fail. Text of blanks alone gives an empty string.
std::string trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    // Both positions are inclusive, hence the + 1: in " v1\n" the first is 1 and the last 2,
    // giving a length of 2.
    return std::string(text.substr(first, text.find_last_not_of(blanks) - first + 1));
}

// A marker naming another release: the requested variant's model and the weight files beside it
// are of that release and go, so what follows fetches this release's. Other variants' folders
// stay. A folder without a readable marker is kept: its load writes the marker.
void checkRelease(const fs::path& folder, const std::string& variant, const AppLogger& logger) {
    std::string release;
    try {
        release = trimmed(foundation::readFileText(folder / names::releaseMarkerFile));
    } catch (const std::exception&) {
        return;
    }
    if (release == names::weightsVersionTag) return;
    logger.info("Cached Nemotron 3 models are from " + release + "; replacing with " +
                std::string(names::weightsVersionTag) + ".");
    std::error_code ignored;
    // `variant` is the graph folder plus the model file name, so other models in the same graph
    // folder stay too. The error code keeps a failed or needless removal from throwing and ending
    // the load.
    fs::remove_all(folder / variant, ignored);
    for (const auto file : {names::silenceEmbeddingFile, names::preEncodeProjectionFile})
        fs::remove(folder / file, ignored);
}

// A failed write is only logged: the loaded models are usable without the marker. It also matters
// in downloadAndLoad's catch block, where an exception from here would take the place of the load
// error.
void writeReleaseMarker(const fs::path& folder, const AppLogger& logger) {
    try {
        foundation::writeFileAtomically(folder / names::releaseMarkerFile, std::string(names::weightsVersionTag) + "\n");
    } catch (const std::exception& error) {
        logger.warning("Could not write the Nemotron 3 release marker: " + std::string(error.what()));
    }
}

// Looks at presence only. A file of the wrong size counts as present here; it is found when
// loadModel reads it, and removeMisSizedWeightFiles then deletes it.
std::vector<std::string> missingWeightFiles(const fs::path& folder, const Nemotron3Config& config) {
    std::vector<std::string> missing;
    for (const auto file : {names::silenceEmbeddingFile, names::preEncodeProjectionFile}) {
        // Only split-graph variants read the projection, so a monolithic one neither waits for it
        // nor fails without it.
        if (file == names::preEncodeProjectionFile && !config.splitGraph) continue;
        if (!fs::exists(folder / file)) missing.emplace_back(file);
    }
    return missing;
}

// The weight files the variant reads that are not of their size go, so the next call fetches
// them again (the model and the other files stay).
void removeMisSizedWeightFiles(const fs::path& folder, const Nemotron3Config& config) {
    // Sizes in bytes: the projection is 1024 * 512 * 4 = 2097152, and the silence embedding with
    // 512 dimensions is 2048.
    const std::pair<std::string_view, std::uintmax_t> files[] = {
        {names::silenceEmbeddingFile, std::uintmax_t(config.preEncoderDims) * sizeof(float)},
        {names::preEncodeProjectionFile, Nemotron3Models::projectionRows * Nemotron3Models::projectionColumns * sizeof(float)},
    };
    for (const auto& [file, bytes] : files) {
        if (file == names::preEncodeProjectionFile && !config.splitGraph) continue;
        std::error_code error;
        const auto size = fs::file_size(folder / file, error);
        // An absent file sets `error` and is passed over; it is already due to be fetched. A file
        // of the right size stays, even if the load failed for another reason.
        if (!error && size != bytes) fs::remove(folder / file, error);
    }
}

void fetchMissingWeightFiles(const fs::path& folder, const Nemotron3Config& config) {
    const auto missing = missingWeightFiles(folder, config);
    if (missing.empty()) return;
    const std::set<std::string> wanted(missing.begin(), missing.end());
    // The empty subfolder stands for the repository root. The predicate is true for paths outside
    // `wanted` and compares whole relative paths, so a file of the same name inside a subfolder
    // does not count as wanted.
    ModelHub::downloadSubfolder(Repo::nemotron3Diarization, "", folder, DownloadConfig::defaults(), {},
                                [&wanted](const std::string& path) { return !wanted.contains(path); });
}

// The `count` floats of a weight file, or none when it is missing or not exactly that long: its
// size is checked before a byte is read.
std::optional<std::vector<float>> readFloats(const fs::path& file, std::size_t count) {
    std::error_code error;
    const auto size = fs::file_size(file, error);
    // The exact size is the only check of the content: a file with the right length but other
    // values is accepted.
    if (error || size != count * sizeof(float)) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    try {
        bytes = foundation::readFileBytes(file, count * sizeof(float));
    } catch (const std::exception&) {
        return std::nullopt;  // grown past its size, or no longer a regular file
    }
    if (bytes.size() != count * sizeof(float)) return std::nullopt;  // changed while read
    std::vector<float> values(count);
    // The bytes are taken as floats in the machine's own byte order, with no conversion. Copying
    // avoids reading a byte buffer through a float pointer.
    std::memcpy(values.data(), bytes.data(), bytes.size());
    return values;
}

std::shared_ptr<const coreml::MLModel> loadCompiledOrPackage(const fs::path& modelURL, const Nemotron3Config& config,
                                                             coreml::MLComputeUnits computeUnits) {
    // Swaps the extension only, so both forms are looked for side by side: a.mlmodelc pairs with
    // a.mlpackage.
    const auto package = fs::path(modelURL).replace_extension(".mlpackage");
    const auto located = locateCompiledModel(modelURL.parent_path(), modelURL.filename().string(),
                                             package.filename().string(), PackageCompilation::compileEachTime);
    if (!located)
        throw Nemotron3Error::modelLoadFailed("Neither " + config.modelFileName + " nor its .mlpackage found at " +
                                              modelURL.parent_path().string());
    return loadLocatedModel(*located, OfflineModelSet::runningOn(computeUnits));
}

// An output backing has to match the element type the model declares. Where the model declares
// none, float16 is assumed; if the model refuses the array for its type, predict drops the
// backings and goes on, and floatArray reads either float width.
coreml::MLMultiArrayDataType declaredType(const coreml::MLModel& model, const std::string& output) {
    const auto& outputs = model.modelDescription().outputDescriptionsByName;
    const auto found = outputs.find(output);
    if (found != outputs.end() && found->second.multiArrayConstraint) return found->second.multiArrayConstraint->dataType;
    return coreml::MLMultiArrayDataType::float16;
}

}  // namespace

const AppLogger& Nemotron3Models::logger() {
    static const AppLogger instance("Nemotron3Models");
    return instance;
}

Nemotron3Models Nemotron3Models::downloadAndLoad(const Nemotron3Config& config, const std::optional<fs::path>& cacheDirectory,
                                                 coreml::MLComputeUnits computeUnits, DownloadProgressHandler progressHandler) {
    const auto folder = repositoryFolder(cacheDirectory);
    const std::string relative = config.graphFolder() + "/" + config.modelFileName;
    const auto modelURL = folder / relative;
    // Must come before the cache test: with the old model folder gone, that test fails and the
    // download below runs.
    checkRelease(folder, relative, logger());
    if (!ModelHub::subfolderIsCached(folder, {relative})) {
        logger().info("Downloading " + relative + " from " + remotePath(Repo::nemotron3Diarization) + "...");
        ModelHub::downloadSubfolder(Repo::nemotron3Diarization, relative, folder, DownloadConfig::defaults(), progressHandler);
    }
    // Runs even when the model was cached, because the download above covers the model's folder
    // alone. A cache filled for a monolithic variant gets its projection file here when a split
    // one is first asked for.
    fetchMissingWeightFiles(folder, config);
    try {
        auto models = loadModel(modelURL, folder, config, computeUnits);
        // Written after the load, so a folder whose load failed for some other reason is not
        // marked as this release.
        writeReleaseMarker(folder, logger());
        return models;
    } catch (...) {
        // A model this machine cannot run is still of this release. Otherwise a weight file of the
        // wrong size goes and is fetched again on the next call; an incomplete bundle is
        // completed then as well.
        if (ModelHub::isUnsupportedModelError(std::current_exception())) writeReleaseMarker(folder, logger());
        else removeMisSizedWeightFiles(folder, config);
        // Passes on the original load error. Neither cleanup step above lets its own file errors
        // escape and replace it.
        throw;
    }
}

Nemotron3Models Nemotron3Models::load(const fs::path& folder, const Nemotron3Config& config, coreml::MLComputeUnits computeUnits) {
    // Here the model lies directly in `folder`, without the graph folder level that
    // downloadAndLoad puts between them.
    return loadModel(folder / config.modelFileName, folder, config, computeUnits);
}

Nemotron3Models Nemotron3Models::loadModel(const fs::path& modelURL, const fs::path& weightsDirectory,
                                           const Nemotron3Config& config, coreml::MLComputeUnits computeUnits) {
    const auto start = Clock::now();
    auto model = loadCompiledOrPackage(modelURL, config, computeUnits);
    const auto silenceFile = weightsDirectory / names::silenceEmbeddingFile;
    std::error_code error;
    // Tested apart from the read, since readFloats returns nothing for both an absent and a
    // mis-sized file and the two deserve different messages.
    if (!fs::exists(silenceFile, error))
        throw Nemotron3Error::modelLoadFailed("Missing learnable_sil_emb.bin in " + weightsDirectory.string());
    auto silence = readFloats(silenceFile, std::size_t(config.preEncoderDims));
    if (!silence) {
        const auto size = fs::file_size(silenceFile, error);
        // The message depends on the size found: with 512 expected, a file of 1024 bytes is
        // reported as 256 floats, and one of 1026 bytes as "1026 bytes, not whole floats".
        const std::string held = error                        ? std::string("no readable")
                                 : size % sizeof(float) == 0 ? std::to_string(size / sizeof(float))
                                                              : std::to_string(size) + " bytes, not whole";
        throw Nemotron3Error::modelLoadFailed("learnable_sil_emb.bin has " + held + " floats, expected " +
                                              std::to_string(config.preEncoderDims));
    }
    std::optional<std::vector<float>> projection;
    // For a monolithic variant the projection stays empty even if the file is there, and runSplit
    // refuses to work without it.
    if (config.splitGraph) {
        projection = readFloats(weightsDirectory / names::preEncodeProjectionFile, projectionRows * projectionColumns);
        if (!projection)
            throw Nemotron3Error::modelLoadFailed("Split-graph mode requires pre_encode_proj_t.bin ([1024,512] fp32) in " +
                                                  weightsDirectory.string());
    }
    // Covers opening the model, with any compilation, and reading the weight files. The same
    // figure is later returned by compilationDuration().
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    logger().info("Loaded Nemotron 3 diarization model in " + foundation::fixedDecimal(seconds, 2) + "s");
    return Nemotron3Models(config, std::move(model), std::move(*silence), std::move(projection), seconds);
}

// `model` has been moved from by the time the body runs, so the body must use `model_`, which may
// not be null. The config is not stored: `run` and runSplit take their sizes from the one they are
// given, so callers must pass the config used here.
Nemotron3Models::Nemotron3Models(const Nemotron3Config& config, std::shared_ptr<const coreml::MLModel> model,
                                 std::vector<float> silenceEmbedding, std::optional<std::vector<float>> preEncodeProjection,
                                 double compilationDuration)
    : model_(std::move(model)), silenceEmbedding_(std::move(silenceEmbedding)),
      preEncodeProjection_(std::move(preEncodeProjection)), compilationDuration_(compilationDuration),
      memoryOptimizer_(std::make_shared<ANEMemoryOptimizer>()) {
    using coreml::MLMultiArrayDataType;
    // Held as 64-bit values, the shape element type, so the product for the high-resolution
    // backing is computed in 64 bits.
    const std::int64_t dims = config.preEncoderDims, speakers = config.numSpeakers, total = config.totalFrames();
    auto& arrays = *memoryOptimizer_;
    chunkArray_ = arrays.createAlignedArray({1, config.chunkMelFrames(), config.melFeatures}, MLMultiArrayDataType::float32);
    spkcacheArray_ = arrays.createAlignedArray({1, config.spkcacheLen, dims}, MLMultiArrayDataType::float32);
    fifoArray_ = arrays.createAlignedArray({1, config.fifoLen, dims}, MLMultiArrayDataType::float32);
    chunkLengthArray_ = arrays.createAlignedArray({1}, MLMultiArrayDataType::int32);
    spkcacheLengthArray_ = arrays.createAlignedArray({1}, MLMultiArrayDataType::int32);
    fifoLengthArray_ = arrays.createAlignedArray({1}, MLMultiArrayDataType::int32);
    // These three stay null for monolithic bundles; runSplit's opening test relies on that.
    if (config.splitGraph) {
        packedArray_ = arrays.createAlignedArray({1, total, dims}, MLMultiArrayDataType::float32);
        // Bias and mask each hold one value per packed row; only the position of that dimension
        // differs.
        attnBiasArray_ = coreml::MLMultiArray::make({1, 1, 1, total}, MLMultiArrayDataType::float32);
        outputMaskArray_ = coreml::MLMultiArray::make({1, total, 1}, MLMultiArrayDataType::float32);
    }
    predsBacking_ = coreml::MLMultiArray::make({1, total, speakers}, declaredType(*model_, "speaker_preds"));
    // One row per upsampled step: 100 total frames, a factor of 8 and 8 speakers give {1, 800, 8},
    // or 6400 values.
    hiresBacking_ = coreml::MLMultiArray::make({1, total * config.upsampleFactor, speakers},
                                               declaredType(*model_, "speaker_preds_10ms"));
    // The names must match those readOutputs looks up. Each array is held both here and as a
    // member, so it can still be read when the model does not return the output as an array.
    predictionOptions_.outputBackings = {{"speaker_preds", predsBacking_}, {"speaker_preds_10ms", hiresBacking_}};
    // The split graph has no embeddings output, so no backing is offered for one and
    // `embsBacking_` stays null.
    if (!config.splitGraph) {
        embsBacking_ = coreml::MLMultiArray::make({1, config.chunkFrames(), dims}, declaredType(*model_, "chunk_pre_encode_embs"));
        predictionOptions_.outputBackings["chunk_pre_encode_embs"] = embsBacking_;
    }
}

}  // namespace velomir
