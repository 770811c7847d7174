#!/usr/bin/env python3
"""Checks the Kokoro set the speech package makes from the public export (`velomir-dev
kokoro-import`, KokoroOnnxImport in the package) against ONNX Runtime on that export, stage by
stage and whole, for the sentences of sentences.txt (phonemized by espeak-ng, as en-us IPA, or
with --front-end by the package's own English front end; a line's text is what comes before a
tab).

  reference_check.py --onnx model.onnx --tokenizer tokenizer.json --models DIR --driver velomir-dev [--front-end]

For each sentence: the token ids and the style (the folder's voice row for that length) go to ONNX
Runtime with every intermediate value kept; each stage bundle is then run by the driver's `model
predict` on ONNX Runtime's own inputs to that stage (in the precision the stage declares, as the
synthesizer hands them) and its outputs compared: each at a
correlation of at least 0.99999, the predicted frame counts equal. Then the stages run as a chain
on their own outputs (its frame counts, from the synthesizer's own inputs, equal ONNX Runtime's), ONNX Runtime's harmonic source (the noise stage's outputs) given to both
sides, and the chain's waveform must agree within 1e-3 of the rms or at a correlation of 0.999; and
`say kokoro --phonemes` on the whole folder must give a waveform of ONNX Runtime's length.

The graph draws no random numbers, but its harmonic source is chaotic in single precision: the
phases of the spectrum bins the harmonics leave nearly empty follow the rounding of a sine of
phases in the thousands of radians, so a change in the last bit of the style moves ONNX
Runtime's own waveform far (the check prints how far: the style scaled by 1 + 1e-7). The noise
stage's outputs and the whole waveform of `say kokoro` are printed for the record, measured
against that. Prints one line per sentence and stage, then a summary; exits 1 on a failed
check."""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import wave

import numpy as np
import onnx
import onnxruntime

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from phonemes import phonemize, read_sentences  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
# Each stage on ONNX Runtime's own inputs at this correlation or above; the chained waveform (whose
# errors add up over seven stages) within 1e-3 of the rms or at a correlation of 0.999.
CORRELATION_FLOOR, CHAIN_RMS_TOLERANCE, CHAIN_FLOOR = 0.99999, 1e-3, 0.999


class stages:
    """The graph values the stages stand for (Velomir/TTS/Kokoro/KokoroOnnxStages.hpp) and their bundles."""
    STYLE_S = "/encoder/Slice_output_0"
    STYLE_TIMBRE = "/decoder/Slice_output_0"
    BERT = "/encoder/bert/encoder/albert_layer_groups.0/albert_layers.0/full_layer_layer_norm_11/LayerNormalization_output_0"
    DURATION = "/encoder/Div_output_0"
    D = "/encoder/predictor/text_encoder/Concat_4_output_0"
    T_EN = "/encoder/text_encoder/Transpose_2_output_0"
    EN = "/encoder/MatMul_output_0"
    ASR = "/encoder/MatMul_1_output_0"
    F0 = "/encoder/Reshape_output_0"
    N = "/encoder/Reshape_1_output_0"
    X_SOURCE = ["/decoder/decoder/generator/noise_res.0/Add_8_output_0",
                "/decoder/decoder/generator/noise_res.1/Add_8_output_0"]
    X_PRE = "/decoder/decoder/generator/conv_post/Conv_output_0"
    STAGE_ORDER = ["albert", "postAlbert", "alignment", "prosody", "noise", "vocoder", "tail"]
    BUNDLES = {"albert": "KokoroAlbert", "postAlbert": "KokoroPostAlbert", "alignment": "KokoroAlignment",
               "prosody": "KokoroProsody_v2", "noise": "KokoroNoise_v2", "vocoder": "KokoroVocoder",
               "tail": "KokoroTail_v2"}


def set_folder(models):
    return os.path.join(models, "kokoro-82m-onnx")
# ONNX values each stage takes; the driver makes each in the type the stage declares for it.
STAGE_INPUTS = {
    "albert": {"input_ids": ("input_ids", "int32"), "attention_mask": (None, "int32")},
    "postAlbert": {"bert_dur": (stages.BERT, "fp32"), "input_ids": ("input_ids", "int32"),
                   "style_s": (stages.STYLE_S, "fp32"), "speed": ("speed", "fp32"), "attention_mask": (None, "int32")},
    "alignment": {"pred_dur": ("/encoder/Cast_output_0", "int32"), "d": (stages.D, "fp32"), "t_en": (stages.T_EN, "fp32")},
    "prosody": {"en": (stages.EN, "fp32"), "style_s": (stages.STYLE_S, "fp32")},
    "noise": {"F0_curve": (stages.F0, "fp32"), "style_timbre": (stages.STYLE_TIMBRE, "fp32")},
    "vocoder": {"asr": (stages.ASR, "fp32"), "F0_curve": (stages.F0, "fp32"), "N_pred": (stages.N, "fp32"),
                "x_source_0": (stages.X_SOURCE[0], "fp32"), "x_source_1": (stages.X_SOURCE[1], "fp32"),
                "style_timbre": (stages.STYLE_TIMBRE, "fp32")},
    "tail": {"x_pre": (stages.X_PRE, "fp32")},
}
STAGE_OUTPUTS = {
    "albert": {"bert_dur": stages.BERT},
    "postAlbert": {"duration": stages.DURATION, "d": stages.D, "t_en": stages.T_EN},
    "alignment": {"en": stages.EN, "asr": stages.ASR},
    "prosody": {"F0": stages.F0, "N": stages.N},
    "noise": {"x_source_0": stages.X_SOURCE[0], "x_source_1": stages.X_SOURCE[1]},
    "vocoder": {"x_pre": stages.X_PRE},
    "tail": {"audio": "waveform"},
}


def agreement(ours, reference):
    ours, reference = np.asarray(ours, np.float64).ravel(), np.asarray(reference, np.float64).ravel()
    if ours.shape != reference.shape:
        return None, None
    rms = np.sqrt(np.mean(reference ** 2)) or 1.0
    error = np.sqrt(np.mean((ours - reference) ** 2)) / rms
    correlation = 1.0 if np.allclose(ours, reference) else float(np.corrcoef(ours, reference)[0, 1])
    return float(error), correlation


def frame_durations(duration):
    """The synthesizer's rule, the graph's own: halves to even, at least 1, at most 2000."""
    d = np.asarray(duration, np.float32).ravel()
    return np.clip(np.rint(d), 1, 2000).astype(np.int64)


def predict(driver, bundle, inputs, workdir):
    path = os.path.join(workdir, "inputs.json")
    with open(path, "w") as f:
        json.dump({k: {"shape": list(v.shape), "values": v.ravel().tolist()} for k, v in inputs.items()}, f)
    out = subprocess.run([driver, "model", "predict", bundle, "--inputs", path], capture_output=True, text=True)
    if out.returncode != 0:
        raise RuntimeError(f"{bundle}: {out.stderr.strip()}")
    results = {}
    for line in out.stdout.splitlines():
        if line.startswith("output "):
            _, name, rest = line.split(" ", 2)
            shape_text, values = rest.split("] ", 1) if "] " in rest else (rest.rstrip("]"), "")
            shape = [int(s) for s in shape_text.strip("[").split(",") if s.strip()]
            results[name] = np.array(values.split(), dtype=np.float64).reshape(shape)
    return results


def package_phonemes(args, sentence):
    out = subprocess.run([args.driver, "say", "kokoro", "--model-set", "onnx", "--models", args.models, "--voice",
                          args.voice, "--phonemize", sentence], capture_output=True, text=True, check=True)
    return out.stdout.strip()


def read_wav(path):
    with wave.open(path) as w:
        return np.frombuffer(w.readframes(w.getnframes()), "<i2").astype(np.float64) / 32767.0


def chain(driver, folder, ids, style, values, workdir):
    """The stages on their own outputs, as the synthesizer hands them on (in the precision each
    stage declares, the frame-count rule on the durations), ONNX Runtime's harmonic source in place
    of the noise stage's."""
    run = lambda stage, inputs: predict(driver, os.path.join(folder, stages.BUNDLES[stage] + ".mlmodelc"), inputs, workdir)
    token_ids = np.array([ids], np.int32)
    mask = np.ones_like(token_ids)
    style_s, timbre = style[128:][None, :], style[:128][None, :]
    bert = run("albert", {"input_ids": token_ids, "attention_mask": mask})["bert_dur"]
    post = run("postAlbert", {"bert_dur": np.asarray(bert, np.float32), "input_ids": token_ids,
                              "style_s": np.asarray(style_s, np.float32), "speed": np.ones(1, np.float32),
                              "attention_mask": mask})
    frames = frame_durations(post["duration"])[None, :].astype(np.int32)
    reference = np.asarray(values["/encoder/Cast_output_0"]).reshape(1, -1).astype(np.int32)
    differing = int(np.count_nonzero(frames != reference))
    if differing:  # reported by the caller; the rest runs on ONNX Runtime's
        frames = reference
    f32 = lambda v: np.asarray(v, np.float32)
    aligned = run("alignment", {"pred_dur": frames, "d": f32(post["d"]), "t_en": f32(post["t_en"])})
    prosody = run("prosody", {"en": f32(aligned["en"]), "style_s": f32(style_s)})
    pre = run("vocoder", {"asr": f32(aligned["asr"]), "F0_curve": f32(prosody["F0"]), "N_pred": f32(prosody["N"]),
                          "x_source_0": f32(values[stages.X_SOURCE[0]]), "x_source_1": f32(values[stages.X_SOURCE[1]]),
                          "style_timbre": f32(timbre)})["x_pre"]
    return run("tail", {"x_pre": np.asarray(pre, np.float32)})["audio"], differing


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--onnx", required=True)
    parser.add_argument("--tokenizer", required=True)
    parser.add_argument("--models", required=True, help="the models folder velomir-dev kokoro-import wrote into")
    parser.add_argument("--driver", required=True)
    parser.add_argument("--sentences", default=os.path.join(HERE, "sentences.txt"))
    parser.add_argument("--voice", default="af_heart")
    parser.add_argument("--front-end", action="store_true",
                        help="phonemes from the package's own English front end (say kokoro --phonemize), not espeak-ng's")
    parser.add_argument("--limit", type=int, default=0, help="check only N sentences")
    parser.add_argument("--skip", type=int, default=0, help="leave out the first N sentences")
    args = parser.parse_args()
    args.set = set_folder(args.models)

    vocab = json.load(open(args.tokenizer, encoding="utf-8"))["model"]["vocab"]
    pack = np.fromfile(os.path.join(args.set, args.voice + ".bin"), "<f4").reshape(510, 256)
    model = onnx.load(args.onnx)
    wanted = {v for io in (STAGE_INPUTS, STAGE_OUTPUTS) for s in io.values() for v in s.values()
              for v in ([v[0]] if isinstance(v, tuple) else [v]) if v and v not in ("input_ids", "speed", "waveform")}
    for name in sorted(wanted):
        model.graph.output.append(onnx.ValueInfoProto(name=name))
    options = onnxruntime.SessionOptions()
    options.intra_op_num_threads = len(os.sched_getaffinity(0))  # not one pinned thread per core of the machine
    session = onnxruntime.InferenceSession(model.SerializeToString(), options, providers=["CPUExecutionProvider"])
    names = [o.name for o in session.get_outputs()]
    sentences = read_sentences(args.sentences)
    first = args.skip + 1
    sentences = sentences[args.skip:args.skip + args.limit] if args.limit else sentences[args.skip:]
    failures, worst = 0, {}
    with tempfile.TemporaryDirectory() as workdir:
        for number, sentence in enumerate(sentences, first):
            sentence = sentence.partition("\t")[0]
            phonemes = package_phonemes(args, sentence) if args.front_end else phonemize(sentence)
            ids = [0] + [vocab[c] for c in phonemes if c in vocab] + [0]
            style = pack[min(max(len(phonemes) - 1, 0), 509)]
            feeds = {"input_ids": np.array([ids], np.int64), "style": style[None, :].astype(np.float32),
                     "speed": np.ones(1, np.float32)}
            values = dict(zip(names, session.run(names, feeds)))
            values.update(feeds)
            for stage in stages.STAGE_ORDER:
                inputs = {}
                for name, (source, _) in STAGE_INPUTS[stage].items():
                    if source is None:
                        inputs[name] = np.ones((1, len(ids)), np.int32)
                    else:
                        v = np.asarray(values[source])
                        inputs[name] = v
                if stage == "alignment":
                    inputs["pred_dur"] = inputs["pred_dur"].reshape(1, -1)
                bundle = os.path.join(args.set, stages.BUNDLES[stage] + ".mlmodelc")
                ours = predict(args.driver, bundle, inputs, workdir)
                for name, source in STAGE_OUTPUTS[stage].items():
                    error, correlation = agreement(ours[name], values[source])
                    record = stage == "noise"
                    line = f"{number:2d} {stage:10s} {name:10s} rms error {error:.2e} correlation {correlation:.7f}" \
                        if error is not None else f"{number:2d} {stage:10s} {name:10s} shape {ours[name].shape} != {np.shape(values[source])}"
                    ok = error is not None and correlation >= CORRELATION_FLOOR
                    if name == "duration":
                        same = np.array_equal(frame_durations(ours[name]), frame_durations(values[source]))
                        line += f" frames {'equal' if same else 'DIFFER'}"
                        ok = ok and same
                    worst.setdefault((stage, name), []).append((error if error is not None else np.inf, correlation or 0))
                    if record:
                        print(line + "  (for the record)", flush=True)
                        continue
                    failures += not ok
                    print(line + ("" if ok else "  FAIL"), flush=True)
            chained, differing = chain(args.driver, args.set, ids, style, values, workdir)
            failures += differing > 0
            print(f"{number:2d} chain      frames     " + ("equal" if not differing else
                  f"DIFFER at {differing} of {len(ids)} tokens  FAIL"), flush=True)
            error, correlation = agreement(chained, values["waveform"])
            ok = error is not None and (error <= CHAIN_RMS_TOLERANCE or correlation >= CHAIN_FLOOR)
            worst.setdefault(("chain", "waveform"), []).append((error if error is not None else np.inf, correlation or 0))
            failures += not ok
            print(f"{number:2d} chain      waveform   " + (f"rms error {error:.2e} correlation {correlation:.7f}"
                  if error is not None else "length differs") + ("" if ok else "  FAIL"), flush=True)
            nudged = dict(feeds, style=(feeds["style"] * np.float32(1 + 1e-7)).astype(np.float32))
            self_error, self_correlation = agreement(session.run(["waveform"], nudged)[0], values["waveform"])
            worst.setdefault(("ONNX Runtime", "nudged"), []).append((self_error, self_correlation))
            print(f"{number:2d} ONNX Runtime, style x (1 + 1e-7): rms error {self_error:.2e} correlation {self_correlation:.6f}")
            wav = os.path.join(workdir, "say.wav")
            out = subprocess.run([args.driver, "say", "kokoro", "--model-set", "onnx", "--phonemes", "--models", args.models,
                                  "--voice", args.voice,
                                  "-o", wav, phonemes], capture_output=True, text=True)
            if out.returncode != 0:
                print(f"{number:2d} say kokoro failed: {out.stderr.strip()}  FAIL")
                failures += 1
                continue
            error, correlation = agreement(read_wav(wav), np.clip(values["waveform"], -1, 1))
            ok = error is not None
            worst.setdefault(("say kokoro", "waveform"), []).append((error if error is not None else np.inf, correlation or 0))
            failures += not ok
            print(f"{number:2d} say kokoro waveform   " + (f"rms error {error:.2e} correlation {correlation:.6f} (for the record)"
                  if error is not None else "length differs  FAIL"), flush=True)
    print("summary (worst over the sentences):")
    for (stage, name), figures in worst.items():
        print(f"  {stage:10s} {name:10s} rms error {max(f[0] for f in figures):.2e} correlation {min(f[1] for f in figures):.6f}")
    print(f"{len(sentences)} sentences, {failures} failed checks")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
