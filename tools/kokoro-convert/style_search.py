#!/usr/bin/env python3
"""Makes the fixed style the converted Kokoro set speaks in when no voice file is given: a
256-value style found by a (1+1) evolution strategy, from all zeros, that lowers Whisper's loss
on the transcripts of two tuning sentences (not among sentences.txt) spoken by ONNX Runtime on the
public export. Seeded and counted, so a run repeats:

  style_search.py --onnx model.onnx --tokenizer tokenizer.json --evaluations 21 --out searched_style.npy

Each evaluation draws one candidate: the best style so far plus normal noise of step sigma (0.15,
times 0.85 after every 40 evaluations), kept when the loss falls."""

import argparse
import json
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from phonemes import phonemize  # noqa: E402
from transcribe_check import resampled  # noqa: E402

TUNING = ["A quiet morning walk helps me think.", "She keeps seven old books on the shelf."]
SEED, SIGMA, DECAY, DECAY_EVERY = 172, 0.15, 0.85, 40


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--onnx", required=True)
    parser.add_argument("--tokenizer", required=True)
    parser.add_argument("--evaluations", type=int, default=21)
    parser.add_argument("--whisper", default="openai/whisper-base")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    import onnxruntime
    import torch
    from transformers import WhisperForConditionalGeneration, WhisperProcessor
    processor = WhisperProcessor.from_pretrained(args.whisper)
    whisper = WhisperForConditionalGeneration.from_pretrained(args.whisper).eval()
    vocab = json.load(open(args.tokenizer, encoding="utf-8"))["model"]["vocab"]
    session = onnxruntime.InferenceSession(args.onnx, providers=["CPUExecutionProvider"])
    cases = []
    for text in TUNING:
        ids = [0] + [vocab[c] for c in phonemize(text) if c in vocab] + [0]
        labels = processor.tokenizer("<|startoftranscript|><|en|><|transcribe|><|notimestamps|> " + text + "<|endoftext|>",
                                     add_special_tokens=False).input_ids
        cases.append((np.array([ids], np.int64), torch.tensor([labels])))

    def loss(style):
        total = 0.0
        for ids, labels in cases:
            audio = session.run(None, {"input_ids": ids, "style": style[None].astype(np.float32),
                                       "speed": np.ones(1, np.float32)})[0][0]
            features = processor(resampled(audio, 24000), sampling_rate=16000, return_tensors="pt").input_features
            with torch.no_grad():
                logits = whisper(input_features=features, decoder_input_ids=labels[:, :-1]).logits
            # the loss of the transcript's words and its end, after the four prompt tokens
            log_probabilities = torch.log_softmax(logits, -1)[0, 3:, :]
            total -= log_probabilities.gather(1, labels[0, 4:, None]).mean().item()
        return total / len(cases)

    rng = np.random.default_rng(SEED)
    best = np.zeros(256)
    best_loss, sigma = loss(best), SIGMA
    for k in range(1, args.evaluations + 1):
        candidate = best + rng.standard_normal(256) * sigma
        candidate_loss = loss(candidate)
        if candidate_loss < best_loss:
            best, best_loss = candidate, candidate_loss
            print(f"{k} loss {best_loss:.3f}", file=sys.stderr, flush=True)
        if k % DECAY_EVERY == 0:
            sigma *= DECAY
    np.save(args.out, best.astype(np.float32))
    print(f"{args.evaluations} evaluations, loss {best_loss:.3f} -> {args.out}", file=sys.stderr)


if __name__ == "__main__":
    main()
