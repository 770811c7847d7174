#!/usr/bin/python3
# The Nemotron log-mel features in float64, straight from their definition, for the front end's
# test: reads 32-bit little-endian samples from IN, writes nMels x frames float64 values
# (bin-major) to OUT.
#   usage: mel_reference.py IN OUT N_MELS
import sys

import numpy as np

SAMPLE_RATE, N_FFT, HOP, WIN, PREEMPH, FLOOR = 16000, 512, 160, 400, 0.97, 2.0 ** -24


def hz_to_mel(hz):
    hz = np.asarray(hz, dtype=np.float64)
    return np.where(hz < 1000, hz / (200 / 3), 15 + np.log(np.maximum(hz, 1e-12) / 1000) / (np.log(6.4) / 27))


def mel_to_hz(mel):
    return np.where(mel < 15, mel * (200 / 3), 1000 * np.exp((mel - 15) * (np.log(6.4) / 27)))


def filterbank(n_mels):
    edges = mel_to_hz(np.linspace(hz_to_mel(0.0), hz_to_mel(SAMPLE_RATE / 2), n_mels + 2))
    freqs = SAMPLE_RATE * np.arange(N_FFT // 2 + 1) / N_FFT
    bank = np.zeros((n_mels, freqs.size))
    for m in range(n_mels):
        lower, centre, upper = edges[m], edges[m + 1], edges[m + 2]
        rising = (freqs - lower) / (centre - lower)
        falling = (upper - freqs) / (upper - centre)
        weights = np.where((lower <= freqs) & (freqs < centre), rising,
                           np.where((centre <= freqs) & (freqs <= upper), falling, 0.0))
        bank[m] = weights * 2 / (upper - lower)
    return bank


def features(samples, n_mels):
    x = samples.astype(np.float64)
    y = x - PREEMPH * np.concatenate(([0.0], x[:-1]))
    padded = np.concatenate((np.zeros(N_FFT // 2), y, np.zeros(N_FFT // 2)))
    frames = (len(x) + 2 * (N_FFT // 2) - WIN) // HOP + 1
    window = 0.5 * (1 - np.cos(2 * np.pi * np.arange(WIN) / (WIN - 1)))
    offset = (N_FFT - WIN) // 2
    bank = filterbank(n_mels)
    out = np.zeros((n_mels, frames))
    for f in range(frames):
        piece = padded[offset + HOP * f:offset + HOP * f + WIN]
        buffer = np.zeros(N_FFT)
        buffer[offset:offset + len(piece)] = piece * window[:len(piece)]
        power = np.abs(np.fft.rfft(buffer)) ** 2
        out[:, f] = np.log(bank @ power + FLOOR)
    return out


if __name__ == "__main__":
    samples = np.fromfile(sys.argv[1], dtype="<f4")
    features(samples, int(sys.argv[3])).astype("<f8").tofile(sys.argv[2])
