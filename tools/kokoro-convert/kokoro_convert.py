#!/usr/bin/env python3
"""Converts the public ONNX export of Kokoro-82M v1.0 (onnx-community/Kokoro-82M-v1.0-ONNX:
onnx/model.onnx and tokenizer.json) into the model folder of the seven-stage Kokoro synthesizer:
KokoroAlbert.mlmodelc ... KokoroTail_v2.mlmodelc, vocab.json and a voice pack.

  kokoro_convert.py --onnx model.onnx --tokenizer tokenizer.json --models DIR [--voice FILE]

writes DIR/kokoro-82m-coreml/ANE, the folder the engine loads when given `--models DIR` (and the
one it finds complete there, so it downloads nothing).

--voice takes a voice file of Kokoro's (510 × 1 × 256 float32 values: a raw .bin, or a .npy);
without it the folder gets the fixed style (fixed_style.py) in every row, as af_heart.bin."""

import argparse
import json
import os
import sys

import numpy as np
import onnx
import onnxruntime

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fixed_style  # noqa: E402
import milbundle  # noqa: E402
import onnxgraph  # noqa: E402
import stages  # noqa: E402

VOICE_ROWS, STYLE_WIDTH = 510, 256


def set_folder(models):
    return os.path.join(models, "kokoro-82m-coreml", "ANE")


def recorded_shapes(model, token_counts=(12, 21)):
    """Every value's shape and type, from two runs of the graph on different lengths; a size
    that differs between the runs is flexible (None)."""
    graph = onnx.ModelProto()
    graph.CopyFrom(model)
    known = {o.name for o in graph.graph.output}
    for node in graph.graph.node:
        for name in node.output:
            if name and name not in known:
                graph.graph.output.append(onnx.ValueInfoProto(name=name))
                known.add(name)
    session = onnxruntime.InferenceSession(graph.SerializeToString(), providers=["CPUExecutionProvider"])
    names = [o.name for o in session.get_outputs()]
    runs = []
    rng = np.random.default_rng(7)
    for count in token_counts:
        ids = np.concatenate([[0], rng.integers(16, 170, count - 2), [0]]).astype(np.int64)[None, :]
        feeds = {"input_ids": ids, "style": fixed_style.style()[None, :], "speed": np.ones(1, np.float32)}
        values = session.run(names, feeds)
        runs.append({n: np.asarray(v) for n, v in zip(names, values)})
    for name, (dtype, shape) in {"input_ids": ("int32", [1, None]), "style": ("fp32", [1, 256]),
                                 "speed": ("fp32", [1])}.items():
        runs[0].setdefault(name, np.zeros([1 if d is None else d for d in shape]))
    shapes, dtypes = {}, {}
    for name, first in runs[0].items():
        second = runs[1].get(name, first)
        if first.ndim != second.ndim:
            raise RuntimeError(f"{name} changes rank between lengths")
        shapes[name] = [a if a == b else None for a, b in zip(first.shape, second.shape)]
        dtypes[name] = onnxgraph.mil_dtype(first)
    shapes["input_ids"], dtypes["input_ids"] = [1, None], "int32"
    return shapes, dtypes


def graph_stage(model, shapes, dtypes, stage):
    bundle, inputs, outputs = stages.GRAPH_STAGES[stage]
    program = milbundle.Program()
    translator = onnxgraph.Translator(model, program, shapes, dtypes)
    stages.bind_inputs(translator, program, inputs)
    stops = {onnx_name for *_, onnx_name in inputs if onnx_name}
    translator.run(stages.needed_nodes(model, [o for o, _, _ in outputs], stops))
    for onnx_name, name, described in outputs:
        program.output(translator.values[onnx_name], name, described)
    return program


def write_vocabulary(tokenizer_file, out):
    with open(tokenizer_file, encoding="utf-8") as f:
        vocab = json.load(f)["model"]["vocab"]
    with open(os.path.join(out, "vocab.json"), "w", encoding="utf-8") as f:
        json.dump({k: int(v) for k, v in vocab.items() if len(k) == 1}, f, ensure_ascii=False, indent=1)


def voice_rows(voice_file):
    if voice_file is None:
        return np.tile(fixed_style.style(), (VOICE_ROWS, 1))
    values = np.load(voice_file) if voice_file.endswith(".npy") else np.fromfile(voice_file, dtype="<f4")
    values = np.asarray(values, np.float32).reshape(-1)
    if values.size != VOICE_ROWS * STYLE_WIDTH:
        raise SystemExit(f"{voice_file}: {values.size} values, not {VOICE_ROWS} rows of {STYLE_WIDTH}")
    return values.reshape(VOICE_ROWS, STYLE_WIDTH)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--onnx", required=True)
    parser.add_argument("--tokenizer", required=True)
    parser.add_argument("--models", required=True, help="the models folder the engine is given")
    parser.add_argument("--voice", help="a Kokoro voice file (510 x 256 float32, .bin or .npy)")
    parser.add_argument("--voice-name", default="af_heart")
    args = parser.parse_args()

    model = onnx.load(args.onnx)
    args.out = set_folder(args.models)
    os.makedirs(args.out, exist_ok=True)
    print("recording the graph's shapes", file=sys.stderr)
    shapes, dtypes = recorded_shapes(model)
    consts = {i.name: onnx.numpy_helper.to_array(i) for i in model.graph.initializer}
    for stage in stages.STAGE_ORDER:
        print(f"writing {stages.BUNDLES[stage]}.mlmodelc", file=sys.stderr)
        if stage == "alignment":
            program = milbundle.Program()
            stages.alignment_stage(program)
        elif stage == "tail":
            program = milbundle.Program()
            stages.tail_stage(program, consts)
        else:
            program = graph_stage(model, shapes, dtypes, stage)
        program.write(os.path.join(args.out, stages.BUNDLES[stage] + ".mlmodelc"),
                      f"Kokoro-82M v1.0 {stage} stage, converted from the public ONNX export")
    write_vocabulary(args.tokenizer, args.out)
    voice_rows(args.voice).astype("<f4").tofile(os.path.join(args.out, args.voice_name + ".bin"))
    print(f"wrote {args.out}", file=sys.stderr)


if __name__ == "__main__":
    main()
