"""The fixed style the converted set speaks in when no voice file is given (the public ONNX export
comes without Kokoro's voices): the 256 float32 values of fixed_style.npy, which `style_fit.py`
made (gradient descent from first_fit_style.npy, itself fitted from searched_style.npy,
`style_search.py --evaluations 21`'s seeded search from all zeros, so that wav2vec 2.0 hears the
sentences of fitting_sentences.txt at the pace of read speech; the checks score the others,
sentences.txt). `scripts/real-models kokoro style` makes it anew, byte for byte."""

import os

import numpy as np

STYLE_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixed_style.npy")


def style():
    values = np.load(STYLE_FILE).astype(np.float32)
    if values.shape != (256,):
        raise ValueError(f"{STYLE_FILE} holds {values.shape}, not 256 values")
    return values
