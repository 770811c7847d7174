#pragma once
// A multilingual Nemotron streaming model set, read once from a model folder and shared by any
// number of recognizers (StreamingNemotronMultilingualAsrManager::loadModels(shared)), one per
// stream: the set holds the models, the tokenizer and the configuration; each recognizer adds
// its own encoder state, caches, decoder state and buffers. Immutable once made: copies share
// the model objects and the tokenizer, and recognizers predict on them from several threads.
//
// The preload (SharedNemotronMultilingualModelsPreload.cpp) reads the folder as a recognizer's
// own load does (metadata.json, encoder, decoder, joint, then the first of decoder_joint_argmax,
// decoder_joint_noencproj and decoder_joint, then joint_noencproj_batched, tokenizer.json), each
// model "<name>.mlmodelc", or "<name>.mlpackage" compiled afresh at every preload and kept
// nowhere. Only VELOMIR_JOINT_BATCHED_CU acts on it (the recognizer's override rule); the set
// must give a decode path: a fused model, or both the bare decoder and joint, which a batched
// joint also needs.
//
// The variant download (SharedNemotronMultilingualModelsDownload.cpp) fetches the folder a
// language needs from the multilingual repository, compiled bundles only, into
// ROOT/nemotron-multilingual/<latin|multilingual>/<chunk>ms; a folder with its metadata.json
// counts as cached. A cached tokenizer.json that also holds "<blank>" under an id other than the
// configuration's blank is downloaded again (the old copy set aside as tokenizer.json.corrupt
// meanwhile, and put back when the download fails). One caller per variant at a time.
// Logs under "NemotronMultilingualStreaming".
#include "Velomir/ASR/Streaming/Nemotron/NemotronMultilingualStreamingConfig.hpp"
#include "Velomir/ModelHub/DownloadProgress.hpp"

#include "Platform/CoreML/MLModelConfiguration.hpp"
#include "Platform/CoreML/MLState.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace coreml {
class MLModel;
}

namespace velomir {

class NemotronMultilingualTokenizer;

struct SharedNemotronMultilingualModels {
    using ModelRef = std::shared_ptr<coreml::MLModel>;

    const ModelRef encoder;  // always present
    const ModelRef decoder, joint;
    // At most one of the three fused models.
    const ModelRef decoderJoint, decoderJointArgmax, decoderJointNoEncProj;
    const ModelRef jointNoEncProjBatched;  // only beside both bare models
    const bool encoderIsStateful = false;  // declares model state, on a platform that runs it
    const NemotronMultilingualStreamingConfig config;
    const std::shared_ptr<const NemotronMultilingualTokenizer> tokenizer;
    const coreml::MLModelConfiguration mlConfiguration;  // every model's but the batched joint's

    // Loads the folder (see above). Without a configuration: CPU and Neural Engine,
    // low-precision GPU accumulation allowed. `statefulModelsSupported` is the platform's gate of
    // a stateful encoder. ASRError::processingFailed for a folder without metadata.json or
    // encoder, a configuration out of bounds, no decode path, or a batched joint without the bare
    // models; the configuration's, model's and tokenizer's errors unchanged. Nothing in the
    // folder is written or removed.
    static SharedNemotronMultilingualModels preload(
        const std::filesystem::path& from, std::optional<coreml::MLModelConfiguration> configuration = std::nullopt,
        bool statefulModelsSupported = coreml::statefulModelsSupported());
    // The model `compiledName`, or `packageName` compiled afresh, loaded with `configuration`.
    // ASRError::processingFailed "Neither C nor P found in F" when neither is there.
    static ModelRef loadOrCompileModel(const std::filesystem::path& folder, std::string_view compiledName,
                                       std::string_view packageName,
                                       const coreml::MLModelConfiguration& configuration);

    // "latin" for a code that, lower-cased, begins with en, es, fr, it, pt or de; otherwise
    // "multilingual".
    static std::string variantName(std::string_view language);
    // The variant folder of `language` and `chunkMs` below `root` (none: the package's models
    // folder), downloaded while its metadata.json, tokenizer.json or encoder is missing or
    // incomplete, repaired when its tokenizer is defective (a failed repair, or one whose new
    // tokenizer is missing or defective too, keeps the cached copy and still returns the folder). Throws the
    // download's error (DownloadError::networkDisabled in offline mode, before anything is
    // written) and the error of setting a defective tokenizer aside.
    static std::filesystem::path downloadVariant(std::string_view language, int chunkMs,
                                                 const std::optional<std::filesystem::path>& root = std::nullopt,
                                                 const DownloadProgressHandler& progress = {});
    // downloadVariant, then preload of its folder.
    static SharedNemotronMultilingualModels downloadAndPreload(
        std::string_view language, int chunkMs, const std::optional<std::filesystem::path>& root = std::nullopt,
        std::optional<coreml::MLModelConfiguration> configuration = std::nullopt,
        const DownloadProgressHandler& progress = {});
    // The tokenizer file also holds "<blank>" under a decimal id other than the blank of the
    // metadata beside it. False whenever either file cannot be read as expected.
    static bool tokenizerHasDuplicateBlank(const std::filesystem::path& tokenizer,
                                           const std::filesystem::path& metadata);
};

}  // namespace velomir
