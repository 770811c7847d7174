"""Writes the Conformer block of tools/mlbundle (writeConformerBlock) as an ONNX model of
standard opset-17 operators, in float32, for ONNX Runtime to run beside the interpreter.

    conformer_onnx.py FOLDER [LAYERS [int8]]

FOLDER holds settings.json (the block's description settings: frames, model, heads, ...) and
weights/NAME.npy, one array per weight as the bundle stores it (fp16 values widened to float32);
the model is written to FOLDER/conformer.onnx, input "features" [1, T, D], output "encoded".
With LAYERS (1 by default) it is that many blocks in sequence, each block's output the next
one's input, all of them on the one set of weights (an encoder's depth over one layer's weights:
the interpreter's side runs its one block as many times).

The graph follows the bundle's program operation by operation, in the same layout: linear is a
MatMul by the transposed weight plus the bias (as exporters write it), the pointwise and
depthwise convolutions are Conv, the norms LayerNormalization and BatchNormalization, silu is
x · sigmoid(x). The program's scalar constants are fp16, so they enter here rounded to fp16.
The position encodings and the band mask depend only on the settings; they are made in the graph
as the program makes them (range, exp, sin, cos, a band of ones, with Trilu), and ONNX Runtime
folds them into constants when the session loads.

With int8 the weights of the products (every linear and conv) are the bundle's int8 weights
(their values are scale × q with one scale per output channel, q within ±127, so each channel's
scale is its largest magnitude / 127), written as ONNX Runtime's dynamic quantization writes
them: the activations quantized at run time (DynamicQuantizeLinear, uint8 per tensor), then
MatMulInteger or ConvInteger with the int8 weight, the int32 result cast to float and scaled by
the activations' scale times the channel's.
"""
import json
import pathlib
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OPSET = 17


def half(value):
    """A scalar as the program's fp16 constant holds it."""
    return float(np.float16(value))


def quantized_channels(weight):
    """The int8 values and per-channel scales (along axis 0) of a weight of int8 values."""
    flat = weight.reshape(weight.shape[0], -1).astype(np.float64)
    scales = np.abs(flat).max(axis=1) / 127
    safe = np.where(scales > 0, scales, 1)
    q = np.clip(np.rint(flat / safe[:, None]), -127, 127).astype(np.int8)
    return q.reshape(weight.shape), scales.astype(np.float32)


class Graph:
    def __init__(self, weights, int8=False):
        self.weights = weights
        self.int8 = int8
        self.nodes = []
        self.initializers = {}
        self.prefix = ""  # of the node outputs of the block being written

    # Constants depend on the weights and settings alone, so blocks in sequence share them.
    def constant(self, name, value, dtype=np.float32):
        if name not in self.initializers:
            self.initializers[name] = numpy_helper.from_array(np.asarray(value, dtype=dtype), name)
        return name

    def weight(self, name, transform=lambda array: array):
        return self.constant(name, transform(self.weights[name]))

    def op(self, kind, inputs, name, **attributes):
        return self.op_outputs(kind, inputs, [name], **attributes)[0]

    # A node of several outputs; returns their names within the block.
    def op_outputs(self, kind, inputs, names, **attributes):
        outputs = [self.prefix + name for name in names]
        self.nodes.append(helper.make_node(kind, inputs, outputs, name=outputs[0], **attributes))
        return outputs

    def scalar_op(self, kind, x, value, name):
        return self.op(kind, [x, self.constant(name + "_y", half(value))], name)

    def reshape(self, x, shape, name):
        return self.op("Reshape", [x, self.constant(name + "_shape", shape, np.int64)], name)

    def transpose(self, x, perm, name):
        return self.op("Transpose", [x], name, perm=perm)

    def slice(self, x, starts, ends, axes, name):
        ints = lambda suffix, values: self.constant(name + suffix, values, np.int64)
        return self.op("Slice", [x, ints("_starts", starts), ints("_ends", ends), ints("_axes", axes)], name)

    def silu(self, x, name):
        return self.op("Mul", [x, self.op("Sigmoid", [x], name + "_sigmoid")], name)

    # x quantized as DynamicQuantizeLinear does it: uint8, one scale and zero point.
    def quantized_input(self, x, name):
        return self.op_outputs("DynamicQuantizeLinear", [x], [name + "_xq", name + "_xscale", name + "_xzero"])

    # The int32 result of an integer product as floats: times the input's scale and the channels'.
    def dequantized(self, product, x_scale, scales, name):
        floats = self.op("Cast", [product], name + "_float", to=TensorProto.FLOAT)
        scale = self.op("Mul", [x_scale, self.constant(name + "_wscale", scales)], name + "_scale")
        return self.op("Mul", [floats, scale], name + "_dequantized")

    def linear(self, x, name, bias=True):
        out = name if not bias else name + "_product"
        if self.int8:
            q, scales = quantized_channels(self.weights[name + "_weight"])
            xq, x_scale, x_zero = self.quantized_input(x, name)
            product = self.op("MatMulInteger", [xq, self.constant(name + "_wq", np.ascontiguousarray(q.T), np.int8), x_zero],
                              name + "_integer")
            product = self.dequantized(product, x_scale, scales, out)
        else:
            product = self.op("MatMul", [x, self.weight(name + "_weight", lambda w: np.ascontiguousarray(w.T))], out)
        return self.op("Add", [product, self.weight(name + "_bias")], name) if bias else product

    # A layer norm, its output named within the block or, given `output`, by that name alone.
    def layer_norm(self, x, epsilon, name, output=None):
        inputs = [x, self.weight(name + "_gamma"), self.weight(name + "_beta")]
        if output is None:
            return self.op("LayerNormalization", inputs, name, axis=-1, epsilon=half(epsilon))
        self.nodes.append(helper.make_node("LayerNormalization", inputs, [output], name=output, axis=-1,
                                           epsilon=half(epsilon)))
        return output

    def conv(self, x, name, kernel, pads=(0, 0), groups=1):
        options = dict(kernel_shape=[kernel], pads=list(pads), strides=[1], dilations=[1], group=groups)
        if not self.int8:
            return self.op("Conv", [x, self.weight(name + "_weight"), self.weight(name + "_bias")], name, **options)
        q, scales = quantized_channels(self.weights[name + "_weight"])
        xq, x_scale, x_zero = self.quantized_input(x, name)
        product = self.op("ConvInteger", [xq, self.constant(name + "_wq", q, np.int8), x_zero], name + "_integer",
                          **options)
        product = self.dequantized(product, x_scale, scales.reshape(-1, 1), name)
        return self.op("Add", [product, self.weight(name + "_bias", lambda b: b.reshape(-1, 1))], name)


class ConformerGraph:
    def __init__(self, settings, weights, int8=False):
        self.g = Graph(weights, int8)
        self.T, self.D, self.H = int(settings["frames"]), int(settings["model"]), int(settings["heads"])
        self.kernel = int(settings["kernel"])
        self.left, self.right = int(settings["left"]), int(settings["right"])
        self.base, self.epsilon, self.penalty = settings["base"], settings["epsilon"], settings["mask_penalty"]
        self.dk = self.D // self.H

    # `layers` blocks from `features`, the last one's output named "encoded".
    def write(self, features, layers=1):
        x = features
        for layer in range(layers):
            self.g.prefix = "l%d_" % layer if layers > 1 else ""
            x = self.block(x, "encoded" if layer == layers - 1 else self.g.prefix + "encoded")
        return x

    def block(self, x, output):
        g, eps = self.g, self.epsilon
        x = self.half_step(x, "ff1")
        x = g.op("Add", [x, self.attention(g.layer_norm(x, eps, "attn_norm"))], "after_attn")
        x = g.op("Add", [x, self.convolution(g.layer_norm(x, eps, "conv_norm"))], "after_conv")
        x = self.half_step(x, "ff2")
        return g.layer_norm(x, eps, "final_norm", output=output)

    # x + ½ FF(LN(x)).
    def half_step(self, x, name):
        g = self.g
        h = g.layer_norm(x, self.epsilon, name + "_norm")
        h = g.silu(g.linear(h, name + "_up"), name + "_silu")
        h = g.scalar_op("Mul", g.linear(h, name + "_down"), 0.5, name + "_half")
        return g.op("Add", [x, h], name + "_out")

    # [1, T, D] -> [1, H, T, dk].
    def heads(self, x, name):
        return self.g.transpose(self.g.reshape(x, [1, self.T, self.H, self.dk], name + "_heads"), [0, 2, 1, 3],
                                name + "_t")

    def range(self, start, end, step, name):
        g = self.g
        ints = lambda suffix, value: g.constant(name + suffix, value, np.int32)
        values = g.op("Range", [ints("_start", start), ints("_end", end), ints("_step", step)], name + "_int")
        return g.op("Cast", [values], name, to=TensorProto.FLOAT)

    # The sinusoidal encodings of the relative positions T − 1 down to −(T − 1): [2T − 1, D].
    def position_encodings(self):
        g, T, D = self.g, self.T, self.D
        P, halfD = 2 * T - 1, D // 2
        positions = g.reshape(self.range(T - 1, -T, -1, "positions"), [P, 1], "positions_column")
        exponents = self.range(0, D, 2, "exponents")
        scaled = g.scalar_op("Mul", exponents, -np.log(self.base) / D, "exponents_scaled")
        frequencies = g.op("Exp", [scaled], "frequencies")
        angles = g.op("Mul", [positions, frequencies], "angles")
        pairs = []
        for kind in ("Sin", "Cos"):
            name = "angle_" + kind.lower()
            pairs.append(g.reshape(g.op(kind, [angles], name), [P, halfD, 1], name + "_column"))
        stacked = g.op("Concat", pairs, "encoding_pairs", axis=2)
        return g.reshape(stacked, [P, D], "encodings")

    # penalty × (band − 1): 0 inside the band of `left` frames back and `right` ahead.
    def mask_bias(self):
        g, T = self.g, self.T
        ones = g.op("ConstantOfShape", [g.constant("ones_shape", [T, T], np.int64)], "ones",
                    value=numpy_helper.from_array(np.ones(1, np.float32)))
        # Trilu keeps s − t >= k above (upper = 1) and s − t <= k below (upper = 0).
        back = g.op("Trilu", [ones, g.constant("band_lower", -self.left, np.int64)], "band_back", upper=1)
        band = g.op("Trilu", [back, g.constant("band_upper", self.right, np.int64)], "band", upper=0)
        return g.scalar_op("Mul", g.scalar_op("Sub", band, 1, "band_outside"), self.penalty, "mask_bias")

    # scores[t, j] of the 2T − 1 positions -> [t, s] at position j = T − 1 − (t − s): one zero in
    # front of each row, the rows refolded to [2T, T], the first dropped, refolded back, and the
    # first T columns kept.
    def relative_shift(self, scores):
        g, T, H = self.g, self.T, self.H
        P = 2 * T - 1
        padded = g.op("Pad", [scores, g.constant("shift_pad", [0, 0, 0, 1, 0, 0, 0, 0], np.int64),
                              g.constant("shift_value", 0.0)], "shift_padded", mode="constant")
        folded = g.reshape(padded, [1, H, P + 1, T], "shift_folded")
        dropped = g.slice(folded, [1], [P + 1], [2], "shift_dropped")
        unfolded = g.reshape(dropped, [1, H, T, P], "shift_unfolded")
        return g.slice(unfolded, [0], [T], [3], "shift_kept")

    def attention(self, h):
        g, T, D, H, dk = self.g, self.T, self.D, self.H, self.dk
        P = 2 * T - 1
        q = g.reshape(g.linear(h, "attn_q"), [1, T, H, dk], "attn_q_heads")
        k = self.heads(g.linear(h, "attn_k"), "attn_k")
        v = self.heads(g.linear(h, "attn_v"), "attn_v")
        qu = g.transpose(g.op("Add", [q, g.weight("attn_pos_bias_u")], "attn_qu"), [0, 2, 1, 3], "attn_qu_t")
        qv = g.transpose(g.op("Add", [q, g.weight("attn_pos_bias_v")], "attn_qv"), [0, 2, 1, 3], "attn_qv_t")

        p = g.reshape(g.linear(self.position_encodings(), "attn_pos", bias=False), [P, H, dk], "attn_pos_heads")
        pt = g.transpose(p, [1, 2, 0], "attn_pos_t")  # [H, dk, 2T − 1]

        content = g.op("MatMul", [qu, g.transpose(k, [0, 1, 3, 2], "attn_k_tt")], "scores_content")
        position = self.relative_shift(g.op("MatMul", [qv, pt], "scores_position"))
        scores = g.op("Add", [content, position], "scores_sum")
        scores = g.scalar_op("Mul", scores, 1 / np.sqrt(dk), "scores_scaled")
        scores = g.op("Add", [scores, self.mask_bias()], "scores_masked")
        weights = g.op("Softmax", [scores], "attn_weights", axis=-1)
        context = g.op("MatMul", [weights, v], "attn_context")
        joined = g.reshape(g.transpose(context, [0, 2, 1, 3], "attn_context_t"), [1, T, D], "attn_joined")
        return g.linear(joined, "attn_out")

    def convolution(self, h):
        g, D = self.g, self.D
        channels = g.transpose(h, [0, 2, 1], "conv_in")  # [1, D, T]
        widened = g.conv(channels, "conv_pw1", 1)
        glu_a, glu_b = g.op_outputs("Split", [widened, g.constant("glu_split", [D, D], np.int64)], ["glu_a", "glu_b"],
                                    axis=1)
        glu = g.op("Mul", [glu_a, g.op("Sigmoid", [glu_b], "glu_gate")], "glu")
        side = (self.kernel - 1) // 2
        x = g.conv(glu, "conv_dw", self.kernel, pads=(side, side), groups=D)
        bn = "conv_bn"
        x = g.op("BatchNormalization", [x] + [g.weight(bn + "_" + part) for part in ("gamma", "beta", "mean", "variance")],
                 bn, epsilon=half(self.epsilon))
        x = g.conv(g.silu(x, "conv_silu"), "conv_pw2", 1)
        return g.transpose(x, [0, 2, 1], "conv_out")


def main():
    folder = pathlib.Path(sys.argv[1])
    settings = json.loads((folder / "settings.json").read_text())
    weights = {path.stem: np.load(path) for path in (folder / "weights").glob("*.npy")}
    block = ConformerGraph(settings, weights, len(sys.argv) > 3 and sys.argv[3] == "int8")
    shape = [1, block.T, block.D]
    encoded = block.write("features", int(sys.argv[2]) if len(sys.argv) > 2 else 1)
    graph = helper.make_graph(block.g.nodes, "conformer_block",
                              [helper.make_tensor_value_info("features", TensorProto.FLOAT, shape)],
                              [helper.make_tensor_value_info(encoded, TensorProto.FLOAT, shape)],
                              list(block.g.initializers.values()))
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)], producer_name="quendra-bench")
    onnx.checker.check_model(model)
    onnx.save(model, str(folder / "conformer.onnx"))


if __name__ == "__main__":
    main()
