"""Runs an ONNX model of one float32 input and one output on ONNX Runtime's CPU provider, one
timed run at a time as the caller asks:

    run_onnx.py MODEL INPUT.npy OUTPUT.npy THREADS

The session computes on THREADS intra-operator threads, one inter-operator thread, with every
graph optimization and with its threads' spinning off (they sleep between operators, as the
interpreter's pool does). One untimed run writes its output to OUTPUT.npy and prints "ready";
then every line read from standard input starts one timed run, whose seconds are printed on a
line of their own. The end of standard input ends the program.

With ONNX_PROFILE_PREFIX set, the session writes ONNX Runtime's own per-node profile (a Chrome
trace of every node's time in every run) to a file of that prefix when standard input ends.
"""
import os
import sys
import time

import numpy as np
import onnxruntime as ort


def session_options(threads):
    """THREADS intra-operator threads, one inter-operator thread, every graph optimization, no spinning."""
    options = ort.SessionOptions()
    options.intra_op_num_threads = threads
    options.inter_op_num_threads = 1
    options.execution_mode = ort.ExecutionMode.ORT_SEQUENTIAL
    options.graph_optimization_level = ort.GraphOptimizationLevel.ORT_ENABLE_ALL
    options.add_session_config_entry("session.intra_op.allow_spinning", "0")
    options.add_session_config_entry("session.inter_op.allow_spinning", "0")
    return options


def main():
    if len(sys.argv) != 5 or not sys.argv[4].isdigit() or int(sys.argv[4]) < 1:
        raise SystemExit("usage: run_onnx.py MODEL INPUT.npy OUTPUT.npy THREADS")
    model, input_path, output_path, threads = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    options = session_options(threads)
    profile = os.environ.get("ONNX_PROFILE_PREFIX")
    if profile:
        options.enable_profiling = True
        options.profile_file_prefix = profile
    session = ort.InferenceSession(model, options, providers=["CPUExecutionProvider"])
    if len(session.get_inputs()) != 1 or len(session.get_outputs()) != 1:
        raise SystemExit(f"{model} has not one input and one output")
    features = np.load(input_path, allow_pickle=False)
    if features.dtype != np.float32:
        raise SystemExit(f"{input_path} holds no float32 array")
    feeds = {session.get_inputs()[0].name: np.ascontiguousarray(features)}
    first = session.run(None, feeds)[0]
    np.save(output_path, np.ascontiguousarray(first, dtype=np.float32), allow_pickle=False)
    print("ready", flush=True)
    for line in sys.stdin:
        if not line.strip():
            continue
        start = time.perf_counter()
        session.run(None, feeds)
        print(repr(time.perf_counter() - start), flush=True)
    if profile:
        session.end_profiling()


if __name__ == "__main__":
    main()
