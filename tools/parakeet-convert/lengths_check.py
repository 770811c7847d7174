#!/usr/bin/env python3
"""The converter's preprocessor and encoder at a clip's own length against the padded window:

  lengths_check.py VELOMIR_DEV

Writes both programs as convert.py does, over drawn weights of the checkpoint's layout at a small
width (two layers of width 32; the real set's 128 mel bands and the window's 188 frames of
positions), compiles them with velomir-dev and runs a 3.3 s clip twice: padded to the 15 s window
with its length given, and alone at its own length. Both runs must give the same mel features
and the same encoder frames over the clip, and the clip alone must be run at its own length
(its features 331 frames, its encoder output 42). Exits 1 on a difference, 77 when coremltools
is not installed.
"""
import os
import subprocess
import sys
import tempfile
from pathlib import Path

import numpy as np

try:
    import coremltools as ct
except ImportError:
    print("skipped: coremltools is not installed (scripts/real-models parakeet makes its environment)")
    sys.exit(77)

sys.path.insert(0, str(Path(__file__).parent))
import convert  # noqa: E402
from compare import predict  # noqa: E402

WIDTH, HEADS, LAYERS, CHANNELS, KERNEL, FEED_FORWARD = 32, 2, 2, 8, 9, 64
CLIP_SAMPLES = 52800  # 3.3 s


class DrawnWeights:
    """The checkpoint's encoder tensors by name, drawn once each, at the small width."""

    def __init__(self, seed=7):
        self.config = {"encoder_config": {"hidden_size": WIDTH, "num_attention_heads": HEADS,
                                          "num_hidden_layers": LAYERS, "subsampling_conv_channels": CHANNELS,
                                          "conv_kernel_size": KERNEL}}
        self.random = np.random.default_rng(seed)
        self.drawn = {}

    def shape_of(self, name):
        D, C, dk = WIDTH, CHANNELS, WIDTH // HEADS
        if name.startswith("encoder.subsampling."):
            part = name[len("encoder.subsampling."):]
            shapes = {"layers.0.weight": (C, 1, 3, 3), "layers.2.weight": (C, 1, 3, 3), "layers.5.weight": (C, 1, 3, 3),
                      "layers.3.weight": (C, C, 1, 1), "layers.6.weight": (C, C, 1, 1),
                      "linear.weight": (D, C * convert.MELS // 8), "linear.bias": (D,)}
            return shapes.get(part, (C,))
        part = name.split(".", 3)[3]
        shapes = {"feed_forward1.linear1.weight": (FEED_FORWARD, D), "feed_forward1.linear2.weight": (D, FEED_FORWARD),
                  "feed_forward2.linear1.weight": (FEED_FORWARD, D), "feed_forward2.linear2.weight": (D, FEED_FORWARD),
                  "self_attn.bias_u": (HEADS, dk), "self_attn.bias_v": (HEADS, dk),
                  "conv.pointwise_conv1.weight": (2 * D, D, 1), "conv.depthwise_conv.weight": (D, 1, KERNEL),
                  "conv.pointwise_conv2.weight": (D, D, 1)}
        if part.startswith("self_attn.") and part.endswith("_proj.weight"):
            return (D, D)
        return shapes.get(part, (D,))

    def __call__(self, name):
        if name not in self.drawn:
            shape = self.shape_of(name)
            if name.endswith("running_var"):
                values = self.random.uniform(0.5, 1.5, shape)
            elif "norm" in name and name.endswith(".weight"):  # the norms' gains
                values = 1 + 0.1 * self.random.standard_normal(shape)
            else:
                fan_in = int(np.prod(shape[1:])) if len(shape) > 1 else 1
                values = self.random.standard_normal(shape) / np.sqrt(max(fan_in, 1))
            self.drawn[name] = values.astype(np.float32)
        return self.drawn[name]


def compiled(tool, package):
    """The compiled bundle, in a folder beside the package."""
    environment = dict(os.environ, TMPDIR=str(package.parent))
    path = subprocess.run([tool, "model", "compile", str(package)], check=True, capture_output=True, text=True,
                          env=environment).stdout.strip().splitlines()[-1]
    return Path(path)


def differs(label, ours, reference, limit):
    scale = max(float(np.sqrt(np.mean(reference ** 2))), 1e-12)
    difference = float(np.abs(ours - reference).max()) / scale
    print(f"{label}: largest difference {difference:.3g} of the padded run's rms (at most {limit})")
    return difference > limit


def main(tool):
    with tempfile.TemporaryDirectory() as folder:
        folder = Path(folder)
        convert.save(convert.preprocessor_program(), folder / "Preprocessor.mlpackage", ct.precision.FLOAT32,
                     convert.PREPROCESSOR_LENGTHS)
        convert.save(convert.encoder_program(DrawnWeights()), folder / "Encoder.mlpackage", ct.precision.FLOAT16,
                     convert.encoder_lengths(WIDTH))
        preprocessor = compiled(tool, folder / "Preprocessor.mlpackage")
        encoder = compiled(tool, folder / "Encoder.mlpackage")

        time = np.arange(CLIP_SAMPLES) / 16000
        clip = (0.3 * np.sin(2 * np.pi * 220 * time * (1 + time)) +
                0.05 * np.random.default_rng(3).standard_normal(CLIP_SAMPLES)).astype(np.float32)
        padded = np.zeros((1, convert.WINDOW_SAMPLES), np.float32)
        padded[0, :CLIP_SAMPLES] = clip
        length = np.array([CLIP_SAMPLES], np.int32)
        window = predict(tool, preprocessor, {"audio_signal": padded, "audio_length": length})
        alone = predict(tool, preprocessor, {"audio_signal": clip[None], "audio_length": length})
        frames = int(window["mel_length"][0])
        failed = int(alone["mel_length"][0]) != frames
        failed |= alone["mel"].shape[2] != convert.mel_frames(CLIP_SAMPLES)
        failed |= differs("mel", alone["mel"][0][:, :frames], window["mel"][0][:, :frames], 1e-4)

        mel_length = np.array([frames], np.int32)
        encoded_window = predict(tool, encoder, {"mel": window["mel"].astype(np.float32), "mel_length": mel_length})
        encoded_alone = predict(tool, encoder, {"mel": alone["mel"].astype(np.float32), "mel_length": mel_length})
        count = int(encoded_window["encoder_length"][0])
        print(f"mel frames {alone['mel'].shape[2]} alone, {window['mel'].shape[2]} padded; encoder frames "
              f"{encoded_alone['encoder'].shape[2]} alone, {encoded_window['encoder'].shape[2]} padded, {count} valid")
        failed |= int(encoded_alone["encoder_length"][0]) != count
        failed |= encoded_alone["encoder"].shape[2] != convert.subsampled(convert.mel_frames(CLIP_SAMPLES))
        failed |= differs("encoder", encoded_alone["encoder"][0][:, :count], encoded_window["encoder"][0][:, :count], 2e-2)
    print("FAILED" if failed else "the clip alone runs at its own length and gives the padded window's values")
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    sys.exit(main(sys.argv[1]))
