#!/usr/bin/env python3
"""Has `say kokoro --model-set onnx` speak the sentences of a file as plain text (the speech
package's own English front end: the written-to-spoken grammars, espeak-ng and the shipped
lexicon) on the set the package made from the public export, transcribes each WAV with one or
more Whisper models (transformers, from the model hub) and prints each model's word error rate
over all of them, scored two ways: with Whisper's English normalizer (the tokenizer's, as
transformers ships it: case, punctuation, numbers as digits, spellings) and with this file's
(lower case, no punctuation, numbers as words); both first write clock times one way ("9.30 am",
"9:30 a.m.") and join a run of single letters into one word, as transcripts write an initialism
either way ("BBC", "B.B.C.").

With --onnx, ONNX Runtime also speaks each sentence from the same phonemes (the package's front
end, `say kokoro --phonemize`) on the public export itself, its speech transcribed and scored the
same way, so the front end is measured apart from the synthesizer.

The graph draws no random numbers, but its harmonic source is chaotic in single precision
(reference_check.py): the package's waveform and ONNX Runtime's of the same phonemes correlate at
0.9-0.96, as ONNX Runtime's own does on another thread count or without its graph optimizations
(0.96-0.97), and Whisper may hear a word of one and not of the other. With
--draws N each sentence is spoken N times on both sides, draw 0 in the voice as it is and draw k in
the voice with each value of its pack moved by about 1e-4 of itself (a normal draw seeded k, the
same pack on both sides; inaudible in the voice, it moves ONNX Runtime's own waveform about as far
as the two synthesizers stand apart, a correlation of 0.8-0.9); the word error rates are then
given per draw and as their mean and spread, and the checks hold the means.

A line of the sentence file is the text as written, or the text, a tab and the words as a
transcript of a reader would write them (the reference scored against; "Elm St." is read Elm
Street).

  transcribe_check.py --models DIR --driver velomir-dev [--sentences FILE] [--whisper openai/whisper-small ...]
                      [--onnx model.onnx --tokenizer tokenizer.json [--at-most-onnx]] [--draws N] [--max-wer 0.05]

Exits 1 when a word error rate by Whisper's normalizer (the mean over the draws) is above
--max-wer, or, with --at-most-onnx, above ONNX Runtime's."""

import argparse
import os
import statistics
import re
import subprocess
import sys
import tempfile
import wave

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from phonemes import read_sentences  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ONES = "zero one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen " \
       "seventeen eighteen nineteen".split()
TENS = "_ _ twenty thirty forty fifty sixty seventy eighty ninety".split()


def number_words(n):
    if n < 20:
        return ONES[n]
    if n < 100:
        return TENS[n // 10] + ("" if n % 10 == 0 else " " + ONES[n % 10])
    if n < 1000:
        return ONES[n // 100] + " hundred" + ("" if n % 100 == 0 else " " + number_words(n % 100))
    if n < 1_000_000:
        return number_words(n // 1000) + " thousand" + ("" if n % 1000 == 0 else " " + number_words(n % 1000))
    return str(n)


ORDINALS = {"one": "first", "two": "second", "three": "third", "five": "fifth", "eight": "eighth", "nine": "ninth",
            "twelve": "twelfth"}
# Titles as a recognizer writes them, in the words a reader says.
TITLES = {"dr": "doctor", "mr": "mister", "mrs": "missus", "ms": "miz"}
# Whisper's own decoding, as its reference package transcribes: greedy first, then sampled at rising
# temperatures when a transcript repeats itself (its tokens compress too well; 1.35 on tokens is the
# reference's 2.4 on text) or is unlikely. Seeded per sentence, so a run prints the same each time.
DECODING = {"temperature": (0.0, 0.2, 0.4, 0.6, 0.8, 1.0), "compression_ratio_threshold": 1.35,
            "logprob_threshold": -1.0}


def ordinal_words(n):
    words = number_words(n).split()
    last = words[-1]
    words[-1] = ORDINALS.get(last) or (last[:-1] + "ieth" if last.endswith("y") else last + "th")
    return " ".join(words)


def normalized_words(text):
    text = text.lower().replace("-", " ").replace(",", "")
    text = re.sub(r"(\d+)(st|nd|rd|th)\b", lambda m: " " + ordinal_words(int(m.group(1))) + " ", text)
    text = re.sub(r"\d+", lambda m: " " + number_words(int(m.group())) + " ", text)
    text = re.sub(r"[^a-z' ]", " ", text).replace("'", "")
    return [TITLES.get(word, word) for word in text.split()]


def canonical_times(text):
    """Clock times as one spelling, whichever a transcript writes: "9.30 am", "9:30AM" and "9:30
    a.m." as "9:30 am"."""
    text = re.sub(r"\b(\d{1,2})[:.](\d{2})(?!\d)", r"\1:\2", text)
    text = re.sub(r"(?<![A-Za-z])([AaPp])\.?\s?[Mm]\b\.?", lambda m: " " + m.group(1).lower() + "m ", text)
    return text


def letters_joined(words):
    """A run of two or more one-letter words ("b b c") as one word."""
    out, run = [], []
    for word in words + [""]:
        if len(word) == 1 and word.isalpha():
            run.append(word)
            continue
        out.extend(["".join(run)] if len(run) >= 2 else run)
        run = []
        if word:
            out.append(word)
    return out


def read_lines(path):
    """(text as written, reference words) for each line of a sentence file."""
    pairs = []
    for line in read_sentences(path):
        written, _, spoken = line.partition("\t")
        pairs.append((written.strip(), (spoken or written).strip()))
    return pairs


# A draw moves each value of the voice's pack by this much of itself (a normal draw's multiple).
DRAW_SCALE = 1e-4


def voice_draws(models, voice, draws, folder, first=0):
    """A set folder beside `models`' one that holds the voice's draws `first` to `first + draws - 1`
    (VOICE for draw 0, VOICE_d1, ...) and links to everything else; returns (models folder, the
    voice names)."""
    source = os.path.join(models, "kokoro-82m-onnx")
    if draws <= 1 and first == 0:
        return models, [voice]
    target = os.path.join(folder, "kokoro-82m-onnx")
    os.makedirs(target, exist_ok=True)
    for name in os.listdir(source):
        if not os.path.exists(os.path.join(target, name)):
            os.symlink(os.path.join(source, name), os.path.join(target, name))
    pack = np.fromfile(os.path.join(source, voice + ".bin"), "<f4")
    names = [voice] if first == 0 else []
    for draw in range(max(first, 1), first + draws):
        moved = pack * (1 + DRAW_SCALE * np.random.default_rng(draw).standard_normal(pack.shape))
        names.append(f"{voice}_d{draw}")
        moved.astype("<f4").tofile(os.path.join(target, names[-1] + ".bin"))
    return folder, names


class OnnxSpeaker:
    """ONNX Runtime on the public export, from a phoneme string (the voice row for its length, as
    the synthesizer chooses it)."""

    def __init__(self, onnx_path, tokenizer, models):
        import json
        import onnxruntime
        self.vocab = json.load(open(tokenizer, encoding="utf-8"))["model"]["vocab"]
        self.models = models
        # As many threads as the cores the process may run on: left to itself, ONNX Runtime pins one
        # thread to each core of the machine, outside a `taskset` the check runs under.
        options = onnxruntime.SessionOptions()
        options.intra_op_num_threads = len(os.sched_getaffinity(0))
        self.session = onnxruntime.InferenceSession(onnx_path, options, providers=["CPUExecutionProvider"])

    def speak(self, phonemes, voice):
        pack = np.fromfile(os.path.join(self.models, "kokoro-82m-onnx", voice + ".bin"), "<f4").reshape(510, 256)
        ids = [0] + [self.vocab[c] for c in phonemes if c in self.vocab] + [0]
        style = pack[min(max(len(phonemes) - 1, 0), 509)]
        feeds = {"input_ids": np.array([ids], np.int64), "style": style[None, :].astype(np.float32),
                 "speed": np.ones(1, np.float32)}
        return np.clip(self.session.run(["waveform"], feeds)[0].ravel(), -1, 1).astype(np.float32), 24000


def word_errors(reference, hypothesis):
    """Levenshtein distance over words."""
    previous = list(range(len(hypothesis) + 1))
    for i, r in enumerate(reference, 1):
        current = [i]
        for j, h in enumerate(hypothesis, 1):
            current.append(min(previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (r != h)))
        previous = current
    return previous[-1]


def read_wav(path):
    with wave.open(path) as w:
        rate = w.getframerate()
        samples = np.frombuffer(w.readframes(w.getnframes()), "<i2").astype(np.float32) / 32767.0
    return samples, rate


def resampled(samples, rate, target=16000):
    times = np.arange(int(len(samples) * target / rate)) * rate / target
    return np.interp(times, np.arange(len(samples)), samples).astype(np.float32)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--models", required=True)
    parser.add_argument("--driver", required=True)
    parser.add_argument("--sentences", default=os.path.join(HERE, "sentences.txt"))
    parser.add_argument("--whisper", action="append", help="a Whisper model (openai/whisper-small when none)")
    parser.add_argument("--voice", default="af_heart")
    parser.add_argument("--max-wer", type=float, default=0.05)
    parser.add_argument("--onnx", help="the export's model.onnx: ONNX Runtime speaks the same phonemes too")
    parser.add_argument("--tokenizer", help="the export's tokenizer.json (with --onnx)")
    parser.add_argument("--at-most-onnx", action="store_true", help="fail when ours is above ONNX Runtime's")
    parser.add_argument("--draws", type=int, default=1, help="speak each sentence in N draws of the voice")
    parser.add_argument("--first-draw", type=int, default=0, help="the draws from this one on (to add draws to a run)")
    parser.add_argument("--keep", help="a folder to keep the WAV files in")
    parser.add_argument("--skip", type=int, default=0, help="leave out the first N sentences")
    parser.add_argument("--limit", type=int, default=0, help="transcribe only N sentences")
    parser.add_argument("--only", help="transcribe only these sentences, numbered as in the file (3,7,12): a "
                                       "sentence keeps its number, so Whisper's draws are the full run's")
    args = parser.parse_args()

    import torch
    from transformers import WhisperForConditionalGeneration, WhisperProcessor
    recognizers = [(name, WhisperProcessor.from_pretrained(name), WhisperForConditionalGeneration.from_pretrained(name))
                   for name in args.whisper or ["openai/whisper-small"]]
    whisper_words = lambda text, normalize=recognizers[0][1].tokenizer.normalize: letters_joined(
        normalize(canonical_times(text)).split())
    scorers = {"whisper's normalizer": whisper_words,
               "ours": lambda text: letters_joined(normalized_words(canonical_times(text)))}
    speakers = ["say kokoro"] + (["ONNX Runtime"] if args.onnx else [])
    sentences = list(enumerate(read_lines(args.sentences), 1))
    sentences = sentences[args.skip:args.skip + args.limit] if args.limit else sentences[args.skip:]
    if args.only:
        wanted = {int(n) for n in args.only.split(",")}
        sentences = [(number, pair) for number, pair in sentences if number in wanted]
    totals = {}  # (draw, speaker, whisper, scorer) -> [errors, words]
    with tempfile.TemporaryDirectory() as workdir:
        folder = args.keep or workdir
        os.makedirs(folder, exist_ok=True)
        models, voices = voice_draws(args.models, args.voice, args.draws, os.path.join(workdir, "models"),
                                     args.first_draw)
        onnx = OnnxSpeaker(args.onnx, args.tokenizer, models) if args.onnx else None
        for draw, voice in enumerate(voices):
            say = [args.driver, "say", "kokoro", "--model-set", "onnx", "--models", models, "--voice", voice]
            for number, (sentence, spoken) in sentences:
                wav = os.path.join(folder, f"sentence-{number:02d}" + (f"-d{args.first_draw + draw}" if args.first_draw + draw else "") + ".wav")
                subprocess.run(say + ["-o", wav, sentence], check=True, capture_output=True)
                audio = {"say kokoro": read_wav(wav)}
                if onnx:
                    phonemes = subprocess.run(say + ["--phonemize", sentence], check=True, capture_output=True,
                                              text=True).stdout.strip()
                    audio["ONNX Runtime"] = onnx.speak(phonemes, voice)
                for speaker, (samples, rate) in audio.items():
                    samples = resampled(samples, rate)
                    for name, processor, model in recognizers:
                        features = processor(samples, sampling_rate=16000, return_tensors="pt").input_features
                        torch.manual_seed(number)
                        ids = model.generate(features, language="en", task="transcribe", max_new_tokens=96, **DECODING)
                        heard = processor.batch_decode(ids, skip_special_tokens=True)[0].strip()
                        counts = []
                        for scorer, words in scorers.items():
                            reference = words(spoken)
                            e = word_errors(reference, words(heard))
                            total = totals.setdefault((draw, speaker, name, scorer), [0, 0])
                            total[0] += e
                            total[1] += len(reference)
                            counts.append(f"{e}/{len(reference)}")
                        print(f"{number:2d} {' '.join(counts)} | {sentence} | {heard} ({speaker}, {name}"
                              + (f", draw {args.first_draw + draw}" if len(voices) > 1 or args.first_draw else "")
                              + ")", flush=True)
    failed = False
    means = {}
    for speaker in speakers:
        for name, _, _ in recognizers:
            for scorer in scorers:
                rates = [totals[draw, speaker, name, scorer][0] / totals[draw, speaker, name, scorer][1]
                         for draw in range(len(voices))]
                errors = [totals[draw, speaker, name, scorer][0] for draw in range(len(voices))]
                words = totals[0, speaker, name, scorer][1]
                mean = means[speaker, name, scorer] = statistics.mean(rates)
                if len(rates) == 1:
                    print(f"word error rate {mean:.3f} ({errors[0]} of {words} words, {len(sentences)} sentences, "
                          f"{speaker}, {name}, {scorer})")
                else:
                    print(f"word error rate {mean:.3f} mean of {len(rates)} draws, spread {min(rates):.3f}-"
                          f"{max(rates):.3f} (sd {statistics.stdev(rates):.3f}; errors {' '.join(map(str, errors))} "
                          f"of {words} words, {len(sentences)} sentences, {speaker}, {name}, {scorer})")
    for (speaker, name, scorer), mean in means.items():
        if scorer != "ours" and speaker == "say kokoro":
            failed |= mean > args.max_wer
            if args.at_most_onnx and onnx:
                failed |= mean > means["ONNX Runtime", name, scorer]
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
