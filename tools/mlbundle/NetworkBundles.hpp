#pragma once
// Four small networks with the layout of real speech models, written as programs through a
// BundleBuilder (so in the builder's operation set and text form) with deterministic weights:
// each weight is drawn from a fixed sequence, uniform in [center − spread, center + spread]
// (linear and convolution weights and biases: spread 1 / √fan-in; lstm weights 1 / √H; norm
// gammas 1 ± 0.2, betas ± 0.1, batch_norm means ± 0.1 and variances 1 ± 0.5), and rounded to the
// type the network computes in. Every weight goes to weight.bin.
//
// Each writer returns a NetworkDescription: the network's kind, the sizes and constants its math
// needs, and every weight as stored, so a reference can recompute the outputs from the formulas
// below. The fixed filters (band-pass, Fourier) are listed among the weights too, but follow
// from the formulas and the settings, as the position encodings (made in the program) do.
//
// Conventions of the formulas: linear(x, W, b) = x Wᵀ + b; conv is a cross-correlation;
// layer_norm and instance_norm use the biased variance; lstm gates are stacked i, f, o, g in the
// weights' rows (bias = one vector of 4H), c' = f c + i g, h' = o tanh(c'), sigmoid gates, tanh
// for g; a bidirectional lstm's backward half reads time reversed and puts its output at the
// input's time, after the forward half's H values.
#include "Platform/CoreML/ProgramWriter/ConformerLayers.hpp"
#include "tools/mlbundle/BundleBuilder.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mlbundle {

// One array of a network: a weight as stored (values rounded to its type), an input or an output.
struct NetworkArray {
    std::string name;
    Shape shape;
    std::vector<double> values;
};

struct NetworkDescription {
    std::string kind;  // "conformer_block", "conformer_encoder", "segmentation", "speaker_embedding", "voice_detector"
    DataType computeType = DataType::float32;
    std::map<std::string, double> settings;  // sizes and constants, named as in each network's notes
    std::vector<NetworkArray> weights = {};
    std::vector<NetworkArray> inputs = {}, outputs = {};  // names and shapes (no values); all fp32
};

// A Conformer block (Platform/CoreML/ProgramWriter/ConformerLayers.hpp gives its formulas and its
// weights' names), computed in fp16 between a cast in and a cast out: "features" [1, T, D] fp32
// -> "encoded" [1, T, D] fp32. Settings: frames T, model D, heads H, feed_forward F, kernel,
// left, right, base, epsilon, mask_penalty.
NetworkDescription writeConformerBlock(BundleBuilder& builder, const ConformerBlock& layout = {});

// `layers` Conformer blocks of `layout` in sequence in one function, computed in fp16 between one
// cast in and one cast out: "features" [1, T, D] fp32 -> "encoded" [1, T, D] fp32, each block's
// output the next one's input. Block i's weights are one block's, named with the prefix
// "layer<i>_" (layer0_ff1_up_weight, ...), each layer drawn on from where the one before stopped.
// With `front` the encoder is whole, as a recognizer's bundle is: "features" are mel features
// [1, M, N] (N = `melFrames`, which must subsample to T) through the subsampling front
// (ConformerLayers.hpp), then the blocks (the front's weights drawn first).
// Settings: a block's and `layers`; with a front also bands, channels and mel_frames. An encoder
// whose layers hold 2^24 or more feed-forward weights (D · F · layers) lists its weights without
// their values.
struct EncoderFront {
    ConvolutionSubsampling subsampling;
    std::int64_t melFrames = 0;
};
NetworkDescription writeConformerEncoder(BundleBuilder& builder, const ConformerBlock& layout, std::int64_t layers,
                                         const std::optional<EncoderFront>& front = std::nullopt);

// A SincNet front end and bidirectional lstms, the shape of a segmentation network (fp32):
// "audio" [1, 1, N] -> "segments" [1, T, classes] (log-probabilities).
//   x = instance_norm(audio) (gamma, beta [1]); then three stages, each
//   leaky_relu(instance_norm(max_pool(·, pool, stride pool))) with slope `slope`:
//     1. |conv(x, band-pass filters F1 × taps, stride)|, no bias;
//     2. conv F1 -> F2, `conv_taps` taps, bias;  3. conv F2 -> F2, `conv_taps` taps, bias.
//   Band-pass filter i passes [edge_i, edge_{i+1}] Hz, edges evenly spaced on the mel scale
//   (2595 log10(1 + f / 700)) from low_hz to high_hz: with t_n = (n − (taps − 1) / 2) / rate,
//   h_i[n] = hamming[n] × (sin(2π f2 t_n) − sin(2π f1 t_n)) / (π t_n) / (2 (f2 − f1)), and
//   hamming[n] at t = 0, with hamming[n] = 0.54 − 0.46 cos(2π n / (taps − 1)).
//   Then time-major through `layers` bidirectional lstms of H (zero initial states, bias),
//   linear 2H -> L, leaky_relu, linear L -> L, leaky_relu, linear L -> classes, log_softmax.
// Settings: samples N, rate, filters F1, taps, stride, low_hz, high_hz, pool, channels F2,
// conv_taps, slope, epsilon, hidden H, layers, linear L, classes, frames T.
// Weights: wav_norm_{gamma, beta}; sinc_filters; stage{1,2,3}_norm_{gamma, beta};
// conv{2,3}_{weight, bias};
// lstm{1..layers}_{weight_ih, weight_hh, bias}{, _back}; linear{1,2}_{weight, bias};
// classifier_{weight, bias}.
struct SegmentationNetwork {
    std::int64_t samples = 1000;
    double rate = 16000;
    std::int64_t filters = 8, taps = 51, stride = 5;
    double lowHz = 50, highHz = 7600;
    std::int64_t pool = 3;
    std::int64_t channels = 6, convTaps = 5;
    double slope = 0.01;
    double epsilon = 1e-5;
    std::int64_t hidden = 4, layers = 2;
    std::int64_t linear = 8;
    std::int64_t classes = 7;
};
NetworkDescription writeSegmentationNetwork(BundleBuilder& builder, const SegmentationNetwork& layout = {});

// A ResNet speaker-embedding network (fp32): "features" [1, T, B] (filter-bank frames) ->
// "embedding" [1, E], of unit length.
//   x = instance_norm of the bands (each band over time, no gamma/beta) as an image [1, 1, B, T];
//   stem: relu(batch_norm(conv 3×3 1 -> C)), max_pool 2×2 stride 2;
//   block 1: relu(x + bn(conv 3×3 C -> C (relu(bn(conv 3×3 C -> C (x))))));
//   block 2: relu(bn(conv 1×1 stride 2 C -> 2C (x)) + bn(conv 3×3 2C -> 2C
//            (relu(bn(conv 3×3 stride 2 C -> 2C (x))))));
//   3×3 convolutions pad 1 on every side, none has a bias; every batch_norm has mean, variance,
//   gamma and beta, epsilon `epsilon`;
//   statistics over time of the [2C × B/4] rows: mean, and the standard deviation
//   √(Σ(x − mean)² / (T' − 1) + std_epsilon); linear [mean, std] -> E; divided by its l2 norm.
// Settings: frames T, bands B, channels C, embedding E, epsilon, std_epsilon.
// Weights: stem_conv_weight; stem_bn_*; block1_conv{1,2}_weight, block1_bn{1,2}_*;
// block2_conv{1,2}_weight, block2_bn{1,2}_*, block2_shortcut_weight, block2_shortcut_bn_*
// (bn_* = mean, variance, gamma, beta); projection_{weight, bias}.
struct SpeakerEmbeddingNetwork {
    std::int64_t frames = 24;
    std::int64_t bands = 16;  // a multiple of 4
    std::int64_t channels = 4;
    std::int64_t embedding = 8;
    double epsilon = 1e-5;
    double stdEpsilon = 1e-7;
};
NetworkDescription writeSpeakerEmbeddingNetwork(BundleBuilder& builder, const SpeakerEmbeddingNetwork& layout = {});

// An lstm voice detector (fp32) with the voice-activity model's interface: "audio_input"
// [1, S], "hidden_state" and "cell_state" [1, H] -> "vad_output" [1, 1], "new_hidden_state",
// "new_cell_state" [1, H].
//   Front: a Fourier transform as a strided conv (window W, hop): bins k < K, Hann window
//   w[n] = 0.5 − 0.5 cos(2π n / W), real part Σ w x cos(2π k n / W), imaginary part
//   −Σ w x sin(2π k n / W); magnitude √(re² + im²) [K, frames];
//   relu(conv K -> C, 3 taps, bias, one zero either side); relu(conv C -> C, 3 taps, stride 2,
//   bias, one zero either side); time-major into an lstm of H from the given states (bias);
//   relu of each step's output, linear H -> 1, sigmoid, mean over the steps; the lstm's final
//   states are the new states.
// Settings: samples S, window W, hop, bins K, channels C, hidden H, frames (the steps after the
// Fourier transform). Weights: fourier_kernels; encoder{1,2}_{weight, bias};
// lstm_{weight_ih, weight_hh, bias}; decoder_{weight, bias}.
struct VoiceDetectorNetwork {
    std::int64_t samples = 256;
    std::int64_t window = 32, hop = 16;
    std::int64_t bins = 8;
    std::int64_t channels = 8;
    std::int64_t hidden = 8;
};
NetworkDescription writeVoiceDetectorNetwork(BundleBuilder& builder, const VoiceDetectorNetwork& layout = {});

}  // namespace mlbundle
