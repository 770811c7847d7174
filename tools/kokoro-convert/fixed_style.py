"""The fixed style the converted set speaks with when no voice file is given (no voice of Kokoro's
is published with the public ONNX export): 256 values drawn from numpy's PCG64 generator seeded
with 172, normal with mean 0 and standard deviation SCALE, as float32."""

import numpy as np

SEED, SCALE = 172, 0.1


def style(seed=SEED, scale=SCALE):
    return (np.random.Generator(np.random.PCG64(seed)).standard_normal(256) * scale).astype(np.float32)
