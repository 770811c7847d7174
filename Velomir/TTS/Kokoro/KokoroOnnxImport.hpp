#pragma once
// Kokoro's seven-stage model set made from the public ONNX export of Kokoro-82M v1.0
// (onnx-community/Kokoro-82M-v1.0-ONNX, Apache-2.0: onnx/model.onnx and tokenizer.json): the
// graph read and cut into its stages (KokoroOnnxStages), each written as a compiled bundle,
// vocab.json from the tokenizer's single-symbol entries, and a voice pack: the one given, or the
// fixed style (KokoroFixedStyle) in every row. Everything is written into `folder`, replacing
// what is there; the caller makes it in a scratch folder and moves it in when whole.
#include "Velomir/TTS/Kokoro/KokoroAneVoicePack.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velomir::KokoroOnnxImport {

// The steps as they finish: the fraction of the import done (0 to 1) and what was just written.
using Progress = std::function<void(double fraction, const std::string& step)>;

inline constexpr const char* kDefaultVoice = "af_heart";

// OnnxError for a model file that does not read or cut; KokoroAneError::invalidVoicePack for a
// tokenizer without a vocabulary; std::filesystem errors for writes.
void writeModelSet(const std::filesystem::path& onnxModel, const std::filesystem::path& tokenizer,
                   const std::filesystem::path& folder, const std::optional<KokoroAneVoicePack>& voice = std::nullopt,
                   const std::string& voiceName = kDefaultVoice, const Progress& progress = {});

// vocab.json's text: the entries of the tokenizer's "model"."vocab" that are one symbol long.
std::string vocabularyJSON(std::string_view tokenizerJSON);
// The pack of the fixed style: the same 256 values in all 510 rows.
KokoroAneVoicePack fixedStylePack();

}  // namespace velomir::KokoroOnnxImport
