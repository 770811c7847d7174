#!/usr/bin/env python3
"""Writes NVIDIA's Parakeet TDT 0.6B v3 checkpoint (the Hugging Face transformers form:
config.json, model.safetensors, tokenizer.json) as the recognizer's v3 model set: four model
packages written by coremltools from MIL programs built here, and the vocabulary.

  Preprocessor.mlpackage  "audio_signal" [1, n ≤ 240000] fp32, "audio_length" [1] int32
                          -> "mel" [1, 128, n // 160 + 1 ≤ 1501] fp32, "mel_length" [1] int32
  Encoder.mlpackage       "mel", "mel_length" -> "encoder" [1, 1024, T ≤ 188] fp32,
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

Both programs take any length up to the one window's: their inputs are declared open along
the samples and the frames (1 to 240000 samples, 1 to 1501 mel frames; the window's length is the
described default), and every size along them is read off the values when the program runs
(`shape`, slices of it and arithmetic for the ranges, reshape targets and slice ends; -1 where a
reshape keeps the frames on an axis of their own). The position keys are made for the window's
188 frames and the middle 2T - 1 rows taken for T frames. So the recognizer runs a short
dictation at its own length, and a window padded with silence still encodes its audio as the
clip alone would (the masks).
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
from coremltools.converters.mil.mil import get_new_symbol, types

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


# The features open along their frames (save's open_features), at the window's length.
PREPROCESSOR_LENGTHS = {"audio_signal": (1, WINDOW_SAMPLES), "mel": (1, MELS, mel_frames(WINDOW_SAMPLES))}


def encoder_lengths(width):
    return {"mel": (1, MELS, mel_frames(WINDOW_SAMPLES)),
            "encoder": (1, width, subsampled(mel_frames(WINDOW_SAMPLES)))}


def size_of(x, axis):
    """x's size along `axis` when the program runs: int32 [1]."""
    return mb.slice_by_index(x=mb.shape(x=x), begin=[axis], end=[axis + 1])


def plus(size, value):
    return mb.add(x=size, y=np.int32(value))


def joined(*parts):
    """A shape of fixed sizes and sizes read at run time (int32 [1] each): int32 [n]."""
    return mb.concat(values=[np.array([p], np.int32) if isinstance(p, int) else p for p in parts], axis=0)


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


def preprocessor_program():
    @mb.program(input_specs=[mb.TensorSpec(shape=(1, get_new_symbol()), dtype=types.fp32),
                             mb.TensorSpec(shape=(1,), dtype=types.int32)],
                opset_version=TARGET)
    def program(audio_signal, audio_length):
        count = size_of(audio_signal, 1)
        length = mb.minimum(x=mb.maximum(x=audio_length, y=np.int32(0)), y=count)
        positions = mb.range_1d(start=np.int32(0), end=mb.squeeze(x=count), step=np.int32(1))
        valid = mb.cast(x=mb.less(x=mb.expand_dims(x=positions, axes=[0]), y=length), dtype="fp32")
        head = mb.slice_by_index(x=audio_signal, begin=[0, 0], end=[1, 1])
        rest = mb.sub(x=mb.slice_by_index(x=audio_signal, begin=[0, 1], end=[1, 0], end_mask=[True, True]),
                      y=mb.mul(x=mb.slice_by_index(x=audio_signal, begin=[0, 0], end=[1, -1], end_mask=[True, False]),
                               y=np.float32(PREEMPHASIS)))
        emphasized = mb.mul(x=mb.concat(values=[head, rest], axis=1), y=valid)
        padded = mb.pad(x=mb.expand_dims(x=emphasized, axes=[1]), pad=np.array([N_FFT // 2, N_FFT // 2], np.int32),
                        mode="constant", constant_val=0.0)
        spectrum = mb.conv(x=padded, weight=fourier_kernels(), strides=[HOP], pad_type="valid")
        bins = N_FFT // 2 + 1
        real = mb.slice_by_index(x=spectrum, begin=[0, 0, 0], end=[1, bins, 0], end_mask=[True, False, True])
        imaginary = mb.slice_by_index(x=spectrum, begin=[0, bins, 0], end=[1, 2 * bins, 0],
                                      end_mask=[True, False, True])
        power = mb.add(x=mb.mul(x=real, y=real), y=mb.mul(x=imaginary, y=imaginary))
        mel = mb.matmul(x=np.expand_dims(slaney_filters(), 0), y=power)
        logmel = mb.log(x=mb.add(x=mel, y=np.float32(LOG_GUARD)))
        # per band over the valid frames
        mel_length = mb.floor_div(x=length, y=np.int32(HOP))
        frame_ids = mb.range_1d(start=np.int32(0), end=mb.squeeze(x=size_of(spectrum, 2)), step=np.int32(1))
        mask = mb.cast(x=mb.less(x=mb.reshape(x=frame_ids, shape=[1, 1, -1]), y=mel_length), dtype="fp32")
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
    T = subsampled(mel_count)  # the window's frames
    bands_out = MELS // 8
    positions = relative_positions(T, D)
    scale = np.float32(1.0 / math.sqrt(dk))

    def w(name):
        return weights("encoder." + name)

    @mb.program(input_specs=[mb.TensorSpec(shape=(1, MELS, get_new_symbol()), dtype=types.fp32),
                             mb.TensorSpec(shape=(1,), dtype=types.int32)],
                opset_version=TARGET)
    def program(mel, mel_length):
        def time_mask(length, x, axis):
            """1 for x's frames along `axis` below `length`, else 0: fp32 [frames]."""
            ids = mb.range_1d(start=np.int32(0), end=mb.squeeze(x=size_of(x, axis)), step=np.int32(1))
            return mb.cast(x=mb.less(x=ids, y=length), dtype="fp32")

        def stage_length(length):
            return mb.add(x=mb.floor_div(x=mb.sub(x=length, y=np.int32(1)), y=np.int32(2)), y=np.int32(1))

        length0 = mb.minimum(x=mb.maximum(x=mel_length, y=np.int32(0)), y=size_of(mel, 2))
        x = mb.expand_dims(x=mb.transpose(x=mel, perm=[0, 2, 1]), axes=[1])  # [1, 1, N, 128]
        lengths = []
        length = length0
        for _ in range(3):
            length = stage_length(length)
            lengths.append(length)

        def masked(x, stage):
            m = mb.reshape(x=time_mask(lengths[stage], x, 2), shape=[1, 1, -1, 1])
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
        x = mb.reshape(x=mb.transpose(x=x, perm=[0, 2, 1, 3]), shape=[1, -1, C * bands_out])
        x = mb.linear(x=x, weight=w("subsampling.linear.weight"), bias=w("subsampling.linear.bias"))

        t = size_of(x, 1)  # the frames of this window, T at most
        valid = time_mask(lengths[2], x, 1)  # [t]
        pair = mb.mul(x=mb.reshape(x=valid, shape=[-1, 1]), y=mb.reshape(x=valid, shape=[1, -1]))
        penalty = mb.expand_dims(x=mb.mul(x=mb.sub(x=pair, y=np.float32(1)), y=np.float32(10000)), axes=[0, 1])
        channel_mask = mb.reshape(x=valid, shape=[1, 1, -1])
        # The relative shift's shapes, [1, H, 2t, t], [1, H, t, 2t - 1] and [1, H, t, t], and where
        # the t frames' 2t - 1 positions lie among the window's 2T - 1: from T - t on.
        rows = mb.mul(x=t, y=np.int32(2))
        folded_shape = joined(1, heads, rows, t)
        unfolded_shape = joined(1, heads, t, plus(rows, -1))
        kept_end = joined(1, heads, t, t)
        window_begin = joined(0, 0, 0, mb.sub(x=np.array([T], np.int32), y=t))
        window_end = joined(1, heads, dk, plus(t, T - 1))

        def norm(x, name):
            return mb.layer_norm(x=x, axes=[-1], gamma=w(name + ".weight"), beta=w(name + ".bias"), epsilon=1e-5)

        def feed_forward(x, name):
            h = mb.silu(x=mb.linear(x=x, weight=w(name + ".linear1.weight")))
            return mb.linear(x=h, weight=w(name + ".linear2.weight"))

        def split_heads(x):
            return mb.transpose(x=mb.reshape(x=x, shape=[1, -1, heads, dk]), perm=[0, 2, 1, 3])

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
            # the positions' keys of the window's T frames, [1, H, dk, 2T - 1], of which t frames
            # read the middle 2t - 1
            rel = positions @ w(p + "self_attn.relative_k_proj.weight").T
            rel = np.ascontiguousarray(rel.reshape(2 * T - 1, heads, dk).transpose(1, 2, 0)[None])
            rel = mb.slice_by_index(x=rel, begin=window_begin, end=window_end)
            content = mb.matmul(x=mb.add(x=q, y=bias_u), y=k, transpose_y=True)
            bd = mb.matmul(x=mb.add(x=q, y=bias_v), y=rel)  # [1, H, t, 2t - 1]
            bd = mb.pad(x=bd, pad=np.array([0, 0, 0, 0, 0, 0, 1, 0], np.int32), mode="constant", constant_val=0.0)
            bd = mb.reshape(x=bd, shape=folded_shape)
            bd = mb.slice_by_index(x=bd, begin=[0, 0, 1, 0], end=[1, heads, 0, 0], end_mask=[True, True, True, True])
            bd = mb.reshape(x=bd, shape=unfolded_shape)
            bd = mb.slice_by_index(x=bd, begin=[0, 0, 0, 0], end=kept_end)
            scores = mb.add(x=mb.mul(x=mb.add(x=content, y=bd), y=scale), y=penalty)
            attended = mb.matmul(x=mb.softmax(x=scores, axis=-1), y=v)
            attended = mb.reshape(x=mb.transpose(x=attended, perm=[0, 2, 1, 3]), shape=[1, -1, D])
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


def save(program, path, precision, open_features=None):
    """`open_features`: {name: shape} for the inputs and outputs open along their last axis, 1 up
    to the shape's last size, which is their described default (the window's)."""
    model = ct.convert(program, convert_to="mlprogram", minimum_deployment_target=TARGET,
                       compute_precision=precision, skip_model_load=True)
    if open_features:
        described = model.get_spec()
        for feature in list(described.description.input) + list(described.description.output):
            if feature.name not in open_features:
                continue
            shape = list(open_features[feature.name])
            array = feature.type.multiArrayType
            del array.shape[:]
            array.shape.extend(shape)
            array.ClearField("shapeRange")
            for size in shape[:-1] + [None]:
                bounds = array.shapeRange.sizeRanges.add()
                bounds.lowerBound, bounds.upperBound = (1, shape[-1]) if size is None else (size, size)
        model = ct.models.MLModel(described, weights_dir=model.weights_dir, skip_model_load=True)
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
        save(preprocessor_program(), out / "Preprocessor.mlpackage", fp32, PREPROCESSOR_LENGTHS)
    if "decoder" in wanted:
        save(decoder_program(weights), out / "Decoder.mlpackage", fp32)
    if "joint" in wanted:
        save(joint_program(weights), out / "JointDecisionv3.mlpackage", fp32)
    if "encoder" in wanted:
        precision = ct.precision.FLOAT16 if args.encoder_precision == "fp16" else fp32
        save(encoder_program(weights), out / "Encoder.mlpackage", precision,
             encoder_lengths(weights.config["encoder_config"]["hidden_size"]))


if __name__ == "__main__":
    sys.exit(main())
