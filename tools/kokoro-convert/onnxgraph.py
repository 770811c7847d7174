"""Translates a part of an ONNX graph, node by node, into ML-program operations (milbundle.Program).

Values computed from initializers alone are folded here with numpy (onnx's reference evaluator);
everything else becomes an operation of the ios17 set, in single precision. Integer values are
int32 (ONNX's int64 shapes and indices fit: Kokoro's lengths are at most a few hundred thousand).
Declared shapes come from the graph run on two lengths: a size that differs between them is
flexible."""

import numpy as np
import onnx
from onnx import helper, numpy_helper
from onnx.reference import ReferenceEvaluator

FLOAT_TYPES = {1: "fp32", 10: "fp32", 11: "fp32"}


def attributes(node):
    return {a.name: helper.get_attribute_value(a) for a in node.attribute}


def mil_dtype(array_or_onnx_type):
    if isinstance(array_or_onnx_type, int):
        return FLOAT_TYPES.get(array_or_onnx_type, "bool" if array_or_onnx_type == 9 else "int32")
    kind = np.asarray(array_or_onnx_type).dtype
    if kind == np.bool_:
        return "bool"
    return "fp32" if np.issubdtype(kind, np.floating) else "int32"


def as_mil_array(array):
    array = np.asarray(array)
    if array.dtype == np.bool_:
        return array
    if np.issubdtype(array.dtype, np.floating):
        return array.astype(np.float32)
    return np.clip(array, -2**31, 2**31 - 1).astype(np.int32)


class Translator:
    def __init__(self, model, program, shapes, dtypes):
        self.model = model
        self.program = program
        self.shapes = shapes  # ONNX value name -> list of int or None
        self.output_dtypes = dtypes  # ONNX value name -> fp32, int32 or bool
        self.consts = {i.name: numpy_helper.to_array(i) for i in model.graph.initializer}
        self.values = {}  # ONNX value name -> MIL value name

    # -- values ---------------------------------------------------------------------------
    def bind(self, onnx_name, mil_name):
        self.values[onnx_name] = mil_name

    def is_const(self, name):
        return name == "" or name in self.consts

    def mil(self, name, like=None):
        """The MIL value of an ONNX value, emitting a constant on first use."""
        if name in self.values:
            return self.values[name]
        array = as_mil_array(self.consts[name])
        if like is not None and mil_dtype(array) != self.dtype(like) and self.dtype(like) != "bool" and mil_dtype(array) != "bool":
            array = array.astype(np.float32 if self.dtype(like) == "fp32" else np.int32)
        value = self.program.const(array, mil_dtype(array))
        self.values[name] = value
        return value

    def dtype(self, mil_name):
        return self.program.types[mil_name][0]

    def shape(self, onnx_name):
        if onnx_name in self.shapes:
            return self.shapes[onnx_name]
        return list(np.asarray(self.consts[onnx_name]).shape)

    def ints(self, values):
        return self.program.const(np.asarray(values, dtype=np.int32), "int32", "i")

    def scalar_int(self, value):
        return self.program.const(np.asarray(value, dtype=np.int32), "int32", "i")

    def real(self, value):
        return self.program.const(np.asarray(value, dtype=np.float32), "fp32", "r")

    def flag(self, value):
        return self.program.const(np.asarray(value, dtype=np.bool_), "bool", "b")

    # -- folding ----------------------------------------------------------------------------
    def fold(self, node):
        graph = helper.make_graph([node], "fold", [], [helper.make_tensor_value_info(o, 1, None) for o in node.output])
        for name in node.input:
            if name:
                graph.initializer.append(numpy_helper.from_array(self.consts[name], name))
        model = helper.make_model(graph, opset_imports=self.model.opset_import)
        results = ReferenceEvaluator(model).run(None, {})
        for name, value in zip(node.output, results):
            self.consts[name] = np.asarray(value)

    # -- nodes ------------------------------------------------------------------------------
    def run(self, nodes):
        # The numerators of divisions whose quotient goes to Atan: the graph's two-argument arc
        # tangent (atan(y / x), plus or minus pi where x < 0, the sign taken from y > 0).
        quotients = {n.output[0]: n.input[0] for n in nodes if n.op_type == "Div"}
        self.atan_numerators = {quotients[n.input[0]] for n in nodes if n.op_type == "Atan" and n.input[0] in quotients}
        for node in nodes:
            if node.op_type == "Constant":
                self.fold(node)
                continue
            if all(self.is_const(i) for i in node.input) and node.op_type not in ("RandomNormalLike", "RandomUniformLike"):
                self.fold(node)
                continue
            if node.op_type == "Shape" and all(d is not None for d in self.shape(node.input[0])):
                self.consts[node.output[0]] = np.asarray(self.shape(node.input[0]), dtype=np.int64)
                continue
            handler = getattr(self, "op_" + node.op_type, None)
            if handler is None:
                raise NotImplementedError(f"no translation for {node.op_type} ({node.name})")
            handler(node, attributes(node))

    def out(self, node, index=0, dtype=None):
        name = node.output[index]
        if dtype is None:
            dtype = self.output_dtypes.get(name, "fp32")
        return (dtype, self.shape(name))

    def emit(self, node, kind, args, dtype):
        value = self.program.op(kind, args, self.out(node, 0, dtype))
        self.bind(node.output[0], value)
        return value

    def same_type(self, node, kind, x="x"):
        first = self.mil(node.input[0])
        return self.emit(node, kind, {x: first}, self.dtype(first))

    def binary(self, node, kind, result=None):
        a, b = node.input[0], node.input[1]
        if self.is_const(a) and not self.is_const(b):
            y = self.mil(b)
            x = self.mil(a, like=y)
        else:
            x = self.mil(a)
            y = self.mil(b, like=x)
        return self.emit(node, kind, {"x": x, "y": y}, result or self.dtype(x))

    def op_Add(self, node, a): self.binary(node, "add")
    def op_Sub(self, node, a): self.binary(node, "sub")
    def op_Mul(self, node, a): self.binary(node, "mul")
    def op_Pow(self, node, a): self.binary(node, "pow")
    def op_Equal(self, node, a): self.binary(node, "equal", "bool")
    def op_Greater(self, node, a):
        # In the graph's arc tangent a y of exactly 0 with x < 0 (the DC and Nyquist bins of a
        # spectrum whose real part is negative) gets -pi, where atan2(+0, x < 0) is +pi; which of
        # the two a bin gets then hangs on the sign of a rounding residue. y >= 0 gives atan2's
        # value, the same on every runtime.
        zero = self.is_const(node.input[1]) and np.all(np.asarray(self.consts[node.input[1]]) == 0)
        kind = "greater_equal" if zero and node.input[0] in self.atan_numerators else "greater"
        self.binary(node, kind, "bool")
    def op_Less(self, node, a): self.binary(node, "less", "bool")
    def op_GreaterOrEqual(self, node, a): self.binary(node, "greater_equal", "bool")
    def op_And(self, node, a): self.binary(node, "logical_and", "bool")

    def op_Div(self, node, a):
        first = self.mil(node.input[0]) if not self.is_const(node.input[0]) else None
        kind = "floor_div" if first is not None and self.dtype(first) == "int32" else "real_div"
        self.binary(node, kind)

    def op_Sqrt(self, node, a): self.same_type(node, "sqrt")
    def op_Sin(self, node, a): self.same_type(node, "sin")
    def op_Cos(self, node, a): self.same_type(node, "cos")
    def op_Tanh(self, node, a): self.same_type(node, "tanh")
    def op_Exp(self, node, a): self.same_type(node, "exp")
    def op_Atan(self, node, a): self.same_type(node, "atan")
    def op_Sigmoid(self, node, a): self.same_type(node, "sigmoid")
    def op_Floor(self, node, a): self.same_type(node, "floor")
    def op_Erf(self, node, a): self.same_type(node, "erf")

    def op_Round(self, node, a):
        # ONNX rounds halves to even; round() of the operation set rounds them away from zero.
        x = self.mil(node.input[0])
        half = self.program.op("mul", {"x": x, "y": self.real(0.5)}, self.out(node))
        halves = self.program.op("round", {"x": half}, self.out(node))
        even = self.program.op("mul", {"x": halves, "y": self.real(2.0)}, self.out(node))
        rounded = self.program.op("round", {"x": x}, self.out(node))
        tie = self.program.op("equal", {"x": self.program.op("abs", {"x": self.program.op("sub", {"x": x, "y": self.program.op("floor", {"x": x}, self.out(node))}, self.out(node))}, self.out(node)), "y": self.real(0.5)}, ("bool", self.shape(node.output[0])))
        self.bind(node.output[0], self.program.op("select", {"cond": tie, "a": even, "b": rounded}, self.out(node)))

    def op_LeakyRelu(self, node, a):
        x = self.mil(node.input[0])
        self.emit(node, "leaky_relu", {"x": x, "alpha": self.real(a.get("alpha", 0.01))}, "fp32")

    def op_Softmax(self, node, a):
        x = self.mil(node.input[0])
        self.emit(node, "softmax", {"x": x, "axis": self.scalar_int(a.get("axis", -1))}, "fp32")

    def op_Cast(self, node, a):
        x = self.mil(node.input[0])
        to = mil_dtype(a["to"])
        self.emit(node, "cast", {"x": x, "dtype": self.program.text(to)}, to)

    def op_Unsqueeze(self, node, a):
        x = self.mil(node.input[0])
        self.emit(node, "expand_dims", {"x": x, "axes": self.ints(self.consts[node.input[1]])}, self.dtype(x))

    def op_Squeeze(self, node, a):
        x = self.mil(node.input[0])
        self.emit(node, "squeeze", {"x": x, "axes": self.ints(self.consts[node.input[1]])}, self.dtype(x))

    def op_Transpose(self, node, a):
        x = self.mil(node.input[0])
        self.emit(node, "transpose", {"x": x, "perm": self.ints(a["perm"])}, self.dtype(x))

    def op_Reshape(self, node, a):
        x = self.mil(node.input[0])
        if self.is_const(node.input[1]):
            target = [int(v) for v in self.consts[node.input[1]]]
            given = self.shape(node.input[0])
            copied = [k for k, v in enumerate(target) if v == 0 and given[k] is None]
            for k, v in enumerate(target):
                if v == 0 and given[k] is not None:
                    target[k] = given[k]
            if not copied:
                shape = self.ints(target)
            else:
                # a size 0 copies x's own; a flexible one is read from x's shape as it runs
                sizes = self.program.op("shape", {"x": x}, ("int32", [len(given)]))
                parts = [self.program.op("gather", {"x": sizes, "indices": self.ints([k]), "axis": self.scalar_int(0)},
                                         ("int32", [1])) if k in copied else self.ints([v]) for k, v in enumerate(target)]
                shape = self.program.op("concat", {"values": parts, "axis": self.scalar_int(0),
                                                   "interleave": self.flag(False)}, ("int32", [len(target)]))
        else:
            shape = self.mil(node.input[1])
        self.emit(node, "reshape", {"x": x, "shape": shape}, self.dtype(x))

    def op_Concat(self, node, a):
        parts = [self.mil(n) for n in node.input if not self.is_const(n)]
        kind = self.dtype(parts[0]) if parts else "int32"
        values = [self.mil(n) if not self.is_const(n) else self.program.const(
            as_mil_array(self.consts[n]).astype(np.float32 if kind == "fp32" else np.int32), kind) for n in node.input]
        self.emit(node, "concat", {"values": values, "axis": self.scalar_int(a["axis"]),
                                   "interleave": self.flag(False)}, kind)

    def op_Gather(self, node, a):
        x = self.mil(node.input[0])
        axis = a.get("axis", 0)
        if self.is_const(node.input[1]):
            indices = np.asarray(self.consts[node.input[1]])
            size = self.shape(node.input[0])[axis]
            if (indices < 0).any():
                if size is None:
                    raise NotImplementedError("negative gather index on a flexible axis")
                indices = np.where(indices < 0, indices + size, indices)
            index = self.program.const(indices.astype(np.int32), "int32", "i")
        else:
            index = self.mil(node.input[1])
        self.emit(node, "gather", {"x": x, "indices": index, "axis": self.scalar_int(axis)}, self.dtype(x))

    def bound_values(self, name, count):
        """A slice bound: its values when constant, else the MIL value (a [count] int32 tensor)."""
        if self.is_const(name):
            return [int(v) for v in self.consts[name]]
        value = self.mil(name)
        if self.dtype(value) != "int32":
            value = self.program.op("cast", {"x": value, "dtype": self.program.text("int32")}, ("int32", [count]))
        return value

    def op_Slice(self, node, a):
        x = self.mil(node.input[0])
        rank = len(self.shape(node.input[0]))
        axes = [int(v) for v in self.consts[node.input[3]]] if len(node.input) > 3 and node.input[3] else None
        steps = [int(v) for v in self.consts[node.input[4]]] if len(node.input) > 4 and node.input[4] else None
        count = len(axes) if axes is not None else len(self.shape(node.input[1]))
        axes = axes if axes is not None else list(range(count))
        steps = steps if steps is not None else [1] * count
        if any(st != 1 for st in steps):
            raise NotImplementedError("slice with a step")
        starts = self.bound_values(node.input[1], count)
        ends = self.bound_values(node.input[2], count)
        begin_mask, end_mask = [True] * rank, [True] * rank

        def vector(bound, is_end):
            values = [0] * rank
            pieces = None if isinstance(bound, list) else bound
            for k, ax in enumerate(axes):
                ax %= rank
                if pieces is not None:
                    (end_mask if is_end else begin_mask)[ax] = False
                    continue
                v = bound[k]
                if is_end and v >= 2**31 - 1:
                    end_mask[ax] = True
                else:
                    values[ax] = max(min(v, 2**31 - 1), -2**31)
                    (end_mask if is_end else begin_mask)[ax] = False
            if pieces is None:
                return self.ints(values)
            if rank == count == 1:
                return pieces
            if count != 1:
                raise NotImplementedError(f"computed bounds on several axes ({node.name})")
            parts = [pieces if ax == axes[0] % rank else self.ints([0]) for ax in range(rank)]
            return self.program.op("concat", {"values": parts, "axis": self.scalar_int(0),
                                              "interleave": self.flag(False)}, ("int32", [rank]))

        begin, end = vector(starts, False), vector(ends, True)
        self.emit(node, "slice_by_index", {"x": x, "begin": begin, "end": end, "stride": self.ints([1] * rank),
                                           "begin_mask": self.program.const(np.asarray(begin_mask), "bool", "m"),
                                           "end_mask": self.program.const(np.asarray(end_mask), "bool", "m")},
                  self.dtype(x))

    def reduce(self, node, a, kind):
        x = self.mil(node.input[0])
        axes = a.get("axes")
        if axes is None and len(node.input) > 1:
            axes = [int(v) for v in self.consts[node.input[1]]]
        self.emit(node, kind, {"x": x, "axes": self.ints(axes), "keep_dims": self.flag(bool(a.get("keepdims", 1)))},
                  self.dtype(x))

    def op_ReduceMean(self, node, a): self.reduce(node, a, "reduce_mean")
    def op_ReduceSum(self, node, a): self.reduce(node, a, "reduce_sum")

    def op_MatMul(self, node, a):
        x, y = node.input
        if self.is_const(y) and len(self.consts[y].shape) == 2:
            weight = self.program.const(self.consts[y].T.astype(np.float32), "fp32", "w")
            self.emit(node, "linear", {"x": self.mil(x), "weight": weight}, "fp32")
            return
        self.emit(node, "matmul", {"x": self.mil(x), "y": self.mil(y), "transpose_x": self.flag(False),
                                   "transpose_y": self.flag(False)}, "fp32")

    def op_Gemm(self, node, a):
        if a.get("transA", 0) or a.get("alpha", 1.0) != 1.0 or a.get("beta", 1.0) != 1.0:
            raise NotImplementedError("Gemm with transA, alpha or beta")
        w = self.consts[node.input[1]]
        w = w if a.get("transB", 0) else w.T
        args = {"x": self.mil(node.input[0]), "weight": self.program.const(w.astype(np.float32), "fp32", "w")}
        if len(node.input) > 2 and node.input[2]:
            args["bias"] = self.program.const(self.consts[node.input[2]].astype(np.float32), "fp32", "w")
        self.emit(node, "linear", args, "fp32")

    def convolution(self, node, a, kind, pads):
        args = {"x": self.mil(node.input[0]),
                "weight": self.program.const(self.consts[node.input[1]].astype(np.float32), "fp32", "w")}
        if len(node.input) > 2 and node.input[2]:
            args["bias"] = self.program.const(self.consts[node.input[2]].astype(np.float32), "fp32", "w")
        spatial = len(self.consts[node.input[1]].shape) - 2
        args.update({"strides": self.ints(a.get("strides", [1] * spatial)), "pad_type": self.program.text("custom"),
                     "pad": self.ints(pads), "dilations": self.ints(a.get("dilations", [1] * spatial)),
                     "groups": self.scalar_int(a.get("group", 1))})
        self.emit(node, kind, args, "fp32")

    @staticmethod
    def pairs(pads):
        half = len(pads) // 2
        return [v for k in range(half) for v in (pads[k], pads[half + k])]

    def op_Conv(self, node, a):
        spatial = len(self.consts[node.input[1]].shape) - 2
        self.convolution(node, a, "conv", self.pairs(a.get("pads", [0] * 2 * spatial)))

    def op_ConvTranspose(self, node, a):
        spatial = len(self.consts[node.input[1]].shape) - 2
        pads = self.pairs(a.get("pads", [0] * 2 * spatial))
        # output_padding adds positions at the end of the full result: the same as cropping less there.
        for k, extra in enumerate(a.get("output_padding", [0] * spatial)):
            if extra > pads[2 * k + 1]:
                raise NotImplementedError("output padding beyond the end padding")
            pads[2 * k + 1] -= extra
        self.convolution(node, a, "conv_transpose", pads)

    def op_LayerNormalization(self, node, a):
        axis = a.get("axis", -1)
        rank = len(self.shape(node.input[0]))
        axes = list(range(axis % rank, rank))
        args = {"x": self.mil(node.input[0]), "axes": self.ints(axes),
                "gamma": self.program.const(self.consts[node.input[1]].astype(np.float32), "fp32", "w"),
                "epsilon": self.real(a.get("epsilon", 1e-5))}
        if len(node.input) > 2 and node.input[2]:
            args["beta"] = self.program.const(self.consts[node.input[2]].astype(np.float32), "fp32", "w")
        self.emit(node, "layer_norm", args, "fp32")

    def op_LSTM(self, node, a):
        if a.get("direction", b"forward") not in (b"bidirectional", "bidirectional"):
            raise NotImplementedError("only bidirectional LSTM layers are translated")
        hidden = a["hidden_size"]
        W, R, B = (self.consts[n] for n in node.input[1:4])

        def reorder(m):  # ONNX stacks the gates i, o, f, c; the operation set i, f, o, c
            i, o, f, c = np.split(m, 4, axis=0)
            return np.concatenate([i, f, o, c], axis=0).astype(np.float32)

        args = {"x": self.mil(node.input[0])}
        for direction, suffix in ((0, ""), (1, "_back")):
            args["weight_ih" + suffix] = self.program.const(reorder(W[direction]), "fp32", "w")
            args["weight_hh" + suffix] = self.program.const(reorder(R[direction]), "fp32", "w")
            args["bias" + suffix] = self.program.const(reorder(B[direction][:4 * hidden] + B[direction][4 * hidden:]),
                                                       "fp32", "w")
        zeros = self.program.const(np.zeros((1, 2 * hidden), np.float32), "fp32", "z")
        args.update({"initial_h": zeros, "initial_c": zeros, "direction": self.program.text("bidirectional"),
                     "output_sequence": self.flag(True), "recurrent_activation": self.program.text("sigmoid"),
                     "cell_activation": self.program.text("tanh"), "activation": self.program.text("tanh")})
        steps = self.shape(node.output[0])[0]
        y, _, _ = self.program.op("lstm", args, [("fp32", [steps, 1, 2 * hidden]), ("fp32", [1, 2 * hidden]),
                                                 ("fp32", [1, 2 * hidden])])
        split = self.program.op("reshape", {"x": y, "shape": self.ints([-1, 1, 2, hidden])},
                                ("fp32", [steps, 1, 2, hidden]))
        self.emit(node, "transpose", {"x": split, "perm": self.ints([0, 2, 1, 3])}, "fp32")

    def op_Where(self, node, a):
        cond = self.mil(node.input[0])
        x, y = node.input[1], node.input[2]
        ref = self.mil(x) if not self.is_const(x) else (self.mil(y) if not self.is_const(y) else None)
        self.emit(node, "select", {"cond": cond, "a": self.mil(x, like=ref), "b": self.mil(y, like=ref)},
                  self.dtype(ref) if ref else "int32")

    def op_ConstantOfShape(self, node, a):
        value = numpy_helper.to_array(a["value"]) if "value" in a else np.zeros(1, np.float32)
        kind = mil_dtype(value)
        self.emit(node, "fill", {"shape": self.mil(node.input[0]),
                                 "value": self.program.const(as_mil_array(value).reshape(()), kind)}, kind)

    def op_Expand(self, node, a):
        x = self.mil(node.input[0])
        kind = self.dtype(x)
        zero = self.program.op("fill", {"shape": self.mil(node.input[1]),
                                        "value": self.program.const(np.asarray(0, np.float32 if kind == "fp32" else np.int32), kind)},
                               (kind, [None] * len(self.shape(node.output[0]))))
        self.emit(node, "add", {"x": x, "y": zero}, kind)

    def op_Shape(self, node, a):
        self.emit(node, "shape", {"x": self.mil(node.input[0])}, "int32")

    def op_Range(self, node, a):
        start, end, step = (self.mil(n) for n in node.input)
        self.emit(node, "range_1d", {"start": start, "end": end, "step": step}, "int32")

    def op_CumSum(self, node, a):
        self.emit(node, "cumsum", {"x": self.mil(node.input[0]), "axis": self.scalar_int(int(self.consts[node.input[1]])),
                                   "exclusive": self.flag(bool(a.get("exclusive", 0))),
                                   "reverse": self.flag(bool(a.get("reverse", 0)))}, self.dtype(self.mil(node.input[0])))

    def op_Clip(self, node, a):
        x = self.mil(node.input[0])
        value = x
        if len(node.input) > 1 and node.input[1]:
            value = self.program.op("maximum", {"x": value, "y": self.mil(node.input[1], like=x)}, self.out(node, 0, self.dtype(x)))
        if len(node.input) > 2 and node.input[2]:
            value = self.program.op("minimum", {"x": value, "y": self.mil(node.input[2], like=x)}, self.out(node, 0, self.dtype(x)))
        self.bind(node.output[0], value)

    def op_Pad(self, node, a):
        mode = a.get("mode", b"constant")
        mode = mode.decode() if isinstance(mode, bytes) else mode
        pads = [int(v) for v in self.consts[node.input[1]]]
        self.emit(node, "pad", {"x": self.mil(node.input[0]), "pad": self.ints(self.pairs(pads)),
                                "mode": self.program.text(mode), "constant_val": self.real(0.0)}, "fp32")

    def op_Resize(self, node, a):
        scales = [float(v) for v in self.consts[node.input[2]]]
        mode = a.get("mode", b"nearest").decode()
        transform = a.get("coordinate_transformation_mode", b"half_pixel").decode()
        if len(scales) != 3 or scales[:2] != [1.0, 1.0]:
            raise NotImplementedError(f"resize of scales {scales}")
        x = self.mil(node.input[0])
        factor = scales[2]
        if mode == "nearest" and factor == int(factor):
            self.emit(node, "upsample_nearest_neighbor", {"x": x, "scale_factor_height": self.real(1.0),
                                                          "scale_factor_width": self.real(factor)}, "fp32")
        elif mode == "linear" and transform == "half_pixel" and factor == int(factor):
            self.emit(node, "upsample_bilinear", {"x": x, "scale_factor_height": self.real(1.0),
                                                  "scale_factor_width": self.real(factor),
                                                  "align_corners": self.flag(False),
                                                  "half_pixel_centers": self.flag(True)}, "fp32")
        elif mode == "linear" and transform == "half_pixel" and abs(1 / factor - round(1 / factor)) < 1e-3 and round(1 / factor) % 2 == 0:
            # Downsampling by an even whole factor k with half-pixel centres: each output is the
            # mean of the two middle inputs of its k.
            k = int(round(1 / factor))
            channels = self.shape(node.input[0])[1]
            frames = self.program.op("reshape", {"x": x, "shape": self.ints([1, channels, -1, k])},
                                     ("fp32", [1, channels, None, k]))
            middle = self.program.op("slice_by_index", {"x": frames, "begin": self.ints([0, 0, 0, k // 2 - 1]),
                                                        "end": self.ints([0, 0, 0, k // 2 + 1]),
                                                        "stride": self.ints([1, 1, 1, 1]),
                                                        "begin_mask": self.program.const(np.asarray([True, True, True, False]), "bool", "m"),
                                                        "end_mask": self.program.const(np.asarray([True, True, True, False]), "bool", "m")},
                                     ("fp32", [1, channels, None, 2]))
            self.emit(node, "reduce_mean", {"x": middle, "axes": self.ints([3]), "keep_dims": self.flag(False)}, "fp32")
        else:
            raise NotImplementedError(f"resize {mode} {transform} by {factor}")

    def op_STFT(self, node, a):
        # A one-sided STFT of a [1, L] or [1, L, 1] signal: a convolution with the windowed cosine and
        # negated sine rows, laid out as ONNX gives it, [1, frames, bins, 2].
        step = int(self.consts[node.input[1]])
        window = self.consts[node.input[2]].astype(np.float64)
        length = len(window)
        bins = length // 2 + 1
        n = np.arange(length)
        k = np.arange(bins)[:, None]
        real = np.cos(2 * np.pi * k * n / length) * window
        imag = -np.sin(2 * np.pi * k * n / length) * window
        basis = np.concatenate([real, imag])[:, None, :].astype(np.float32)
        x = self.mil(node.input[0])
        if len(self.shape(node.input[0])) == 2:  # [1, L]
            signal = self.program.op("expand_dims", {"x": x, "axes": self.ints([1])}, ("fp32", [1, 1, None]))
        else:  # [1, L, 1]
            signal = self.program.op("transpose", {"x": x, "perm": self.ints([0, 2, 1])}, ("fp32", [1, 1, None]))
        spectrum = self.program.op("conv", {"x": signal, "weight": self.program.const(basis, "fp32", "w"),
                                            "strides": self.ints([step]), "pad_type": self.program.text("valid"),
                                            "pad": self.ints([0, 0]), "dilations": self.ints([1]),
                                            "groups": self.scalar_int(1)}, ("fp32", [1, 2 * bins, None]))
        parts = self.program.op("reshape", {"x": spectrum, "shape": self.ints([1, 2, bins, -1])},
                                ("fp32", [1, 2, bins, None]))
        self.emit(node, "transpose", {"x": parts, "perm": self.ints([0, 3, 2, 1])}, "fp32")
