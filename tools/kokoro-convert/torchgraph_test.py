#!/usr/bin/env python3
"""torchgraph.py against ONNX Runtime, one node at a time, on the operations whose
ONNX and torch forms differ (gate orders, padding orders, index rules, coordinate rules), with the
attributes the Kokoro export gives them. Exits 1 on the first disagreement."""

import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import torchgraph  # noqa: E402

rng = np.random.default_rng(7)


def f32(*shape):
    return rng.standard_normal(shape).astype(np.float32)


def i64(values):
    return np.array(values, np.int64)


# (what it shows, op, inputs (None: left out), attributes)
CASES = [
    ("a backward slice with a step", "Slice", [np.arange(24, dtype=np.float32).reshape(2, 3, 4), i64([-1]),
                                               i64([-10 ** 9]), i64([2]), i64([-2])], {}),
    ("a slice past the end, two axes", "Slice", [f32(2, 3, 4), i64([1, 0]), i64([10, 3]), i64([0, 2]), i64([1, 2])], {}),
    ("gather with a negative index", "Gather", [f32(2, 5, 3), i64([[-1, 0], [2, -5]])], {"axis": 1}),
    ("reshape keeping a dimension", "Reshape", [f32(2, 3, 4), i64([0, -1])], {}),
    ("nearest upsampling, floor", "Resize", [f32(1, 2, 5), None, np.array([1, 1, 2], np.float32)],
     {"mode": "nearest", "coordinate_transformation_mode": "asymmetric", "nearest_mode": "floor"}),
    ("linear upsampling, half pixel", "Resize", [f32(1, 2, 4), None, np.array([1, 1, 300], np.float32)],
     {"mode": "linear", "coordinate_transformation_mode": "half_pixel"}),
    ("reflection padding, uneven", "Pad", [f32(1, 1, 9), i64([0, 0, 3, 0, 0, 2])], {"mode": "reflect"}),
    ("grouped transposed convolution", "ConvTranspose", [f32(1, 4, 7), f32(4, 1, 3), f32(4)],
     {"group": 4, "strides": [2], "pads": [1, 1], "output_padding": [1], "kernel_shape": [3]}),
    ("strided dilated convolution", "Conv", [f32(1, 3, 20), f32(2, 3, 5), f32(2)],
     {"strides": [2], "pads": [4, 4], "dilations": [2], "kernel_shape": [5]}),
    ("bidirectional LSTM", "LSTM", [f32(5, 1, 4), f32(2, 12, 4), f32(2, 12, 3), f32(2, 24), None,
                                    np.zeros((2, 1, 3), np.float32), np.zeros((2, 1, 3), np.float32)],
     {"hidden_size": 3, "direction": "bidirectional"}),
    ("one-sided STFT of a plain signal", "STFT", [f32(1, 64, 1), i64(5), np.hanning(20).astype(np.float32), i64(20)],
     {"onesided": 1}),
    ("reverse exclusive running sum", "CumSum", [f32(2, 6), i64(1)], {"exclusive": 1, "reverse": 1}),
    ("scatter of rows", "ScatterND", [f32(4, 3), i64([[2], [0]]), f32(2, 3)], {}),
    ("layer norm on the last axis", "LayerNormalization", [f32(2, 3, 8), f32(8), f32(8)], {"axis": -1, "epsilon": 1e-5}),
    ("gemm with a transposed weight", "Gemm", [f32(2, 5), f32(3, 5), f32(3)], {"transB": 1}),
    ("mean over an axis given as input", "ReduceMean", [f32(2, 3, 4), i64([1])], {"keepdims": 1}),
]


def single_node(op, inputs, attributes):
    names = ["" if value is None else f"x{k}" for k, value in enumerate(inputs)]
    while names and names[-1] == "":
        names.pop()
    outputs = ["y", "y_h", "y_c"] if op == "LSTM" else ["y"]
    node = helper.make_node(op, names, outputs, **attributes)
    graph_inputs = [helper.make_tensor_value_info(n, helper.np_dtype_to_tensor_dtype(v.dtype), v.shape)
                    for n, v in zip(names, inputs) if n]
    graph = helper.make_graph([node], op, graph_inputs,
                              [helper.make_tensor_value_info(o, TensorProto.FLOAT, None) for o in outputs])
    return helper.make_model(graph, opset_imports=[helper.make_opsetid("", 20)]), {
        n: v for n, v in zip(names, inputs) if n}


def main():
    import tempfile

    import onnxruntime
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        for what, op, inputs, attributes in CASES:
            model, feeds = single_node(op, inputs, attributes)
            path = os.path.join(folder, "node.onnx")
            onnx.save(model, path)
            expected = onnxruntime.InferenceSession(path, providers=["CPUExecutionProvider"]).run(None, feeds)
            ours, _ = torchgraph.TorchGraph(path).run({k: torchgraph.as_torch(v) for k, v in feeds.items()})
            for want, got in zip(expected, ours):
                got = got.detach().numpy()
                if want.shape != got.shape or not np.allclose(want, got, rtol=1e-4, atol=1e-4):
                    worst = np.abs(want - got).max() if want.shape == got.shape else f"shape {got.shape}, not {want.shape}"
                    print(f"FAIL {what} ({op}): {worst}")
                    failures += 1
                    break
            else:
                print(f"ok   {what} ({op})")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
