#pragma once
// The style the Kokoro set made from the public ONNX export speaks in when no voice file is
// given (the export comes without Kokoro's voices): 256 values, the timbre half first, fitted by
// tools/kokoro-convert/style_fit.py so that a speech recognizer hears sentences of ordinary
// text in what the export says of them (tools/kokoro-convert/fixed_style.py tells how; the file
// is fixed_style.npy there). It is this project's own work, under the project's licence; the
// export it was fitted through is Apache-2.0 (onnx-community/Kokoro-82M-v1.0-ONNX, after
// hexgrad/Kokoro-82M).
#include <array>
#include <cstddef>
#include <span>

namespace velomir {

inline constexpr std::size_t kKokoroStyleWidth = 256;

std::span<const float, kKokoroStyleWidth> kokoroFixedStyle();

}  // namespace velomir
