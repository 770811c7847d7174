#!/usr/bin/env python3
"""Stage by stage, the set the speech package made of the checkpoint against the checkpoint's own
code (transformers' ParakeetForTDT) on one recording:

  compare.py VELOMIR_DEV SET_FOLDER FEATURES.npz WAV

FEATURES.npz is speech.py's "features" of the same WAV (transformers' mel features and encoder
output). The set's Preprocessor runs on the recording padded to the 15 s window; its Encoder runs
twice: on the Preprocessor's own features, and on the reference features padded the same way,
so the encoder's agreement is measured apart from the mel front's. Prints the largest absolute
difference, the difference's rms relative to the reference's rms, and the correlation, over the
valid frames.
"""
import json
import subprocess
import sys
import tempfile
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).parent))
from speech import read_wav  # noqa: E402

WINDOW = 240000


def predict(tool, bundle, inputs):
    with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as f:
        json.dump({name: {"shape": list(array.shape), "values": array.ravel().tolist()}
                   for name, array in inputs.items()}, f)
        path = f.name
    try:
        text = subprocess.run([tool, "model", "predict", str(bundle), "--inputs", path], check=True,
                              capture_output=True, text=True).stdout
    finally:
        Path(path).unlink()
    outputs = {}
    for line in text.splitlines():
        if not line.startswith("output "):
            continue
        _, name, rest = line.split(" ", 2)
        shape_text, values_text = rest.split("]", 1)
        shape = [int(v) for v in shape_text.strip("[ ").split(",") if v.strip()]
        values = np.array([float(v) for v in values_text.split()], dtype=np.float64)
        outputs[name] = values.reshape(shape)
    return outputs


def agreement(label, ours, reference):
    difference = ours - reference
    rms = np.sqrt(np.mean(reference ** 2))
    correlation = np.corrcoef(ours.ravel(), reference.ravel())[0, 1]
    print(f"{label}: max |diff| {np.abs(difference).max():.3g}, rms diff / rms {np.sqrt(np.mean(difference ** 2)) / rms:.3g},"
          f" correlation {correlation:.7f} ({reference.shape[-1]} frames)")


def main(tool, folder, features, wav):
    folder = Path(folder)
    reference = np.load(features)
    samples = read_wav(wav)[:WINDOW]
    signal = np.zeros((1, WINDOW), np.float32)
    signal[0, : len(samples)] = samples
    front = predict(tool, folder / "Preprocessor.mlmodelc",
                    {"audio_signal": signal, "audio_length": np.array([len(samples)], np.int32)})
    frames = int(front["mel_length"][0])
    print(f"mel_length {frames} (reference {int(reference['mel_length'])})")
    agreement("mel", front["mel"][0][:, :frames], reference["mel"][:, :frames])

    mel_length = np.array([frames], np.int32)
    encoded = predict(tool, folder / "Encoder.mlmodelc", {"mel": front["mel"].astype(np.float32), "mel_length": mel_length})
    count = int(encoded["encoder_length"][0])
    print(f"encoder_length {count} (reference {reference['encoder'].shape[1]})")
    agreement("encoder on its own mel", encoded["encoder"][0][:, :count], reference["encoder"][:, :count])

    padded = np.zeros_like(front["mel"], dtype=np.float32)
    padded[0, :, : reference["mel"].shape[1]] = reference["mel"]
    padded[0, :, frames:] = 0
    encoded = predict(tool, folder / "Encoder.mlmodelc", {"mel": padded, "mel_length": mel_length})
    agreement("encoder on the reference mel", encoded["encoder"][0][:, :count], reference["encoder"][:, :count])


if __name__ == "__main__":
    if len(sys.argv) != 5:
        raise SystemExit(__doc__)
    main(*sys.argv[1:])
