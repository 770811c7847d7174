#pragma once
// The seven stages of Kokoro's model set cut out of the public ONNX export of Kokoro-82M v1.0
// (one graph from token ids, a 256-value style and a speed to the waveform) at the values the
// stages hand on:
//
//   albert      input_ids, attention_mask                  -> bert_dur (ALBERT's last hidden states)
//   postAlbert  bert_dur, input_ids, style_s, speed, mask  -> duration, d, t_en
//   alignment   pred_dur, d, t_en                          -> en, asr (each token's column repeated
//                                                             for its frames)
//   prosody     en, style_s                                -> F0, N
//   noise       F0_curve, style_timbre                     -> x_source_0, x_source_1 (the harmonic
//                                                             source through the generator's noise
//                                                             convolutions)
//   vocoder     asr, F0_curve, N_pred, x_source_0/1, style -> x_pre (the generator before its
//                                                             inverse transform)
//   tail        x_pre                                      -> audio
//
// style_s is the second half of the style (values 128 to 255), style_timbre the first half. Each
// stage takes its inputs in 32 bits, as the graph hands them on (the synthesizer copies a value
// into the precision the stage declares; a value rounded to 16 bits on its way moves the F0
// curve by a tenth of a hertz and the harmonic source's phases by whole turns over a sentence),
// and computes in single precision. The alignment and the tail are written here from what the
// graph computes there (a gather of columns; the inverse transform with the graph's basis and
// window sum), the others translated from the graph's nodes.
#include "Velomir/Onnx/OnnxGraph.hpp"
#include "Velomir/Onnx/OnnxShapes.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneSynthesisTypes.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace velomir::KokoroOnnxStages {

// The graph values the stages stand for (ONNX Runtime's names for them, which the comparison
// with it reads).
namespace values {
inline const std::string styleS = "/encoder/Slice_output_0";
inline const std::string styleTimbre = "/decoder/Slice_output_0";
inline const std::string bert =
    "/encoder/bert/encoder/albert_layer_groups.0/albert_layers.0/full_layer_layer_norm_11/LayerNormalization_output_0";
inline const std::string duration = "/encoder/Div_output_0";
inline const std::string d = "/encoder/predictor/text_encoder/Concat_4_output_0";
inline const std::string tEn = "/encoder/text_encoder/Transpose_2_output_0";
inline const std::string en = "/encoder/MatMul_output_0";
inline const std::string asr = "/encoder/MatMul_1_output_0";
inline const std::string f0 = "/encoder/Reshape_output_0";
inline const std::string n = "/encoder/Reshape_1_output_0";
inline const std::string source0 = "/decoder/decoder/generator/noise_res.0/Add_8_output_0";
inline const std::string source1 = "/decoder/decoder/generator/noise_res.1/Add_8_output_0";
inline const std::string xPre = "/decoder/decoder/generator/conv_post/Conv_output_0";
inline const std::string windowSum = "decoder.decoder.generator.stft.istft.stft.window_sum";
inline const std::string inverseBasis = "decoder.decoder.generator.stft.istft.stft.inverse_basis";
}  // namespace values

// The value types of the export's graph, its token count flexible.
OnnxShapes graphShapes(const OnnxGraph& graph);
// What every bundle's metadata names as its source.
inline constexpr const char* kSource = "onnx-community/Kokoro-82M-v1.0-ONNX (Apache-2.0), after hexgrad/Kokoro-82M";

// Writes the stage's compiled bundle into `bundle` (created), its weights streamed to the weight
// file as they are translated. OnnxError when the graph lacks a value the stage needs or has a
// node whose translation is not written; foundation::Error or std::runtime_error when a file
// cannot be written.
void writeStage(const OnnxGraph& graph, const OnnxShapes& shapes, KokoroAneStage stage,
                const std::filesystem::path& bundle);

}  // namespace velomir::KokoroOnnxStages
