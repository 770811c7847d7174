#!/usr/bin/env python3
"""Writes NVIDIA's Parakeet TDT 0.6B v3 checkpoint (the Hugging Face transformers form:
config.json, model.safetensors, tokenizer.json) as the recognizer's v3 model set: four model
packages written by coremltools from MIL programs built here, and the vocabulary.

  Preprocessor.mlpackage  "audio_signal" [1, 240000] fp32, "audio_length" [1] int32
                          -> "mel" [1, 128, 1501] fp32, "mel_length" [1] int32
  Encoder.mlpackage       "mel", "mel_length" -> "encoder" [1, 1024, 188] fp32,
                          "encoder_length" [1] int32
  Decoder.mlpackage       "targets" [1, 1] int32, "target_length" [1] int32,
                          "h_in", "c_in" [2, 1, 640] fp32
                          -> "decoder" [1, 640, 1], "h_out", "c_out" [2, 1, 640]
  JointDecisionv3.mlpackage  "encoder_step" [1, 1024, 1], "decoder_step" [1, 640, 1]
                          -> "token_id", "token_prob", "duration" [1, 1, 1],
                          "top_k_ids", "top_k_logits" [1, 1, 64]
  parakeet_vocab.json     {"<id>": "<piece>"} for the 8192 tokens below the blank

The platform's compiler (velomir-dev model compile) turns each package into the compiled
bundle the recognizer loads; scripts/real-models does that.

The mel front follows the checkpoint's feature extractor: pre-emphasis 0.97 over the valid
samples, a centred 512-point power spectrum of a 400-sample symmetric Hann window every 160
samples (zeros padded at both ends), 128 Slaney mel bands, log(x + 2^-24), then each band
normalized by its mean and standard deviation (n - 1) over the audio_length // 160 valid
frames, 1e-5 added to the deviation, frames past them zero. The encoder masks frames past its
length in the subsampling, the attention and the convolution modules, as the checkpoint's own
code does, so a window padded with silence encodes its audio as the clip alone would.

Both programs are written at the one window's length and spell it out (the preprocessor's
240000 samples in its ranges and slices; the encoder's 188 frames in its masks' ranges and
reshapes, the relative shift's reshapes and slices, and its position keys, a constant of
2 · 188 - 1 rows), so the platform's interpreter runs every window padded to 15 s. Run at a
window's own length, they would read those sizes off their inputs (shape, slices of it and
arithmetic for the ranges, reshape targets and slice ends; -1 where a reshape keeps the frames on
an axis of their own) and take the middle 2T - 1 rows of the position keys by positions computed
from T, as tools/mlbundle's generated encoder does; the masks stay as they are.
"""
import argparse
import json
import math
import sys
from pathlib import Path

import numpy as np
from safetensors import safe_open

import coremltools as ct
from coremltools.converters.mil import Builder as mb
from coremltools.converters.mil.mil import types

WINDOW_SAMPLES = 240000
HOP = 160
N_FFT = 512
WIN = 400
MELS = 128
PREEMPHASIS = 0.97
LOG_GUARD = 2.0 ** -24
NORM_EPSILON = 1e-5
TOP_K = 64
TARGET = ct.target.iOS17


def mel_frames(samples):
    return samples // HOP + 1


def subsampled(length):
    for _ in range(3):
        length = (length + 2 - 3) // 2 + 1
    return length


class Checkpoint:
    def __init__(self, folder):
        self.folder = Path(folder)
        self.config = json.loads((self.folder / "config.json").read_text())
        self.file = safe_open(str(self.folder / "model.safetensors"), "np")

    def __call__(self, name):
        return self.file.get_tensor(name).astype(np.float32)


# --- the mel front -------------------------------------------------------------------------

def hann_symmetric(length):
    n = np.arange(length, dtype=np.float64)
    return 0.5 - 0.5 * np.cos(2 * np.pi * n / (length - 1))


def hz_to_mel_slaney(f):
    f = np.asarray(f, dtype=np.float64)
    mel = f / (200.0 / 3)
    log_region = f >= 1000.0
    mel = np.where(log_region, 15.0 + np.log(np.maximum(f, 1e-10) / 1000.0) / (np.log(6.4) / 27.0), mel)
    return mel


def mel_to_hz_slaney(m):
    m = np.asarray(m, dtype=np.float64)
    f = m * (200.0 / 3)
    return np.where(m >= 15.0, 1000.0 * np.exp((np.log(6.4) / 27.0) * (m - 15.0)), f)


def slaney_filters(rate=16000, bins=N_FFT // 2 + 1, bands=MELS):
    """[bands, bins]: triangles on the Slaney mel scale, each scaled to unit area (Slaney norm)."""
    freqs = np.linspace(0, rate / 2, bins)
    edges = mel_to_hz_slaney(np.linspace(hz_to_mel_slaney(0.0), hz_to_mel_slaney(rate / 2), bands + 2))
    filters = np.zeros((bands, bins))
    for i in range(bands):
        lower, center, upper = edges[i], edges[i + 1], edges[i + 2]
        rising = (freqs - lower) / (center - lower)
        falling = (upper - freqs) / (upper - center)
        filters[i] = np.maximum(0, np.minimum(rising, falling))
        filters[i] *= 2.0 / (upper - lower)
    return filters.astype(np.float32)


def fourier_kernels():
    """[2 · 257, 1, 512]: the windowed cosines then the windowed sines, the window centred."""
    window = np.zeros(N_FFT)
    start = (N_FFT - WIN) // 2
    window[start:start + WIN] = hann_symmetric(WIN)
    n = np.arange(N_FFT)
    k = np.arange(N_FFT // 2 + 1)[:, None]
    angle = 2 * np.pi * k * n / N_FFT
    kernels = np.concatenate([np.cos(angle) * window, -np.sin(angle) * window])
    return kernels[:, None, :].astype(np.float32)


def preprocessor_program(samples=WINDOW_SAMPLES):
    frames = mel_frames(samples)

    @mb.program(input_specs=[mb.TensorSpec(shape=(1, samples), dtype=types.fp32),
                             mb.TensorSpec(shape=(1,), dtype=types.int32)],
                opset_version=TARGET)
    def program(audio_signal, audio_length):
        length = mb.minimum(x=mb.maximum(x=audio_length, y=np.int32(0)), y=np.int32(samples))
        positions = mb.range_1d(start=np.int32(0), end=np.int32(samples), step=np.int32(1))
        valid = mb.cast(x=mb.less(x=mb.expand_dims(x=positions, axes=[0]), y=length), dtype="fp32")
        head = mb.slice_by_index(x=audio_signal, begin=[0, 0], end=[1, 1])
        rest = mb.sub(x=mb.slice_by_index(x=audio_signal, begin=[0, 1], end=[1, samples]),
                      y=mb.mul(x=mb.slice_by_index(x=audio_signal, begin=[0, 0], end=[1, samples - 1]),
                               y=np.float32(PREEMPHASIS)))
        emphasized = mb.mul(x=mb.concat(values=[head, rest], axis=1), y=valid)
        padded = mb.pad(x=mb.expand_dims(x=emphasized, axes=[1]), pad=np.array([N_FFT // 2, N_FFT // 2], np.int32),
                        mode="constant", constant_val=0.0)
        spectrum = mb.conv(x=padded, weight=fourier_kernels(), strides=[HOP], pad_type="valid")
        bins = N_FFT // 2 + 1
        real = mb.slice_by_index(x=spectrum, begin=[0, 0, 0], end=[1, bins, frames])
        imaginary = mb.slice_by_index(x=spectrum, begin=[0, bins, 0], end=[1, 2 * bins, frames])
        power = mb.add(x=mb.mul(x=real, y=real), y=mb.mul(x=imaginary, y=imaginary))
        mel = mb.matmul(x=np.expand_dims(slaney_filters(), 0), y=power)
        logmel = mb.log(x=mb.add(x=mel, y=np.float32(LOG_GUARD)))
        # per band over the valid frames
        mel_length = mb.floor_div(x=length, y=np.int32(HOP))
        frame_ids = mb.range_1d(start=np.int32(0), end=np.int32(frames), step=np.int32(1))
        mask = mb.cast(x=mb.less(x=mb.reshape(x=frame_ids, shape=[1, 1, frames]), y=mel_length), dtype="fp32")
        count = mb.cast(x=mb.maximum(x=mel_length, y=np.int32(1)), dtype="fp32")
        masked = mb.mul(x=logmel, y=mask)
        mean = mb.real_div(x=mb.reduce_sum(x=masked, axes=[2], keep_dims=True), y=count)
        centred = mb.mul(x=mb.sub(x=masked, y=mean), y=mask)
        degrees = mb.maximum(x=mb.sub(x=count, y=np.float32(1)), y=np.float32(1))
        variance = mb.real_div(x=mb.reduce_sum(x=mb.mul(x=centred, y=centred), axes=[2], keep_dims=True), y=degrees)
        deviation = mb.add(x=mb.sqrt(x=variance), y=np.float32(NORM_EPSILON))
        normalized = mb.mul(x=mb.real_div(x=mb.sub(x=logmel, y=mean), y=deviation), y=mask, name="mel")
        return normalized, mb.identity(x=mel_length, name="mel_length")

    return program


# --- the encoder ---------------------------------------------------------------------------

def relative_positions(frames, width):
    """[2T - 1, width]: sin and cos interleaved of the positions T - 1 down to -(T - 1)."""
    inverse = 1.0 / (10000.0 ** (np.arange(0, width, 2, dtype=np.float32) / width))
    positions = np.arange(frames - 1, -frames, -1, dtype=np.float32)[:, None] * inverse[None, :]
    table = np.stack([np.sin(positions), np.cos(positions)], axis=-1)
    return table.reshape(2 * frames - 1, width).astype(np.float32)


def encoder_program(weights, mel_count=mel_frames(WINDOW_SAMPLES)):
    cfg = weights.config["encoder_config"]
    D, heads, layers = cfg["hidden_size"], cfg["num_attention_heads"], cfg["num_hidden_layers"]
    dk = D // heads
    C = cfg["subsampling_conv_channels"]
    kernel = cfg["conv_kernel_size"]
    if cfg.get("scale_input"):
        raise SystemExit("a checkpoint that scales its input is not handled")
    if cfg.get("attention_bias") or cfg.get("convolution_bias"):
        raise SystemExit("a checkpoint with attention or convolution biases is not handled")
    t1 = (mel_count - 1) // 2 + 1
    t2 = (t1 - 1) // 2 + 1
    T = (t2 - 1) // 2 + 1
    bands_out = MELS // 8
    positions = relative_positions(T, D)
    scale = np.float32(1.0 / math.sqrt(dk))

    def w(name):
        return weights("encoder." + name)

    @mb.program(input_specs=[mb.TensorSpec(shape=(1, MELS, mel_count), dtype=types.fp32),
                             mb.TensorSpec(shape=(1,), dtype=types.int32)],
                opset_version=TARGET)
    def program(mel, mel_length):
        def time_mask(length, count):
            ids = mb.range_1d(start=np.int32(0), end=np.int32(count), step=np.int32(1))
            return mb.cast(x=mb.less(x=ids, y=length), dtype="fp32")

        def stage_length(length):
            return mb.add(x=mb.floor_div(x=mb.sub(x=length, y=np.int32(1)), y=np.int32(2)), y=np.int32(1))

        length0 = mb.minimum(x=mb.maximum(x=mel_length, y=np.int32(0)), y=np.int32(mel_count))
        x = mb.expand_dims(x=mb.transpose(x=mel, perm=[0, 2, 1]), axes=[1])  # [1, 1, N, 128]
        lengths, counts = [], []
        length = length0
        for count in (t1, t2, T):
            length = stage_length(length)
            lengths.append(length)
            counts.append(count)

        def masked(x, stage):
            m = mb.reshape(x=time_mask(lengths[stage], counts[stage]), shape=[1, 1, counts[stage], 1])
            return mb.mul(x=x, y=m)

        sub = "subsampling.layers."
        x = mb.conv(x=x, weight=w(sub + "0.weight"), bias=w(sub + "0.bias"), strides=[2, 2],
                    pad_type="custom", pad=[1, 1, 1, 1])
        x = mb.relu(x=masked(x, 0))
        for stage, (dw, pw) in enumerate(((2, 3), (5, 6)), start=1):
            x = mb.conv(x=x, weight=w(sub + f"{dw}.weight"), bias=w(sub + f"{dw}.bias"), strides=[2, 2],
                        pad_type="custom", pad=[1, 1, 1, 1], groups=C)
            x = masked(x, stage)
            x = mb.conv(x=x, weight=w(sub + f"{pw}.weight"), bias=w(sub + f"{pw}.bias"))
            x = mb.relu(x=masked(x, stage))
        x = mb.reshape(x=mb.transpose(x=x, perm=[0, 2, 1, 3]), shape=[1, T, C * bands_out])
        x = mb.linear(x=x, weight=w("subsampling.linear.weight"), bias=w("subsampling.linear.bias"))

        valid = time_mask(lengths[2], T)  # [T]
        pair = mb.mul(x=mb.reshape(x=valid, shape=[T, 1]), y=mb.reshape(x=valid, shape=[1, T]))
        penalty = mb.reshape(x=mb.mul(x=mb.sub(x=pair, y=np.float32(1)), y=np.float32(10000)), shape=[1, 1, T, T])
        channel_mask = mb.reshape(x=valid, shape=[1, 1, T])

        def norm(x, name):
            return mb.layer_norm(x=x, axes=[-1], gamma=w(name + ".weight"), beta=w(name + ".bias"), epsilon=1e-5)

        def feed_forward(x, name):
            h = mb.silu(x=mb.linear(x=x, weight=w(name + ".linear1.weight")))
            return mb.linear(x=h, weight=w(name + ".linear2.weight"))

        def split_heads(x):
            return mb.transpose(x=mb.reshape(x=x, shape=[1, T, heads, dk]), perm=[0, 2, 1, 3])

        for i in range(layers):
            p = f"layers.{i}."
            x = mb.add(x=x, y=mb.mul(x=feed_forward(norm(x, p + "norm_feed_forward1"), p + "feed_forward1"),
                                     y=np.float32(0.5)))
            h = norm(x, p + "norm_self_att")
            q = split_heads(mb.linear(x=h, weight=w(p + "self_attn.q_proj.weight")))
            k = split_heads(mb.linear(x=h, weight=w(p + "self_attn.k_proj.weight")))
            v = split_heads(mb.linear(x=h, weight=w(p + "self_attn.v_proj.weight")))
            bias_u = w(p + "self_attn.bias_u").reshape(1, heads, 1, dk)
            bias_v = w(p + "self_attn.bias_v").reshape(1, heads, 1, dk)
            # the positions' keys are fixed for a fixed frame count: [1, H, dk, 2T - 1]
            rel = positions @ w(p + "self_attn.relative_k_proj.weight").T
            rel = np.ascontiguousarray(rel.reshape(2 * T - 1, heads, dk).transpose(1, 2, 0)[None])
            content = mb.matmul(x=mb.add(x=q, y=bias_u), y=k, transpose_y=True)
            bd = mb.matmul(x=mb.add(x=q, y=bias_v), y=rel)  # [1, H, T, 2T - 1]
            bd = mb.pad(x=bd, pad=np.array([0, 0, 0, 0, 0, 0, 1, 0], np.int32), mode="constant", constant_val=0.0)
            bd = mb.reshape(x=bd, shape=[1, heads, 2 * T, T])
            bd = mb.slice_by_index(x=bd, begin=[0, 0, 1, 0], end=[1, heads, 2 * T, T])
            bd = mb.reshape(x=bd, shape=[1, heads, T, 2 * T - 1])
            bd = mb.slice_by_index(x=bd, begin=[0, 0, 0, 0], end=[1, heads, T, T])
            scores = mb.add(x=mb.mul(x=mb.add(x=content, y=bd), y=scale), y=penalty)
            attended = mb.matmul(x=mb.softmax(x=scores, axis=-1), y=v)
            attended = mb.reshape(x=mb.transpose(x=attended, perm=[0, 2, 1, 3]), shape=[1, T, D])
            x = mb.add(x=x, y=mb.linear(x=attended, weight=w(p + "self_attn.o_proj.weight")))

            h = mb.transpose(x=norm(x, p + "norm_conv"), perm=[0, 2, 1])  # [1, D, T]
            h = mb.conv(x=h, weight=w(p + "conv.pointwise_conv1.weight"))
            gate_a, gate_b = mb.split(x=h, num_splits=2, axis=1)
            h = mb.mul(x=mb.mul(x=gate_a, y=mb.sigmoid(x=gate_b)), y=channel_mask)
            h = mb.conv(x=h, weight=w(p + "conv.depthwise_conv.weight"), pad_type="custom",
                        pad=[(kernel - 1) // 2] * 2, groups=D)
            h = mb.batch_norm(x=h, mean=w(p + "conv.norm.running_mean"), variance=w(p + "conv.norm.running_var"),
                              gamma=w(p + "conv.norm.weight"), beta=w(p + "conv.norm.bias"), epsilon=1e-5)
            h = mb.conv(x=mb.silu(x=h), weight=w(p + "conv.pointwise_conv2.weight"))
            x = mb.add(x=x, y=mb.transpose(x=h, perm=[0, 2, 1]))

            x = mb.add(x=x, y=mb.mul(x=feed_forward(norm(x, p + "norm_feed_forward2"), p + "feed_forward2"),
                                     y=np.float32(0.5)))
            x = norm(x, p + "norm_out")
        encoded = mb.transpose(x=x, perm=[0, 2, 1], name="encoder")
        return encoded, mb.identity(x=lengths[2], name="encoder_length")

    return program


# --- the prediction and joint networks -----------------------------------------------------

def decoder_program(weights):
    layers = weights.config["num_decoder_layers"]
    width = weights.config["decoder_hidden_size"]
    embedding = weights("decoder.embedding.weight")

    @mb.program(input_specs=[mb.TensorSpec(shape=(1, 1), dtype=types.int32),
                             mb.TensorSpec(shape=(1,), dtype=types.int32),
                             mb.TensorSpec(shape=(layers, 1, width), dtype=types.fp32),
                             mb.TensorSpec(shape=(layers, 1, width), dtype=types.fp32)],
                opset_version=TARGET)
    def program(targets, target_length, h_in, c_in):
        token = mb.clip(x=mb.cast(x=targets, dtype="fp32"), alpha=0.0, beta=float(embedding.shape[0] - 1))
        x = mb.reshape(x=mb.gather(x=embedding, indices=mb.cast(x=token, dtype="int32"), axis=0), shape=[1, width])
        hidden, cells = [], []
        for layer in range(layers):
            h = mb.reshape(x=mb.slice_by_index(x=h_in, begin=[layer, 0, 0], end=[layer + 1, 1, width]),
                           shape=[1, width])
            c = mb.reshape(x=mb.slice_by_index(x=c_in, begin=[layer, 0, 0], end=[layer + 1, 1, width]),
                           shape=[1, width])
            gates = mb.add(
                x=mb.linear(x=x, weight=weights(f"decoder.lstm.weight_ih_l{layer}"),
                            bias=weights(f"decoder.lstm.bias_ih_l{layer}") + weights(f"decoder.lstm.bias_hh_l{layer}")),
                y=mb.linear(x=h, weight=weights(f"decoder.lstm.weight_hh_l{layer}")))
            i_gate, f_gate, g_gate, o_gate = mb.split(x=gates, num_splits=4, axis=1)
            c = mb.add(x=mb.mul(x=mb.sigmoid(x=f_gate), y=c), y=mb.mul(x=mb.sigmoid(x=i_gate), y=mb.tanh(x=g_gate)))
            h = mb.mul(x=mb.sigmoid(x=o_gate), y=mb.tanh(x=c))
            hidden.append(mb.expand_dims(x=h, axes=[0]))
            cells.append(mb.expand_dims(x=c, axes=[0]))
            x = h
        projected = mb.linear(x=x, weight=weights("decoder.decoder_projector.weight"),
                              bias=weights("decoder.decoder_projector.bias"))
        decoder = mb.reshape(x=projected, shape=[1, width, 1], name="decoder")
        return (decoder, mb.concat(values=hidden, axis=0, name="h_out"),
                mb.concat(values=cells, axis=0, name="c_out"))

    return program


def joint_program(weights):
    width = weights.config["decoder_hidden_size"]
    hidden = weights.config["encoder_config"]["hidden_size"]
    vocabulary = weights.config["vocab_size"]  # tokens and the blank
    durations = len(weights.config["durations"])

    @mb.program(input_specs=[mb.TensorSpec(shape=(1, hidden, 1), dtype=types.fp32),
                             mb.TensorSpec(shape=(1, width, 1), dtype=types.fp32)],
                opset_version=TARGET)
    def program(encoder_step, decoder_step):
        enc = mb.linear(x=mb.reshape(x=encoder_step, shape=[1, hidden]), weight=weights("encoder_projector.weight"),
                        bias=weights("encoder_projector.bias"))
        joined = mb.relu(x=mb.add(x=enc, y=mb.reshape(x=decoder_step, shape=[1, width])))
        logits = mb.linear(x=joined, weight=weights("joint.head.weight"), bias=weights("joint.head.bias"))
        tokens = mb.slice_by_index(x=logits, begin=[0, 0], end=[1, vocabulary])
        spans = mb.slice_by_index(x=logits, begin=[0, vocabulary], end=[1, vocabulary + durations])
        token_id = mb.reduce_argmax(x=tokens, axis=-1, keep_dims=True)
        token_prob = mb.reduce_max(x=mb.softmax(x=tokens, axis=-1), axes=[-1], keep_dims=True)
        duration = mb.reduce_argmax(x=spans, axis=-1, keep_dims=True)
        top_logits, top_ids = mb.topk(x=tokens, k=TOP_K, axis=-1, ascending=False)
        return (mb.reshape(x=mb.cast(x=token_id, dtype="int32"), shape=[1, 1, 1], name="token_id"),
                mb.reshape(x=token_prob, shape=[1, 1, 1], name="token_prob"),
                mb.reshape(x=mb.cast(x=duration, dtype="int32"), shape=[1, 1, 1], name="duration"),
                mb.reshape(x=mb.cast(x=top_ids, dtype="int32"), shape=[1, 1, TOP_K], name="top_k_ids"),
                mb.reshape(x=top_logits, shape=[1, 1, TOP_K], name="top_k_logits"))

    return program


def vocabulary(folder, blank):
    """The pieces by id below the blank, from the tokenizer's vocabulary."""
    model = json.loads((Path(folder) / "tokenizer.json").read_text())["model"]
    pieces = model["vocab"]
    by_id = {int(i): p for p, i in pieces.items()} if isinstance(pieces, dict) else dict(enumerate(p for p, _ in pieces))
    missing = [i for i in range(blank) if i not in by_id]
    if missing:
        raise SystemExit(f"the tokenizer lacks {len(missing)} of the ids below the blank")
    return {str(i): by_id[i] for i in range(blank)}


def save(program, path, precision):
    model = ct.convert(program, convert_to="mlprogram", minimum_deployment_target=TARGET,
                       compute_precision=precision, skip_model_load=True)
    model.save(str(path))
    print(f"wrote {path}", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("checkpoint", help="folder of config.json, model.safetensors and tokenizer.json")
    parser.add_argument("output", help="folder for the packages and the vocabulary")
    parser.add_argument("--only", choices=["preprocessor", "encoder", "decoder", "joint", "vocabulary"],
                        action="append", help="write only these (default: all)")
    parser.add_argument("--encoder-precision", choices=["fp16", "fp32"], default="fp16",
                        help="the encoder's weights and arithmetic (default fp16)")
    args = parser.parse_args()
    weights = Checkpoint(args.checkpoint)
    if weights.config.get("model_type") != "parakeet_tdt":
        raise SystemExit(f"not a Parakeet TDT checkpoint: model_type {weights.config.get('model_type')!r}")
    out = Path(args.output)
    out.mkdir(parents=True, exist_ok=True)
    wanted = set(args.only or ["preprocessor", "encoder", "decoder", "joint", "vocabulary"])
    fp32 = ct.precision.FLOAT32
    if "vocabulary" in wanted:
        blank = weights.config["blank_token_id"]
        (out / "parakeet_vocab.json").write_text(json.dumps(vocabulary(args.checkpoint, blank), ensure_ascii=False))
        print(f"wrote {out / 'parakeet_vocab.json'}", flush=True)
    if "preprocessor" in wanted:
        save(preprocessor_program(), out / "Preprocessor.mlpackage", fp32)
    if "decoder" in wanted:
        save(decoder_program(weights), out / "Decoder.mlpackage", fp32)
    if "joint" in wanted:
        save(joint_program(weights), out / "JointDecisionv3.mlpackage", fp32)
    if "encoder" in wanted:
        precision = ct.precision.FLOAT16 if args.encoder_precision == "fp16" else fp32
        save(encoder_program(weights), out / "Encoder.mlpackage", precision)


if __name__ == "__main__":
    sys.exit(main())
