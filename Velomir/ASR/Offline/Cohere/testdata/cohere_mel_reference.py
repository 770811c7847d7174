#!/usr/bin/python3
# The Cohere front end's features in float64, step by step from their definition, for the front
# end's test: reads 32-bit little-endian samples from IN, writes 128 x frames float64 values
# (channel-major) to OUT, with the standard configuration (window 400, power 2, guard 2^-24,
# epsilon 1e-5).
#   usage: cohere_mel_reference.py IN OUT
import sys

import numpy as np

SAMPLE_RATE, WIN, HOP, N_MELS, F_MIN, F_MAX, PREEMPH = 16000, 400, 160, 128, 0.0, 8000.0, 0.97
MAG_POWER, GUARD, EPSILON = 2.0, 2.0 ** -24, 1e-5
N_FFT = 512


def hz_to_mel(hz):
    return 15 + np.log(hz / 1000) / 0.068751775 if hz >= 1000 else hz / 66.666664


def mel_to_hz(mel):
    return 1000 * np.exp((mel - 15) * 0.068751775) if mel >= 15 else mel * 66.666664


def filterbank():
    freqs = SAMPLE_RATE * np.arange(N_FFT // 2 + 1) / N_FFT
    low, high = hz_to_mel(F_MIN), hz_to_mel(F_MAX)
    edges = [mel_to_hz(low + j * (high - low) / (N_MELS + 1)) for j in range(N_MELS + 2)]
    bank = np.zeros((N_MELS, freqs.size))
    for m in range(N_MELS):
        lower, centre, upper = edges[m], edges[m + 1], edges[m + 2]
        for k, f in enumerate(freqs):
            if lower <= f <= upper:
                bank[m, k] = (f - lower) / (centre - lower) if f <= centre else (upper - f) / (upper - centre)
        bank[m] *= 2 / (upper - lower)
    return bank


def features(x):
    x = x.astype(np.float64)
    n = len(x)
    y = x.copy()
    if n >= 2:
        y[1:] = x[1:] - PREEMPH * x[:-1]
    pad = N_FFT // 2
    padded = np.concatenate((np.zeros(pad), y, np.zeros(pad)))
    frames = (n + 2 * pad - N_FFT) // HOP + 1
    window = 0.5 * (1 - np.cos(2 * np.pi * np.arange(WIN) / (WIN - 1)))
    centred = np.zeros(N_FFT)
    centred[(N_FFT - WIN) // 2:(N_FFT - WIN) // 2 + WIN] = window
    bank = filterbank()
    mel = np.zeros((N_MELS, frames))
    for t in range(frames):
        spectrum = np.abs(np.fft.rfft(padded[t * HOP:t * HOP + N_FFT] * centred)) ** MAG_POWER
        mel[:, t] = np.log(GUARD + bank @ spectrum)
    valid = n // HOP
    if valid >= 2:
        head = mel[:, :valid]
        mean = head.mean(axis=1, keepdims=True)
        deviation = np.sqrt(((head - mean) ** 2).sum(axis=1, keepdims=True) / (valid - 1))
        mel[:, :valid] = (head - mean) / (EPSILON + deviation)
    mel[:, valid:] = 0
    return mel


if __name__ == "__main__":
    samples = np.fromfile(sys.argv[1], dtype="<f4")
    features(samples).astype("<f8").tofile(sys.argv[2])
