"""The seven stages of Kokoro's model set, cut out of the public ONNX export (one graph from token
ids, a 256-value style and a speed to the waveform) at the values the stages hand on:

  albert      input_ids, attention_mask                  -> bert_dur (ALBERT's last hidden states)
  postAlbert  bert_dur, input_ids, style_s, speed, mask  -> duration, d, t_en
  alignment   pred_dur, d, t_en                          -> en, asr (each token's column repeated
                                                            for its frames)
  prosody     en, style_s                                -> F0, N
  noise       F0_curve, style_timbre                     -> x_source_0, x_source_1 (the harmonic
                                                            source through the generator's noise
                                                            convolutions)
  vocoder     asr, F0_curve, N_pred, x_source_0/1, style -> x_pre (the generator before its
                                                            inverse transform)
  tail        x_pre                                      -> audio

style_s is the second half of the style (values 128 to 255), style_timbre the first half. Each
stage declares the input types the synthesizer hands it and computes in single precision."""

import numpy as np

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
X_SOURCE = ["/decoder/decoder/generator/noise_res.0/Add_8_output_0", "/decoder/decoder/generator/noise_res.1/Add_8_output_0"]
X_PRE = "/decoder/decoder/generator/conv_post/Conv_output_0"
WINDOW_SUM = "decoder.decoder.generator.stft.istft.stft.window_sum"
INVERSE_BASIS = "decoder.decoder.generator.stft.istft.stft.inverse_basis"
HOP = 5
TRIM = 10

# Stage name -> (bundle name, inputs as (name, type, shape, described shape, ONNX value it stands
# for or None), outputs as (ONNX value, output name, described shape)). None in a shape is flexible.
TOKENS = [1, None]
GRAPH_STAGES = {
    "albert": ("KokoroAlbert",
               [("input_ids", "int32", TOKENS, [1, 8], "input_ids"),
                ("attention_mask", "int32", TOKENS, [1, 8], None)],
               [(BERT, "bert_dur", [1, 8, 768])]),
    "postAlbert": ("KokoroPostAlbert",
                   [("bert_dur", "fp16", [1, None, 768], [1, 8, 768], BERT),
                    ("input_ids", "int32", TOKENS, [1, 8], "input_ids"),
                    ("style_s", "fp16", [1, 128], [1, 128], STYLE_S),
                    ("speed", "fp16", [1], [1], "speed"),
                    ("attention_mask", "int32", TOKENS, [1, 8], None)],
                   [(DURATION, "duration", [1, 8]), (D, "d", [1, 8, 640]), (T_EN, "t_en", [1, 512, 8])]),
    "prosody": ("KokoroProsody_v2",
                [("en", "fp16", [1, 640, None], [1, 640, 16], EN),
                 ("style_s", "fp16", [1, 128], [1, 128], STYLE_S)],
                [(F0, "F0", [1, 32]), (N, "N", [1, 32])]),
    "noise": ("KokoroNoise_v2",
              [("F0_curve", "fp32", [1, None], [1, 32], F0),
               ("style_timbre", "fp32", [1, 128], [1, 128], STYLE_TIMBRE)],
              [(X_SOURCE[0], "x_source_0", [1, 256, 320]), (X_SOURCE[1], "x_source_1", [1, 128, 1921])]),
    "vocoder": ("KokoroVocoder",
                [("asr", "fp16", [1, 512, None], [1, 512, 16], ASR),
                 ("F0_curve", "fp16", [1, None], [1, 32], F0),
                 ("N_pred", "fp16", [1, None], [1, 32], N),
                 ("x_source_0", "fp16", [1, 256, None], [1, 256, 320], X_SOURCE[0]),
                 ("x_source_1", "fp16", [1, 128, None], [1, 128, 1921], X_SOURCE[1]),
                 ("style_timbre", "fp16", [1, 128], [1, 128], STYLE_TIMBRE)],
                [(X_PRE, "x_pre", [1, 22, 1921])]),
}
STAGE_ORDER = ["albert", "postAlbert", "alignment", "prosody", "noise", "vocoder", "tail"]
BUNDLES = {"albert": "KokoroAlbert", "postAlbert": "KokoroPostAlbert", "alignment": "KokoroAlignment",
           "prosody": "KokoroProsody_v2", "noise": "KokoroNoise_v2", "vocoder": "KokoroVocoder",
           "tail": "KokoroTail_v2"}


def needed_nodes(model, outputs, stops):
    """The nodes that compute `outputs` from `stops` and the initializers, in graph order."""
    producer = {o: k for k, n in enumerate(model.graph.node) for o in n.output}
    keep, pending = set(), list(outputs)
    while pending:
        name = pending.pop()
        if name in stops or name not in producer or producer[name] in keep:
            continue
        keep.add(producer[name])
        pending.extend(i for i in model.graph.node[producer[name]].input if i)
    return [model.graph.node[k] for k in sorted(keep)]


# The inputs a token count sizes (at most 512 tokens); frame counts (F0_curve, N_pred) have no bound.
TOKEN_INPUTS = {"input_ids", "attention_mask"}


def bind_inputs(translator, program, inputs):
    for name, dtype, shape, described, onnx_name in inputs:
        program.input(name, dtype, shape, described, upper=512 if name in TOKEN_INPUTS else None)
        if onnx_name is None:
            continue
        value = name
        if dtype == "fp16":
            value = program.op("cast", {"x": name, "dtype": program.text("fp32")}, ("fp32", shape))
        translator.bind(onnx_name, value)


def alignment_stage(program):
    """en and asr: frame f takes the column of the token whose durations' running sum first
    passes f (the product with the alignment matrix that the graph builds, as a gather)."""
    program.input("pred_dur", "int32", TOKENS, [1, 8], upper=512)
    program.input("d", "fp16", [1, None, 640], [1, 8, 640], upper=512)
    program.input("t_en", "fp16", [1, 512, None], [1, 512, 8], upper=512)
    i = lambda v: program.const(np.asarray(v, np.int32), "int32", "i")
    b = lambda v: program.const(np.asarray(v, np.bool_), "bool", "b")
    row = program.op("squeeze", {"x": "pred_dur", "axes": i([0])}, ("int32", [None]))
    ends = program.op("cumsum", {"x": row, "axis": i(0), "exclusive": b(False), "reverse": b(False)}, ("int32", [None]))
    total = program.op("reduce_sum", {"x": row, "axes": i([0]), "keep_dims": b(True)}, ("int32", [1]))
    frames = program.op("range_1d", {"start": i(0), "end": program.op("squeeze", {"x": total, "axes": i([0])}, ("int32", [])),
                                     "step": i(1)}, ("int32", [None]))
    column = program.op("expand_dims", {"x": frames, "axes": i([-1])}, ("int32", [None, 1]))
    passed = program.op("less_equal", {"x": ends, "y": column}, ("bool", [None, None]))
    counted = program.op("cast", {"x": passed, "dtype": program.text("int32")}, ("int32", [None, None]))
    token = program.op("reduce_sum", {"x": counted, "axes": i([1]), "keep_dims": b(False)}, ("int32", [None]))
    d32 = program.op("cast", {"x": "d", "dtype": program.text("fp32")}, ("fp32", [1, None, 640]))
    d_columns = program.op("transpose", {"x": d32, "perm": i([0, 2, 1])}, ("fp32", [1, 640, None]))
    t32 = program.op("cast", {"x": "t_en", "dtype": program.text("fp32")}, ("fp32", [1, 512, None]))
    en = program.op("gather", {"x": d_columns, "indices": token, "axis": i(2)}, ("fp32", [1, 640, None]))
    asr = program.op("gather", {"x": t32, "indices": token, "axis": i(2)}, ("fp32", [1, 512, None]))
    program.output(en, "en", [1, 640, 16])
    program.output(asr, "asr", [1, 512, 16])


def tail_stage(program, consts):
    """The inverse transform: magnitude exp(x[:11]) and phase sin(x[11:]) through the graph's
    inverse basis, overlap-added with hop 5; as the graph does, only the first 20 samples are
    divided by its window sum (where that is above the smallest normal float), everything is
    scaled by 4 and 10 samples are trimmed from each end."""
    program.input("x_pre", "fp32", [1, 22, None], [1, 22, 1921])
    i = lambda v: program.const(np.asarray(v, np.int32), "int32", "i")
    m = lambda v: program.const(np.asarray(v, np.bool_), "bool", "m")
    f = lambda v: program.const(np.asarray(v, np.float32), "fp32", "r")

    def cut(x, begin, end, begin_mask, end_mask, shape):
        return program.op("slice_by_index", {"x": x, "begin": i(begin), "end": i(end), "stride": i([1] * len(begin)),
                                             "begin_mask": m(begin_mask), "end_mask": m(end_mask)}, ("fp32", shape))

    magnitude = program.op("exp", {"x": cut("x_pre", [0, 0, 0], [0, 11, 0], [True, False, True], [True, False, True],
                                            [1, 11, None])}, ("fp32", [1, 11, None]))
    phase = program.op("sin", {"x": cut("x_pre", [0, 11, 0], [0, 0, 0], [True, False, True], [True, True, True],
                                        [1, 11, None])}, ("fp32", [1, 11, None]))
    real = program.op("mul", {"x": magnitude, "y": program.op("cos", {"x": phase}, ("fp32", [1, 11, None]))},
                      ("fp32", [1, 11, None]))
    imag = program.op("mul", {"x": magnitude, "y": program.op("sin", {"x": phase}, ("fp32", [1, 11, None]))},
                      ("fp32", [1, 11, None]))
    spectrum = program.op("concat", {"values": [real, imag], "axis": i(1), "interleave": m(False)}, ("fp32", [1, 22, None]))
    basis = program.const(consts[INVERSE_BASIS].astype(np.float32), "fp32", "w")
    frames = consts[INVERSE_BASIS].shape[2]
    signal = program.op("conv_transpose", {"x": spectrum, "weight": basis, "strides": i([HOP]),
                                           "pad_type": program.text("valid"), "pad": i([0, 0]),
                                           "dilations": i([1]), "groups": i(1)}, ("fp32", [1, 1, None]))
    window = consts[WINDOW_SUM].astype(np.float64)
    divisor = np.where(window > np.finfo(np.float32).tiny, window, 1.0)[TRIM:frames]
    head = cut(signal, [0, 0, TRIM], [0, 0, frames], [True, True, False], [True, True, False], [1, 1, frames - TRIM])
    head = program.op("real_div", {"x": head, "y": f(divisor.reshape(1, 1, -1))}, ("fp32", [1, 1, frames - TRIM]))
    rest = cut(signal, [0, 0, frames], [0, 0, -TRIM], [True, True, False], [True, True, False], [1, 1, None])
    joined = program.op("concat", {"values": [head, rest], "axis": i(2), "interleave": m(False)}, ("fp32", [1, 1, None]))
    scaled = program.op("mul", {"x": joined, "y": f(4.0)}, ("fp32", [1, 1, None]))
    audio = program.op("reshape", {"x": scaled, "shape": i([1, -1])}, ("fp32", [1, None]))
    program.output(audio, "audio", [1, 9600])
