"""Runs Kokoro's public ONNX export on ONNX Runtime's CPU provider, one timed sentence at a time as
the caller asks:

    run_kokoro_onnx.py MODEL TOKENIZER VOICE.bin SENTENCES COUNT THREADS

The first COUNT sentences of the file SENTENCES (one a line; blank lines and lines starting with
# left out) are phonemized by espeak-ng as the Kokoro checks phonemize them
(tools/kokoro-convert/phonemes.py) and written as token ids by the export's tokenizer.json; each
sentence's style is the voice file's row for its phoneme count. Printed first, a line a
sentence: "sentence PHONEMES ID ID ...", PHONEMES the phoneme count that picks the row; then
"ready". A session computes on THREADS intra-operator threads, one inter-operator thread, with
every graph optimization and its threads' spinning off (they sleep between operators, as the
interpreter's pool does).

Then each line read from standard input is a request:
  run K    sentence K (from 0) on the session kept between runs (made untimed before the first
           one, and its first run left untimed): prints "SECONDS SAMPLES"
  first K  sentence K as the first run of a new session: prints "SECONDS SAMPLES LOAD_SECONDS",
           the seconds of that first run and of making the session
The end of standard input ends the program.
"""
import json
import os
import sys
import time

import numpy as np
import onnxruntime as ort

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "kokoro-convert"))
from phonemes import phonemize, read_sentences  # noqa: E402
from run_onnx import session_options  # noqa: E402


def session_of(model, threads):
    return ort.InferenceSession(model, session_options(threads), providers=["CPUExecutionProvider"])


def main():
    if len(sys.argv) != 7 or not sys.argv[5].isdigit() or not sys.argv[6].isdigit() or int(sys.argv[6]) < 1:
        raise SystemExit("usage: run_kokoro_onnx.py MODEL TOKENIZER VOICE.bin SENTENCES COUNT THREADS")
    model, tokenizer, voice, sentences_file = sys.argv[1:5]
    count, threads = int(sys.argv[5]), int(sys.argv[6])
    vocab = json.load(open(tokenizer, encoding="utf-8"))["model"]["vocab"]
    pack = np.fromfile(voice, "<f4").reshape(510, 256)
    feeds = []
    for sentence in read_sentences(sentences_file)[:count]:
        phonemes = phonemize(sentence)
        ids = [0] + [vocab[c] for c in phonemes if c in vocab] + [0]
        style = pack[min(max(len(phonemes) - 1, 0), 509)]
        print("sentence", len(phonemes), *ids, flush=True)
        feeds.append({"input_ids": np.array([ids], np.int64), "style": style[None, :].astype(np.float32),
                      "speed": np.ones(1, np.float32)})
    kept = None
    print("ready", flush=True)
    for line in sys.stdin:
        words = line.split()
        if len(words) != 2 or words[0] not in ("run", "first") or not words[1].isdigit() or int(words[1]) >= len(feeds):
            raise SystemExit(f"unknown request {line.strip()!r}")
        sentence = feeds[int(words[1])]
        if words[0] == "first":
            start = time.perf_counter()
            session = session_of(model, threads)
            loaded = time.perf_counter() - start
            start = time.perf_counter()
            waveform = session.run(None, sentence)[0]
            print(repr(time.perf_counter() - start), waveform.size, repr(loaded), flush=True)
            continue
        if kept is None:
            kept = session_of(model, threads)
            kept.run(None, sentence)
        start = time.perf_counter()
        waveform = kept.run(None, sentence)[0]
        print(repr(time.perf_counter() - start), waveform.size, flush=True)


if __name__ == "__main__":
    main()
