#!/usr/bin/env python3
"""Fits the fixed style the converted Kokoro set speaks in when no voice file is given (the public
ONNX export comes without Kokoro's voices): the 256 style values, by gradient descent, so that a
speech recognizer hears the sentences of fitting_sentences.txt in what the public export says of
them, starting from the style the first fit wrote (first_fit_style.npy: 120 steps of this fit
without the pace term, on the first twelve sentences as the phonemizer wrote them before it kept
the clause marks, from the style style_search.py found, searched_style.npy; from all zeros the
recognizer hears nothing, so a gradient has nothing to follow). The graph runs in torch
(torchgraph.py), the recognizer is wav2vec 2.0 (facebook/
wav2vec2-base-960h, a CTC model: it hears sounds, with no language model to guess words from),
and the loss is its CTC loss on each sentence's words. Every value stays within +-LIMIT (the style
is LIMIT * tanh(u)), the range the speaking voices' values keep to. The frame counts are rounded
in the graph, so the recognizer's loss says nothing of them; a second term keeps each sentence's
length near that of read speech (the squared log of its ratio to WORDS_PER_SECOND).

  style_fit.py --onnx model.onnx --tokenizer tokenizer.json --out fixed_style.npy [--steps 60]
      [--start first_fit_style.npy]

The sentences the checks score (sentences.txt) are never fitted to. Seeded, on a fixed number of
threads and deterministic torch kernels, so a run writes the same bytes each time. The harmonic
source passes on no gradient: its phases run to thousands of radians, so their gradient says
nothing of how the speech sounds."""

import argparse
import json
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from phonemes import phonemize, read_sentences  # noqa: E402
from transcribe_check import normalized_words  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SEED, LIMIT, LEARNING_RATE, THREADS = 172, 1.5, 0.005, 6
HARMONIC_SOURCE = "/decoder/decoder/generator/STFT_output_0"
DURATION = "/encoder/Div_output_0"  # each token's frame count before rounding
# Read English runs at about 2.7 words a second (160 a minute); a frame is 600 samples at 24 kHz.
WORDS_PER_SECOND, FRAME_SECONDS, PACE_WEIGHT = 2.7, 600 / 24000, 0.2


def resampler(torch):
    """24 kHz to 16 kHz: up by 2, a windowed-sinc low-pass at 7.6 kHz, down by 3."""
    taps = np.arange(-48, 49)
    cutoff = 7600 / 48000
    kernel = 2 * cutoff * np.sinc(2 * cutoff * taps) * np.hamming(taps.size) * 2
    weight = torch.tensor(kernel[::-1].copy(), dtype=torch.float32).reshape(1, 1, -1)

    def resample(audio):
        up = torch.zeros(audio.shape[-1] * 2, dtype=audio.dtype)
        up = up.index_put((torch.arange(0, up.shape[0], 2),), audio.reshape(-1))
        filtered = torch.nn.functional.conv1d(up.reshape(1, 1, -1), weight, padding=taps.size // 2)
        return filtered.reshape(-1)[::3]
    return resample


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--onnx", required=True)
    parser.add_argument("--tokenizer", required=True)
    parser.add_argument("--sentences", default=os.path.join(HERE, "fitting_sentences.txt"))
    parser.add_argument("--recognizer", default="facebook/wav2vec2-base-960h")
    parser.add_argument("--start", default=os.path.join(HERE, "first_fit_style.npy"))
    parser.add_argument("--steps", type=int, default=60, help="one fitting sentence a step")
    parser.add_argument("--out", required=True)
    parser.add_argument("--checkpoints", help="a folder for the style after every tenth step")
    args = parser.parse_args()

    import torch
    from transformers import Wav2Vec2ForCTC, Wav2Vec2Processor

    import torchgraph
    torch.manual_seed(SEED)
    torch.set_num_threads(THREADS)
    torch.use_deterministic_algorithms(True)
    processor = Wav2Vec2Processor.from_pretrained(args.recognizer)
    recognizer = Wav2Vec2ForCTC.from_pretrained(args.recognizer).eval().requires_grad_(False)
    graph = torchgraph.TorchGraph(args.onnx)
    vocab = json.load(open(args.tokenizer, encoding="utf-8"))["model"]["vocab"]
    letters = processor.tokenizer.get_vocab()
    cases = []
    for text in read_sentences(args.sentences):
        ids = [0] + [vocab[c] for c in phonemize(text) if c in vocab] + [0]
        target = [letters[c] for c in "|".join(normalized_words(text)).upper()]
        cases.append((text, torch.tensor([ids], dtype=torch.int64), torch.tensor(target, dtype=torch.int64)))
    resample = resampler(torch)

    def sentence_loss(style, ids, target):
        (audio,), kept = graph.run({"input_ids": ids, "style": style[None], "speed": torch.ones(1)},
                                   keep={DURATION}, detach={HARMONIC_SOURCE})
        heard = resample(audio.reshape(-1))
        heard = (heard - heard.mean()) / torch.sqrt(heard.var() + 1e-7)  # the recognizer's input scaling
        log_probabilities = torch.log_softmax(recognizer(heard[None]).logits[0], -1)
        ctc = torch.nn.functional.ctc_loss(log_probabilities[:, None, :], target[None],
                                           torch.tensor([log_probabilities.shape[0]]), torch.tensor([target.numel()]),
                                           blank=processor.tokenizer.pad_token_id, reduction="mean")
        words = int((target == letters["|"]).sum()) + 1
        seconds = kept[DURATION].sum() * FRAME_SECONDS
        pace = torch.log(seconds * WORDS_PER_SECOND / words) ** 2
        return ctc + PACE_WEIGHT * pace, ctc, words / seconds

    start = np.load(args.start).astype(np.float32)
    if start.shape != (256,) or np.abs(start).max() >= LIMIT:
        raise SystemExit(f"{args.start}: not 256 values within +-{LIMIT}")
    u = torch.tensor(np.arctanh(start / LIMIT), requires_grad=True)
    optimizer = torch.optim.Adam([u], lr=LEARNING_RATE)
    order = np.random.default_rng(SEED)
    schedule = []
    while len(schedule) < args.steps:
        schedule += list(order.permutation(len(cases)))
    for step, case in enumerate(schedule[:args.steps], 1):
        text, ids, target = cases[case]
        optimizer.zero_grad()
        loss, ctc, rate = sentence_loss(LIMIT * torch.tanh(u), ids, target)
        loss.backward()
        optimizer.step()
        print(f"{step} loss {loss.item():.3f} ctc {ctc.item():.3f} words/s {rate.item():.2f} | {text}", file=sys.stderr,
              flush=True)
        if args.checkpoints and step % 10 == 0:
            os.makedirs(args.checkpoints, exist_ok=True)
            np.save(os.path.join(args.checkpoints, f"step-{step:03d}.npy"), (LIMIT * torch.tanh(u)).detach().numpy())
    style = (LIMIT * torch.tanh(u)).detach().numpy().astype(np.float32)
    np.save(args.out, style)
    print(f"{args.steps} steps -> {args.out}: values {style.min():.3f} to {style.max():.3f}, rms "
          f"{np.sqrt((style ** 2).mean()):.3f}", file=sys.stderr)


if __name__ == "__main__":
    main()
