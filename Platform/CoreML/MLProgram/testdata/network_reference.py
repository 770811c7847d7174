#!/usr/bin/python3
"""Float64 references of the networks tools/mlbundle/NetworkBundles.hpp writes, each written from
the network's formulas (not from the program the writer makes).

    network_reference.py REQUEST RESULT

REQUEST is a JSON file {"kind", "settings", "weights", "inputs"}, each array {"shape", "values"};
RESULT is written as {"outputs": {name: {"shape", "values"}}}.
"""
import json
import sys

import numpy as np


# ---- layers, on one example (no batch axis)

def linear(x, w, b=None):
    y = x @ w.T
    return y if b is None else y + b


def sigmoid(x):
    return 1 / (1 + np.exp(-x))


def silu(x):
    return x * sigmoid(x)


def leaky_relu(x, slope):
    return np.where(x >= 0, x, slope * x)


def relu(x):
    return np.maximum(x, 0)


def softmax(x, axis=-1):
    e = np.exp(x - x.max(axis=axis, keepdims=True))
    return e / e.sum(axis=axis, keepdims=True)


def log_softmax(x, axis=-1):
    shifted = x - x.max(axis=axis, keepdims=True)
    return shifted - np.log(np.exp(shifted).sum(axis=axis, keepdims=True))


def layer_norm(x, gamma, beta, eps):
    mean = x.mean(axis=-1, keepdims=True)
    var = ((x - mean) ** 2).mean(axis=-1, keepdims=True)
    return (x - mean) / np.sqrt(var + eps) * gamma + beta


def per_channel(v, x):
    """v [C] shaped to broadcast over x [C, ...]."""
    return v.reshape((-1,) + (1,) * (x.ndim - 1))


def instance_norm(x, eps, gamma=None, beta=None):
    """x [C, ...]: each channel over all its other axes."""
    axes = tuple(range(1, x.ndim))
    mean = x.mean(axis=axes, keepdims=True)
    var = ((x - mean) ** 2).mean(axis=axes, keepdims=True)
    y = (x - mean) / np.sqrt(var + eps)
    if gamma is not None:
        y = y * per_channel(gamma, x) + per_channel(beta, x)
    return y


def batch_norm(x, w, name, eps):
    scale = w[name + "_gamma"] / np.sqrt(w[name + "_variance"] + eps)
    return (x - per_channel(w[name + "_mean"], x)) * per_channel(scale, x) + per_channel(w[name + "_beta"], x)


def conv1d(x, w, b=None, stride=1, pad=(0, 0), groups=1):
    """x [C, L], w [O, C / groups, K]: y[o, t] = Σ_c,k w[o, c, k] x[c, t·stride + k] (padded)."""
    x = np.pad(x, ((0, 0), pad))
    out_channels, per_group, taps = w.shape
    length = (x.shape[1] - taps) // stride + 1
    y = np.zeros((out_channels, length))
    outs_per_group = out_channels // groups
    for o in range(out_channels):
        first = (o // outs_per_group) * per_group
        for t in range(length):
            y[o, t] = np.sum(w[o] * x[first:first + per_group, t * stride:t * stride + taps])
    return y if b is None else y + b[:, None]


def conv2d(x, w, stride=1, pad=0):
    """x [C, H, W], w [O, C, KH, KW], the same stride and zero padding on both axes."""
    x = np.pad(x, ((0, 0), (pad, pad), (pad, pad)))
    out_channels, _, kh, kw = w.shape
    height = (x.shape[1] - kh) // stride + 1
    width = (x.shape[2] - kw) // stride + 1
    y = np.zeros((out_channels, height, width))
    for i in range(height):
        for j in range(width):
            patch = x[:, i * stride:i * stride + kh, j * stride:j * stride + kw]
            y[:, i, j] = np.tensordot(w, patch, axes=([1, 2, 3], [0, 1, 2]))
    return y


def max_pool(x, size):
    """Windows of `size` every `size` along the last len(size) axes, the rest dropped."""
    for axis_from_end, k in enumerate(reversed(size)):
        axis = x.ndim - 1 - axis_from_end
        count = (x.shape[axis] - k) // k + 1
        x = np.take(x, range(count * k), axis=axis)
        shape = x.shape[:axis] + (count, k) + x.shape[axis + 1:]
        x = x.reshape(shape).max(axis=axis + 1)
    return x


def lstm(x, w_ih, w_hh, b, h, c, reverse=False):
    """x [T, I]; gates stacked i, f, o, g. Returns the outputs at their input's time and the
    final states."""
    hidden = w_hh.shape[1]
    outputs = np.zeros((x.shape[0], hidden))
    steps = range(x.shape[0] - 1, -1, -1) if reverse else range(x.shape[0])
    for t in steps:
        z = w_ih @ x[t] + w_hh @ h + b
        i, f, o, g = (z[k * hidden:(k + 1) * hidden] for k in range(4))
        c = sigmoid(f) * c + sigmoid(i) * np.tanh(g)
        h = sigmoid(o) * np.tanh(c)
        outputs[t] = h
    return outputs, h, c


def bidirectional_lstm(x, w, name):
    hidden = w[name + "_weight_hh"].shape[1]
    zero = np.zeros(hidden)
    forward, _, _ = lstm(x, w[name + "_weight_ih"], w[name + "_weight_hh"], w[name + "_bias"], zero, zero)
    backward, _, _ = lstm(x, w[name + "_weight_ih_back"], w[name + "_weight_hh_back"], w[name + "_bias_back"], zero,
                          zero, reverse=True)
    return np.concatenate([forward, backward], axis=1)


# ---- the networks

def conformer_block(s, w, inputs):
    T, D, H = int(s["frames"]), int(s["model"]), int(s["heads"])
    dk, eps = D // H, s["epsilon"]
    x = inputs["features"][0]

    def norm(v, name):
        return layer_norm(v, w[name + "_gamma"], w[name + "_beta"], eps)

    def feed_forward(v, name):
        h = silu(linear(norm(v, name + "_norm"), w[name + "_up_weight"], w[name + "_up_bias"]))
        return linear(h, w[name + "_down_weight"], w[name + "_down_bias"])

    x = x + 0.5 * feed_forward(x, "ff1")

    h = norm(x, "attn_norm")
    q, k, v = (linear(h, w[f"attn_{n}_weight"], w[f"attn_{n}_bias"]).reshape(T, H, dk) for n in "qkv")
    relative = T - 1 - np.arange(2 * T - 1)
    omega = np.exp(-2 * np.arange(D // 2) * np.log(s["base"]) / D)
    encodings = np.zeros((2 * T - 1, D))
    encodings[:, 0::2] = np.sin(relative[:, None] * omega)
    encodings[:, 1::2] = np.cos(relative[:, None] * omega)
    p = linear(encodings, w["attn_pos_weight"]).reshape(2 * T - 1, H, dk)
    u, vb = w["attn_pos_bias_u"], w["attn_pos_bias_v"]
    scores = np.zeros((H, T, T))
    for head in range(H):
        for t in range(T):
            for r in range(T):
                j = T - 1 - (t - r)  # the encoding of position t - r
                content = (q[t, head] + u[head]) @ k[r, head]
                position = (q[t, head] + vb[head]) @ p[j, head]
                inside = (t - r) <= s["left"] and (r - t) <= s["right"]
                scores[head, t, r] = (content + position) / np.sqrt(dk) + (0 if inside else -s["mask_penalty"])
    weights = softmax(scores)
    context = np.einsum("htr,rhd->thd", weights, v).reshape(T, D)
    x = x + linear(context, w["attn_out_weight"], w["attn_out_bias"])

    h = norm(x, "conv_norm").T
    h = conv1d(h, w["conv_pw1_weight"], w["conv_pw1_bias"])
    h = h[:D] * sigmoid(h[D:])
    side = (int(s["kernel"]) - 1) // 2
    h = conv1d(h, w["conv_dw_weight"], w["conv_dw_bias"], pad=(side, side), groups=D)
    h = silu(batch_norm(h, w, "conv_bn", eps))
    h = conv1d(h, w["conv_pw2_weight"], w["conv_pw2_bias"])
    x = x + h.T

    x = x + 0.5 * feed_forward(x, "ff2")
    return {"encoded": norm(x, "final_norm")[None]}


def convolution_subsampling(w, mel):
    """mel [M, N] -> [⌈N / 8⌉, D]: the features as an image (time, bands) halved three times."""
    def conv(x, name, stride, pad, depthwise=False):
        weight, bias = w[name + "_weight"], w[name + "_bias"]
        if depthwise:
            y = np.stack([conv2d(x[c:c + 1], weight[c:c + 1], stride, pad)[0] for c in range(x.shape[0])])
        else:
            y = conv2d(x, weight, stride, pad)
        return y + bias[:, None, None]

    x = relu(conv(mel.T[None], "subsampling_conv1", 2, 1))
    for stage in ("2", "3"):
        x = relu(conv(conv(x, "subsampling_dw" + stage, 2, 1, depthwise=True), "subsampling_pw" + stage, 1, 0))
    channels, frames, bands = x.shape
    rows = x.transpose(1, 0, 2).reshape(frames, channels * bands)
    return linear(rows, w["subsampling_out_weight"], w["subsampling_out_bias"])


def conformer_encoder(s, w, inputs):
    x = inputs["features"]
    if "mel_frames" in s:
        x = convolution_subsampling(w, x[0])[None]
    for layer in range(int(s["layers"])):
        prefix = f"layer{layer}_"
        own = {name[len(prefix):]: value for name, value in w.items() if name.startswith(prefix)}
        x = conformer_block(s, own, {"features": x})["encoded"]
    return {"encoded": x}


def band_pass_filters(s):
    taps, rate, filters = int(s["taps"]), s["rate"], int(s["filters"])

    def mel(hz):
        return 2595 * np.log10(1 + hz / 700)

    edges = 700 * (10 ** (np.linspace(mel(s["low_hz"]), mel(s["high_hz"]), filters + 1) / 2595) - 1)
    n = np.arange(taps)
    t = (n - (taps - 1) / 2) / rate
    hamming = 0.54 - 0.46 * np.cos(2 * np.pi * n / (taps - 1))
    bank = np.zeros((filters, 1, taps))
    for i in range(filters):
        low, high = edges[i], edges[i + 1]
        with np.errstate(divide="ignore", invalid="ignore"):
            band = (np.sin(2 * np.pi * high * t) - np.sin(2 * np.pi * low * t)) / (np.pi * t) / (2 * (high - low))
        band[t == 0] = 1
        bank[i, 0] = hamming * band
    return bank


def segmentation(s, w, inputs):
    eps, slope, pool = s["epsilon"], s["slope"], int(s["pool"])

    def stage(v, name):
        v = max_pool(v, [pool])
        return leaky_relu(instance_norm(v, eps, w[name + "_norm_gamma"], w[name + "_norm_beta"]), slope)

    x = instance_norm(inputs["audio"][0], eps, w["wav_norm_gamma"], w["wav_norm_beta"])
    x = stage(np.abs(conv1d(x, band_pass_filters(s), stride=int(s["stride"]))), "stage1")
    x = stage(conv1d(x, w["conv2_weight"], w["conv2_bias"]), "stage2")
    x = stage(conv1d(x, w["conv3_weight"], w["conv3_bias"]), "stage3")
    x = x.T  # [T, F2]
    for layer in range(1, int(s["layers"]) + 1):
        x = bidirectional_lstm(x, w, f"lstm{layer}")
    x = leaky_relu(linear(x, w["linear1_weight"], w["linear1_bias"]), slope)
    x = leaky_relu(linear(x, w["linear2_weight"], w["linear2_bias"]), slope)
    return {"segments": log_softmax(linear(x, w["classifier_weight"], w["classifier_bias"]))[None]}


def speaker_embedding(s, w, inputs):
    eps = s["epsilon"]

    def conv_norm(v, conv, norm, stride=1):
        kernel = w[conv + "_weight"].shape[-1]
        return batch_norm(conv2d(v, w[conv + "_weight"], stride, kernel // 2), w, norm, eps)

    def block(v, name, stride):
        h = relu(conv_norm(v, name + "_conv1", name + "_bn1", stride))
        h = conv_norm(h, name + "_conv2", name + "_bn2")
        shortcut = conv_norm(v, name + "_shortcut", name + "_shortcut_bn", stride) if name + "_shortcut_weight" in w else v
        return relu(h + shortcut)

    bands = instance_norm(inputs["features"][0].T, eps)  # [B, T], each band over time
    x = relu(conv_norm(bands[None], "stem_conv", "stem_bn"))
    x = max_pool(x, [2, 2])
    x = block(x, "block1", 1)
    x = block(x, "block2", 2)
    rows = x.reshape(-1, x.shape[-1])
    mean = rows.mean(axis=1)
    std = np.sqrt(((rows - mean[:, None]) ** 2).sum(axis=1) / (rows.shape[1] - 1) + s["std_epsilon"])
    embedding = linear(np.concatenate([mean, std]), w["projection_weight"], w["projection_bias"])
    return {"embedding": (embedding / np.linalg.norm(embedding))[None]}


def voice_detector(s, w, inputs):
    window, hop, bins = int(s["window"]), int(s["hop"]), int(s["bins"])
    audio = inputs["audio_input"][0]
    n = np.arange(window)
    hann = 0.5 - 0.5 * np.cos(2 * np.pi * n / window)
    frames = np.array([audio[f * hop:f * hop + window] * hann for f in range((len(audio) - window) // hop + 1)])
    spectrum = frames @ np.exp(-2j * np.pi * np.outer(n, np.arange(bins)) / window)  # [frames, K]
    x = np.abs(spectrum).T  # [K, frames]
    x = relu(conv1d(x, w["encoder1_weight"], w["encoder1_bias"], pad=(1, 1)))
    x = relu(conv1d(x, w["encoder2_weight"], w["encoder2_bias"], stride=2, pad=(1, 1)))
    outputs, h, c = lstm(x.T, w["lstm_weight_ih"], w["lstm_weight_hh"], w["lstm_bias"], inputs["hidden_state"][0],
                         inputs["cell_state"][0])
    probabilities = sigmoid(linear(relu(outputs), w["decoder_weight"], w["decoder_bias"]))
    return {"vad_output": probabilities.mean(axis=0)[None], "new_hidden_state": h[None], "new_cell_state": c[None]}


NETWORKS = {
    "conformer_block": conformer_block,
    "conformer_encoder": conformer_encoder,
    "segmentation": segmentation,
    "speaker_embedding": speaker_embedding,
    "voice_detector": voice_detector,
}


def arrays(entries):
    return {name: np.array(entry["values"], dtype=np.float64).reshape(entry["shape"]) for name, entry in entries.items()}


def main():
    with open(sys.argv[1]) as file:
        request = json.load(file)
    outputs = NETWORKS[request["kind"]](request["settings"], arrays(request["weights"]), arrays(request["inputs"]))
    result = {name: {"shape": list(value.shape), "values": value.ravel().tolist()} for name, value in outputs.items()}
    with open(sys.argv[2], "w") as file:
        json.dump({"outputs": result}, file)


if __name__ == "__main__":
    main()
