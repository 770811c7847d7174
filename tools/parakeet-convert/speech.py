#!/usr/bin/env python3
"""Real speech for the recognizer's checks, the checkpoint's own reference and the scoring.

  synthesize VOICE.onnx SENTENCES OUT [--lead S]  one 16 kHz WAV per sentence, read by a piper
                                         voice after S seconds of silence (0.25 by default; 0: the
                                         speech starts at once) and before 0.25 s of it
                                         (OUT/NNN.wav, OUT/references.tsv: file, sentence)
  resample IN.wav OUT.wav                any WAV to 16 kHz mono 16-bit
  cut IN OUT                             each WAV of folder IN from its first sample above 1 % of
                                         its peak (speech that starts at once, as in a dictation
                                         begun while already speaking) into OUT, with its table
  concatenate SECONDS OUT.wav IN.wav...  the inputs in turn (0.4 s between them) while the next
                                         fits, silence up to SECONDS, and OUT.txt with what is said
  reference CHECKPOINT OUT.tsv WAV... [--lead S]  transformers' ParakeetForTDT on each file
                                         after S seconds of silence (the set's leading silence,
                                         so that both hear the same audio): file, transcript
  features CHECKPOINT WAV OUT.npz        its mel features and encoder output for one file
  score REFS.tsv HYPS.tsv [--limit R]    word error rate after case, punctuation and numbers are
                                         normalized (numbers as words, 1100-1999 alone as years, $N as N dollars)
  ends [--within P] (REFS.tsv PADDED.tsv CUT.tsv)...  the cut clips' transcripts against the
                                         padded ones' (of each voice, and of all together): fails
                                         when one has a word after its last that the padded clip's
                                         lacks, or when the word error of all cut clips together is
                                         more than P points (0.5) above the padded clips'
"""
import re
import sys
import wave
from pathlib import Path

import numpy as np

RATE = 16000


def read_wav(path):
    with wave.open(str(path), "rb") as f:
        rate, channels, width = f.getframerate(), f.getnchannels(), f.getsampwidth()
        data = f.readframes(f.getnframes())
    if width != 2:
        raise SystemExit(f"{path}: only 16-bit WAV files are read")
    samples = np.frombuffer(data, dtype="<i2").astype(np.float32) / 32768.0
    samples = samples.reshape(-1, channels).mean(axis=1)
    return to_rate(samples, rate)


def to_rate(samples, rate):
    if rate == RATE:
        return samples
    from math import gcd
    from scipy.signal import resample_poly
    g = gcd(rate, RATE)
    return resample_poly(samples, RATE // g, rate // g).astype(np.float32)


def write_wav(path, samples):
    pcm = np.clip(np.round(samples * 32767.0), -32768, 32767).astype("<i2")
    with wave.open(str(path), "wb") as f:
        f.setnchannels(1)
        f.setsampwidth(2)
        f.setframerate(RATE)
        f.writeframes(pcm.tobytes())


def synthesize(voice_path, sentences_path, out, lead=0.25):
    import os
    import onnxruntime
    from piper import PiperVoice
    voice = PiperVoice.load(voice_path)
    # On the cores this process may use, without spinning: ONNX Runtime's own threads would
    # otherwise take every core of the machine, whatever taskset gave the process.
    options = onnxruntime.SessionOptions()
    options.intra_op_num_threads = len(os.sched_getaffinity(0))
    options.add_session_config_entry("session.intra_op.allow_spinning", "0")
    voice.session = onnxruntime.InferenceSession(str(voice_path), sess_options=options,
                                                 providers=["CPUExecutionProvider"])
    out = Path(out)
    out.mkdir(parents=True, exist_ok=True)
    lines = [line.strip() for line in Path(sentences_path).read_text().splitlines() if line.strip()]
    rows = []
    for index, sentence in enumerate(lines):
        chunks = list(voice.synthesize(sentence))
        audio = np.concatenate([c.audio_float_array for c in chunks])
        rate = chunks[0].sample_rate
        name = f"{index:03d}.wav"
        write_wav(out / name, np.concatenate([np.zeros(int(lead * RATE), np.float32), to_rate(audio, rate),
                                              np.zeros(RATE // 4, np.float32)]))
        rows.append(f"{name}\t{sentence}")
    (out / "references.tsv").write_text("\n".join(rows) + "\n")
    print(f"{len(rows)} sentences in {out}")


def cut(folder, out):
    """Each clip from its first sample above 1 % of its peak; what follows the speech stays."""
    folder, out = Path(folder), Path(out)
    out.mkdir(parents=True, exist_ok=True)
    wavs = sorted(folder.glob("*.wav"))
    for path in wavs:
        samples = read_wav(path)
        loud = np.flatnonzero(np.abs(samples) > 0.01 * np.max(np.abs(samples)))
        write_wav(out / path.name, samples[loud[0]:] if loud.size else samples)
    (out / "references.tsv").write_text((folder / "references.tsv").read_text())
    print(f"{len(wavs)} clips from their first sample in {out}")


def concatenate(seconds, out, inputs):
    """Whole pieces in turn while the next one fits, then silence up to `seconds`."""
    references = {}
    for source in inputs:
        table_path = Path(source).parent / "references.tsv"
        if table_path.exists():
            references.update(table(table_path))
    gap = np.zeros(int(0.4 * RATE), np.float32)
    limit = int(seconds * RATE)
    pieces, said, total = [], [], 0
    recordings = [(Path(source).name, read_wav(source)) for source in inputs]
    full = False
    while not full:
        for name, samples in recordings:
            if total + len(samples) + len(gap) > limit:
                full = True
                break
            pieces += [samples, gap]
            said.append(references.get(name, ""))
            total += len(samples) + len(gap)
    pieces.append(np.zeros(limit - total, np.float32))
    write_wav(out, np.concatenate(pieces))
    Path(out).with_suffix(".txt").write_text(" ".join(s for s in said if s) + "\n")
    print(f"{out}: {limit / RATE:.1f} s, {len(said)} pieces")


def load_reference(checkpoint):
    import torch
    from transformers import AutoProcessor, ParakeetForTDT
    torch.set_num_threads(4)
    processor = AutoProcessor.from_pretrained(checkpoint)
    model = ParakeetForTDT.from_pretrained(checkpoint, torch_dtype=torch.float32).eval()
    return processor, model


def reference(checkpoint, out, wavs, lead=0.0):
    import torch
    processor, model = load_reference(checkpoint)
    rows = []
    for path in wavs:
        samples = np.concatenate([np.zeros(int(lead * RATE), np.float32), read_wav(path)])
        inputs = processor(samples, sampling_rate=RATE, return_tensors="pt")
        with torch.no_grad():
            ids = model.generate(**inputs)
        ids = ids.sequences if hasattr(ids, "sequences") else ids
        text = processor.batch_decode(ids, skip_special_tokens=True)[0].strip()
        rows.append(f"{Path(path).name}\t{text}")
        print(rows[-1], flush=True)
    Path(out).write_text("\n".join(rows) + "\n")


def features(checkpoint, wav, out):
    import torch
    processor, model = load_reference(checkpoint)
    inputs = processor(read_wav(wav), sampling_rate=RATE, return_tensors="pt")
    with torch.no_grad():
        encoded = model.encoder(input_features=inputs["input_features"], attention_mask=inputs["attention_mask"])
    np.savez(out, mel=inputs["input_features"][0].T.numpy(), mel_length=int(inputs["attention_mask"].sum()),
             encoder=encoded.last_hidden_state[0].T.numpy())
    print(f"{out}: mel {tuple(inputs['input_features'].shape)}, encoder {tuple(encoded.last_hidden_state.shape)}")


def number_words(match):
    from num2words import num2words
    text = match.group(0).replace(",", "")
    value = int(text)
    words = num2words(value, to="year") if 1100 <= value <= 1999 and len(text) == 4 else num2words(value)
    return " " + words + " "


SCALES = {"hundred", "thousand", "million"}
NUMBER_WORDS = {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven", "twelve",
                "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty",
                "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"}


def normalized(text):
    text = text.lower().replace("o'clock", "oclock")
    text = re.sub(r"\$(\d[\d,]*)", r"\1 dollars", text)
    text = re.sub(r"\d[\d,]*", number_words, text)
    text = re.sub(r"[-‐–]", " ", text)
    text = re.sub(r"[^\w' ]+", " ", text)
    text = text.replace("'", "")
    words = text.split()
    # "two hundred and forty" and "two hundred forty" are one number
    return [w for i, w in enumerate(words)
            if not (w == "and" and 0 < i < len(words) - 1 and words[i - 1] in SCALES and words[i + 1] in NUMBER_WORDS)]


def edit_distance(a, b):
    row = list(range(len(b) + 1))
    for i, x in enumerate(a, 1):
        previous, row[0] = row[0], i
        for j, y in enumerate(b, 1):
            previous, row[j] = row[j], min(row[j] + 1, row[j - 1] + 1, previous + (x != y))
    return row[-1]


def table(path):
    rows = {}
    for line in Path(path).read_text().splitlines():
        if "\t" in line:
            key, text = line.split("\t", 1)
            rows[Path(key).name] = text
    return rows


def score(references_path, hypotheses_path, limit=None):
    return score_tables(table(references_path), table(hypotheses_path), limit)


def score_tables(references, hypotheses, limit=None, each=True):
    errors = words = 0
    for name, reference_text in sorted(references.items()):
        if name not in hypotheses:
            raise SystemExit(f"no transcript for {name}")
        ref, hyp = normalized(reference_text), normalized(hypotheses[name])
        distance = edit_distance(ref, hyp)
        errors, words = errors + distance, words + len(ref)
        if distance and each:
            print(f"{name}: {distance} of {len(ref)}: {' '.join(hyp)}")
    rate = errors / max(words, 1)
    print(f"word error rate {100 * rate:.2f} % ({errors} of {words} words, {len(references)} files)")
    if limit is not None and rate > limit:
        raise SystemExit(f"above the limit of {100 * limit:.1f} %")
    return rate


def words_after_last(padded, cut):
    """The words at the end of `cut` that an alignment with `padded` finds after its last word."""
    rows = [[0] * (len(cut) + 1) for _ in range(len(padded) + 1)]
    for i in range(len(padded) + 1):
        for j in range(len(cut) + 1):
            if i == 0 or j == 0:
                rows[i][j] = i + j
            else:
                rows[i][j] = min(rows[i - 1][j] + 1, rows[i][j - 1] + 1,
                                 rows[i - 1][j - 1] + (padded[i - 1] != cut[j - 1]))
    # Back from the end, the cut transcript's words that an alignment as good as any leaves
    # unpaired after the padded clip's last word (a repeated last word counts too).
    i, j = len(padded), len(cut)
    while j > 0 and rows[i][j] == rows[i][j - 1] + 1:
        j -= 1
    return cut[j:]


def ends(triples, within=0.5):
    """Each (references, padded, cut) of a voice; the word error compared over all of them, since
    a voice's 35 clips move by a word or two when the audio merely shifts by half a frame."""
    added = 0
    pooled = {"references": {}, "padded": {}, "cut": {}}
    for voice, (references_path, padded_path, cut_path) in enumerate(triples):
        references, padded, cut_rows = table(references_path), table(padded_path), table(cut_path)
        for name in sorted(references):
            extra = words_after_last(normalized(padded.get(name, "")), normalized(cut_rows.get(name, "")))
            if extra:
                added += 1
                print(f"{cut_path}: {name}: after the last word: {' '.join(extra)} (cut: {cut_rows.get(name, '')})")
            for kind, rows in (("references", references), ("padded", padded), ("cut", cut_rows)):
                if name in rows:
                    pooled[kind][f"{voice}/{name}"] = rows[name]
        print(f"== {references_path}: the padded clips, then the same from their first sample")
        score(references_path, padded_path)
        score(references_path, cut_path)
    print("== all voices: the padded clips, then the same from their first sample")
    padded_rate = score_tables(pooled["references"], pooled["padded"], each=False)
    cut_rate = score_tables(pooled["references"], pooled["cut"], each=False)
    print(f"{added} cut clips with a word after the last; word error {100 * cut_rate:.2f} % cut, "
          f"{100 * padded_rate:.2f} % padded")
    if added:
        raise SystemExit(f"{added} clips from their first sample end in a word the padded clip does not have")
    if 100 * (cut_rate - padded_rate) > within:
        raise SystemExit(f"the cut clips' word error is more than {within} points above the padded clips'")


def main(argv):
    if len(argv) < 2:
        raise SystemExit(__doc__)
    command, args = argv[1], argv[2:]
    if command == "synthesize":
        lead = float(args[args.index("--lead") + 1]) if "--lead" in args else 0.25
        synthesize(*[a for i, a in enumerate(args) if a != "--lead" and (i == 0 or args[i - 1] != "--lead")], lead=lead)
    elif command == "resample":
        write_wav(args[1], read_wav(args[0]))
    elif command == "cut":
        cut(args[0], args[1])
    elif command == "ends":
        within = float(args[args.index("--within") + 1]) if "--within" in args else 0.5
        paths = [a for i, a in enumerate(args) if a != "--within" and (i == 0 or args[i - 1] != "--within")]
        if not paths or len(paths) % 3:
            raise SystemExit(__doc__)
        ends([paths[k:k + 3] for k in range(0, len(paths), 3)], within)
    elif command == "concatenate":
        concatenate(float(args[0]), args[1], args[2:])
    elif command == "reference":
        lead = float(args[args.index("--lead") + 1]) if "--lead" in args else 0.0
        wavs = [a for i, a in enumerate(args[2:], 2) if a != "--lead" and args[i - 1] != "--lead"]
        reference(args[0], args[1], wavs, lead)
    elif command == "features":
        features(*args)
    elif command == "score":
        limit = float(args[args.index("--limit") + 1]) if "--limit" in args else None
        score(args[0], args[1], limit)
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
