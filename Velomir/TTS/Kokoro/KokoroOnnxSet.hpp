#pragma once
// Where the Kokoro set made from the public ONNX export of Kokoro-82M v1.0
// (onnx-community/Kokoro-82M-v1.0-ONNX) lives: <models>/kokoro-82m-onnx, the seven stage
// bundles, vocab.json and af_heart.bin (the fixed style unless the user gave a voice file). It
// counts as there only when every one of them is. It is made on first use by the maker the
// program installs (the import writes through the bundle writer, which the program links).
#include "Velomir/ModelHub/DownloadProgress.hpp"

#include <filesystem>
#include <functional>
#include <optional>

namespace velomir::KokoroOnnxSet {

inline constexpr const char* kRepository = "onnx-community/Kokoro-82M-v1.0-ONNX";
inline constexpr const char* kFolder = "kokoro-82m-onnx";

// <models>/kokoro-82m-onnx; the synthesis cache's models folder when none is given.
std::filesystem::path folder(const std::optional<std::filesystem::path>& models);
bool isComplete(const std::filesystem::path& folder);

// Makes the set in `folder` (whole or not at all), reporting its progress.
using Maker = std::function<void(const std::filesystem::path& folder, const DownloadProgressHandler& progress)>;
// The process's maker; none until the program installs one.
void installMaker(Maker maker);

// The folder, made first by the maker when it is not complete. Throws
// KokoroAneError::modelNotLoaded when it is not there and no maker is installed, and the
// maker's errors unchanged.
std::filesystem::path ensure(const std::optional<std::filesystem::path>& models,
                             const DownloadProgressHandler& progress = {});

}  // namespace velomir::KokoroOnnxSet
