#pragma once
// Kokoro's set made on this machine from the public ONNX export of Kokoro-82M v1.0
// (onnx-community/Kokoro-82M-v1.0-ONNX, Apache-2.0): <models>/kokoro-82m-onnx, the seven stage
// bundles, vocab.json and af_heart.bin (the fixed style until the maker's own af_heart is given),
// beside voices the user gave. It counts as there only when every one of them is.
//
// On first use the export's two files (onnx/model.onnx, tokenizer.json; about 326 MB) come
// through the hub's protocol into ".kokoro-82m-onnx.export" beside the set (a failed transfer
// resumes there next time), the set is written into a staged folder (KokoroOnnxImport) and moved
// in whole, and the export's files are removed. One making at a time per models folder: another
// process waits, then finds the set made.
#include "Velomir/ModelHub/DownloadConfig.hpp"
#include "Velomir/ModelHub/DownloadProgress.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneConstants.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneVocab.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace velomir::KokoroOnnxSet {

inline constexpr const char* kRepository = "onnx-community/Kokoro-82M-v1.0-ONNX";
inline constexpr const char* kModelFile = "onnx/model.onnx";
inline constexpr const char* kTokenizerFile = "tokenizer.json";
inline constexpr const char* kFolder = "kokoro-82m-onnx";
// What the export's two files weigh, as the hub lists them: shown before the first download.
inline constexpr std::int64_t kDownloadBytes = 325'532'232 + 3'497;

// The set a variant reads with unless one is named: for English this one when the hub asked is
// the public hub or a mirror held in its place (ModelRegistry::asksPublicHub), which hold the
// export and none of the package's own sets (a mirror of those serves them); the hub's
// seven-stage set otherwise.
KokoroAneVersion defaultModelSet(KokoroAneVariant variant);

// <models>/kokoro-82m-onnx; the synthesis cache's models folder when none is given.
std::filesystem::path folder(const std::optional<std::filesystem::path>& models);
bool isComplete(const std::filesystem::path& set);
// Where the export's files are fetched to: ".kokoro-82m-onnx.export" beside the set.
std::filesystem::path exportFolder(const std::filesystem::path& set);

// Writes a set into a folder from the export's model and tokenizer files, reporting the share
// of the writing done (0 to 1).
using Making = std::function<void(const std::filesystem::path& model, const std::filesystem::path& tokenizer,
                                  const std::filesystem::path& folder, const std::function<void(double)>& progress)>;
// The import of KokoroOnnxImport with the fixed style.
Making importMaking();

struct Source {
    std::string repoId = kRepository;
    std::string revision = "main";
    Making making = importMaking();
};

// The set's folder, made first when it is not complete. Progress covers the whole job: the
// download's bytes to 0.9 (phase downloading), then the making (phase compiling "kokoro-82m-onnx")
// to 1. Throws the hub's errors (DownloadError, the transport's; offline: networkDisabled) with
// nothing made, and OnnxError or KokoroAneError for export files the set cannot be made of,
// which are then removed so the next attempt fetches them anew. A set folder there already is
// replaced whole, its voices kept.
std::filesystem::path ensure(const std::optional<std::filesystem::path>& models,
                             const DownloadProgressHandler& progress = {}, const Source& source = {},
                             const DownloadConfig& config = DownloadConfig::defaults());

// Removes the set folder with what was fetched for it; a missing folder is no error. Throws
// std::filesystem::filesystem_error when something cannot be removed.
void remove(const std::filesystem::path& set);

// Takes a voice file of the maker's (voices/<name>.bin: 510 rows of 256 little-endian floats)
// into the set as <name>.bin, written whole or not at all, and returns the name. The maker's
// af_heart.bin takes the place of the fixed style. Throws KokoroAneError::invalidVoicePack for a
// name that is not a voice's (letters, digits, "_" and "-", at most 64) or a file of another
// size or with a value that is not finite, voicePackMissing when there is no file.
std::string addVoice(const std::filesystem::path& set, const std::filesystem::path& voiceFile);

}  // namespace velomir::KokoroOnnxSet
