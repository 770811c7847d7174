"""Runs an ONNX graph node by node in torch, eagerly, so that its outputs can be differentiated
with respect to its inputs (the style, for style_fit.py). It knows the operations of the public
Kokoro export (opset 20) and refuses any other; the initializers stay frozen."""

import numpy as np
import onnx
import torch
import torch.nn.functional as F
from onnx import helper, numpy_helper

DTYPES = {1: torch.float32, 6: torch.int32, 7: torch.int64, 9: torch.bool, 10: torch.float16, 11: torch.float64}


def ints(value):
    return [int(v) for v in value.reshape(-1).tolist()]


def axis_of(axis, rank):
    return axis + rank if axis < 0 else axis


def onnx_slice(data, starts, ends, axes, steps):
    axes = ints(axes) if axes is not None else list(range(len(ints(starts))))
    steps = ints(steps) if steps is not None else [1] * len(axes)
    for start, end, axis, step in zip(ints(starts), ints(ends), axes, steps):
        axis = axis_of(axis, data.dim())
        positions = range(*slice(start, end, step).indices(data.shape[axis]))
        if step == 1:
            data = data.narrow(axis, positions.start, len(positions))
        else:
            data = data.index_select(axis, torch.tensor(list(positions), dtype=torch.int64))
    return data


def gather(data, indices, axis):
    axis = axis_of(axis, data.dim())
    flat = indices.reshape(-1).long() % data.shape[axis]
    picked = data.index_select(axis, flat)
    return picked.reshape(data.shape[:axis] + indices.shape + data.shape[axis + 1:])


def unsqueeze(x, axes):
    rank = x.dim() + len(axes)
    for axis in sorted(axis_of(a, rank) for a in axes):
        x = x.unsqueeze(axis)
    return x


def reshape(x, shape, allowzero):
    shape = [x.shape[k] if s == 0 and not allowzero else s for k, s in enumerate(ints(shape))]
    return x.reshape(shape)


def reduce(x, axes, keepdims, kind):
    axes = ints(axes) if axes is not None else list(range(x.dim()))
    return kind(x, dim=axes, keepdim=bool(keepdims))


def conv(x, w, b, a):
    pads = a.get("pads", [0] * (2 * (w.dim() - 2)))
    if pads[0] != pads[1]:
        raise NotImplementedError("asymmetric Conv padding")
    return F.conv1d(x, w, b, a.get("strides", [1])[0], pads[0], a.get("dilations", [1])[0], a.get("group", 1))


def conv_transpose(x, w, b, a):
    pads = a.get("pads", [0, 0])
    if pads[0] != pads[1]:
        raise NotImplementedError("asymmetric ConvTranspose padding")
    return F.conv_transpose1d(x, w, b, a.get("strides", [1])[0], pads[0], a.get("output_padding", [0])[0],
                              a.get("group", 1), a.get("dilations", [1])[0])


def resize(x, scales, a):
    mode = a.get("mode", b"nearest").decode()
    spatial = tuple(float(s) for s in scales.reshape(-1).tolist()[2:])
    if mode == "nearest" and a.get("coordinate_transformation_mode") == b"asymmetric" and \
            a.get("nearest_mode") == b"floor":
        return F.interpolate(x, scale_factor=spatial, mode="nearest")
    if mode == "linear" and a.get("coordinate_transformation_mode") == b"half_pixel":
        return F.interpolate(x, scale_factor=spatial, mode="linear", align_corners=False)
    raise NotImplementedError(f"Resize {a}")


def pad(x, pads, value, a):
    pads = ints(pads)
    rank = x.dim()
    torch_pads = []
    for axis in reversed(range(rank)):
        torch_pads += [pads[axis], pads[axis + rank]]
    while len(torch_pads) > 2 and torch_pads[-2:] == [0, 0]:
        torch_pads = torch_pads[:-2]
    mode = a.get("mode", b"constant").decode()
    if mode == "constant":
        return F.pad(x, torch_pads, value=float(value) if value is not None else 0.0)
    return F.pad(x, torch_pads, mode=mode)


def lstm(node_cache, name, x, w, r, b, initial_h, initial_c, a):
    """ONNX's LSTM (gates i, o, f, c) through torch's (gates i, f, g, o); Y as [seq, dirs, batch, hidden]."""
    hidden = a["hidden_size"]
    directions = w.shape[0]
    if name not in node_cache:
        module = torch.nn.LSTM(w.shape[2], hidden, bidirectional=directions == 2)
        order = torch.cat([torch.arange(0, hidden), torch.arange(2 * hidden, 3 * hidden),
                           torch.arange(3 * hidden, 4 * hidden), torch.arange(hidden, 2 * hidden)])
        for d, suffix in enumerate(["", "_reverse"][:directions]):
            getattr(module, "weight_ih_l0" + suffix).data.copy_(w[d][order])
            getattr(module, "weight_hh_l0" + suffix).data.copy_(r[d][order])
            getattr(module, "bias_ih_l0" + suffix).data.copy_(b[d][:4 * hidden][order])
            getattr(module, "bias_hh_l0" + suffix).data.copy_(b[d][4 * hidden:][order])
        module.requires_grad_(False)
        node_cache[name] = module
    states = None if initial_h is None else (initial_h, initial_c)
    y, (h, c) = node_cache[name](x, states)
    seq, batch = y.shape[0], y.shape[1]
    return y.reshape(seq, batch, directions, hidden).permute(0, 2, 1, 3), h, c


def stft(signal, step, window, length, a):
    if not a.get("onesided", 1):
        raise NotImplementedError("two-sided STFT")
    if signal.dim() == 3:  # [batch, length, 1]; the export gives [batch, length] as well
        signal = signal[..., 0]
    frames = signal.unfold(-1, int(length), int(step)) * window
    return torch.view_as_real(torch.fft.rfft(frames, dim=-1))


def scatter_nd(data, indices, updates):
    index = tuple(indices[..., k].long() for k in range(indices.shape[-1]))
    return data.index_put(index, updates)


def atan(x):
    # The export's phase is atan(imaginary / real): a bin that is exactly zero (a silent frame)
    # has phase 0, as atan2 gives it.
    return torch.atan(torch.nan_to_num(x, nan=0.0))


def integer_divide(x, y):
    if x.is_floating_point() or y.is_floating_point():
        return x / y
    return torch.div(x, y, rounding_mode="trunc")


class TorchGraph:
    def __init__(self, path):
        model = onnx.load(path)
        self.nodes = list(model.graph.node)
        self.consts = {i.name: torch.from_numpy(numpy_helper.to_array(i).copy()) for i in model.graph.initializer}
        self.outputs = [o.name for o in model.graph.output]
        self.attributes = [{a.name: helper.get_attribute_value(a) for a in n.attribute} for n in self.nodes]
        last_use = {}
        for k, node in enumerate(self.nodes):
            for name in node.input:
                last_use[name] = k
        self.release = [[name for name in set(n.input) if last_use.get(name) == k and name not in self.consts]
                        for k, n in enumerate(self.nodes)]
        self.modules = {}

    def run(self, feeds, keep=(), detach=()):
        """The graph's outputs (and the values named in keep) for feeds of torch tensors; the values
        named in detach pass on no gradient."""
        values = dict(feeds)
        kept = {}
        for k, node in enumerate(self.nodes):
            inputs = [None if name == "" else values[name] if name in values else self.consts[name]
                      for name in node.input]
            results = self.compute(node, inputs, self.attributes[k])
            for name, value in zip(node.output, results):
                if name:
                    values[name] = value.detach() if name in detach else value
                    if name in keep:
                        kept[name] = value
            for name in self.release[k]:
                if name not in self.outputs:
                    values.pop(name, None)
        return [values[name] for name in self.outputs], kept

    def compute(self, node, i, a):
        op = node.op_type
        unary = {"Sqrt": torch.sqrt, "Sin": torch.sin, "Cos": torch.cos, "Tanh": torch.tanh, "Sigmoid": torch.sigmoid,
                 "Exp": torch.exp, "Atan": atan, "Floor": torch.floor, "Round": torch.round}
        binary = {"Add": torch.add, "Sub": torch.sub, "Mul": torch.mul, "Div": integer_divide, "Pow": torch.pow,
                  "Equal": torch.eq, "Greater": torch.gt, "Less": torch.lt, "GreaterOrEqual": torch.ge,
                  "And": torch.logical_and, "MatMul": torch.matmul}
        if op in unary:
            return [unary[op](i[0])]
        if op in binary:
            return [binary[op](i[0], i[1])]
        if op == "LeakyRelu":
            return [F.leaky_relu(i[0], a.get("alpha", 0.01))]
        if op == "Where":
            return [torch.where(i[0], i[1], i[2])]
        if op == "Cast":
            return [i[0].to(DTYPES[a["to"]])]
        if op == "Clip":
            x = i[0]
            if len(i) > 1 and i[1] is not None:
                x = torch.maximum(x, i[1].to(x.dtype))
            if len(i) > 2 and i[2] is not None:
                x = torch.minimum(x, i[2].to(x.dtype))
            return [x]
        if op == "Shape":
            shape = list(i[0].shape)
            return [torch.tensor(shape[a.get("start", 0):a.get("end", len(shape))], dtype=torch.int64)]
        if op == "Gather":
            return [gather(i[0], i[1], a.get("axis", 0))]
        if op == "Unsqueeze":
            return [unsqueeze(i[0], ints(i[1]))]
        if op == "Squeeze":
            if len(i) < 2 or i[1] is None:
                return [i[0].squeeze()]
            x = i[0]
            for axis in sorted((axis_of(v, x.dim()) for v in ints(i[1])), reverse=True):
                x = x.squeeze(axis)
            return [x]
        if op == "Slice":
            return [onnx_slice(i[0], i[1], i[2], i[3] if len(i) > 3 else None, i[4] if len(i) > 4 else None)]
        if op == "Concat":
            return [torch.cat(i, axis_of(a["axis"], i[0].dim()))]
        if op == "Transpose":
            return [i[0].permute(a.get("perm", list(reversed(range(i[0].dim())))))]
        if op == "Reshape":
            return [reshape(i[0], i[1], a.get("allowzero", 0))]
        if op == "Expand":
            return [torch.broadcast_to(i[0], torch.broadcast_shapes(i[0].shape, tuple(ints(i[1]))))]
        if op == "ConstantOfShape":
            value = torch.from_numpy(numpy_helper.to_array(a["value"]).copy()) if "value" in a else torch.zeros(1)
            return [value.reshape(1).expand(ints(i[0])).clone()]
        if op == "Range":
            return [torch.arange(i[0].item(), i[1].item(), i[2].item(), dtype=i[0].dtype)]
        if op == "CumSum":
            axis = axis_of(int(i[1].item()), i[0].dim())
            x = i[0].flip(axis) if a.get("reverse", 0) else i[0]
            total = torch.cumsum(x, axis)
            if a.get("exclusive", 0):
                total = total - x
            return [total.flip(axis) if a.get("reverse", 0) else total]
        if op == "NonZero":
            return [torch.nonzero(i[0]).T.contiguous()]
        if op == "ScatterND":
            return [scatter_nd(i[0], i[1], i[2])]
        if op == "Pad":
            return [pad(i[0], i[1], i[2] if len(i) > 2 else None, a)]
        if op == "Resize":
            return [resize(i[0], i[2], a)]
        if op == "ReduceMean":
            return [reduce(i[0], i[1] if len(i) > 1 else None, a.get("keepdims", 1), torch.mean)]
        if op == "ReduceSum":
            return [reduce(i[0], i[1] if len(i) > 1 else None, a.get("keepdims", 1), torch.sum)]
        if op == "Softmax":
            return [torch.softmax(i[0], a.get("axis", -1))]
        if op == "Gemm":
            x = i[0].T if a.get("transA", 0) else i[0]
            w = i[1].T if a.get("transB", 0) else i[1]
            y = a.get("alpha", 1.0) * (x @ w)
            return [y + a.get("beta", 1.0) * i[2] if len(i) > 2 and i[2] is not None else y]
        if op == "Conv":
            return [conv(i[0], i[1], i[2] if len(i) > 2 else None, a)]
        if op == "ConvTranspose":
            return [conv_transpose(i[0], i[1], i[2] if len(i) > 2 else None, a)]
        if op == "LayerNormalization":
            axis = axis_of(a.get("axis", -1), i[0].dim())
            return [F.layer_norm(i[0], i[0].shape[axis:], i[1], i[2] if len(i) > 2 else None, a.get("epsilon", 1e-5))]
        if op == "LSTM":
            if a.get("layout", 0) != 0 or (len(i) > 4 and i[4] is not None):
                raise NotImplementedError("LSTM with a batch-first layout or sequence lengths")
            return lstm(self.modules, node.name, i[0], i[1], i[2], i[3], i[5] if len(i) > 5 else None,
                        i[6] if len(i) > 6 else None, a)
        if op == "STFT":
            return [stft(i[0], i[1], i[2], i[3], a)]
        raise NotImplementedError(f"{op} ({node.name})")


def as_torch(array):
    return torch.from_numpy(np.ascontiguousarray(array))
