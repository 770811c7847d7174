"""Writes compiled ML-program bundles (.mlmodelc) the way the model compiler lays them out:
model.mil in the program(1.0) text of the ios17 operation set, weights/weight.bin in the blob
file format (a 64-byte header, then per blob a 64-byte record and its data, 64-byte aligned),
metadata.json with the input and output schema, and coremldata.bin."""

import hashlib
import json
import os
import struct

import numpy as np

INLINE_LIMIT = 16
BLOB_CODES = {"fp16": 1, "fp32": 2, "int32": 14}
SCHEMA_TYPES = {"fp16": "Float16", "fp32": "Float32", "int32": "Int32"}


def type_text(dtype, shape):
    dims = ", ".join("?" if d is None else str(int(d)) for d in shape)
    return f"tensor<{dtype}, [{dims}]>"


def number_text(dtype, value):
    if dtype == "bool":
        return "true" if value else "false"
    if dtype in ("int32", "uint64"):
        return str(int(value))
    v = float(np.float16(value)) if dtype == "fp16" else float(np.float32(value))
    if np.isnan(v):
        return "nan"
    if np.isinf(v):
        return "-inf" if v < 0 else "inf"
    return v.hex() if v != 0 else ("-0x0.0p+0" if np.signbit(v) else "0x0.0p+0")


def literal(dtype, array):
    array = np.asarray(array)
    shape = list(array.shape)
    flat = array.reshape(-1).tolist()
    if not shape:
        return f"{type_text(dtype, shape)}({number_text(dtype, flat[0])})"
    return f"{type_text(dtype, shape)}([{', '.join(number_text(dtype, v) for v in flat)}])"


def text_value(value):
    return f'tensor<string, []>("{value}")'


class WeightBlob:
    def __init__(self):
        self.data = bytearray(64)
        self.count = 0
        struct.pack_into("<I", self.data, 4, 2)

    def add(self, dtype, array):
        payload = np.ascontiguousarray(array, dtype={"fp16": "<f2", "fp32": "<f4", "int32": "<i4"}[dtype]).tobytes()
        record = len(self.data)
        offset = record + 64
        padded = (len(payload) + 63) // 64 * 64
        self.data.extend(bytes(64 + padded))
        struct.pack_into("<IIQQQ", self.data, record, 0xDEADBEEF, BLOB_CODES[dtype], len(payload), offset, 0)
        self.data[offset:offset + len(payload)] = payload
        self.count += 1
        struct.pack_into("<I", self.data, 0, self.count)
        return record


class Program:
    """One function, `main`, of a program: inputs, statements, outputs."""

    def __init__(self, opset="ios17"):
        self.opset = opset
        self.inputs = []  # (name, dtype, shape with None for flexible, described shape, ranges)
        self.statements = []
        self.outputs = []  # (name, dtype, described shape)
        self.types = {}  # value name -> (dtype, shape)
        self.blob = WeightBlob()
        self.counter = 0
        self.stored = {}  # (type, shape, bytes digest) -> the constant already holding them

    def fresh(self, stem):
        self.counter += 1
        return f"{stem}_{self.counter}"

    def input(self, name, dtype, shape, described, upper=None):
        ranges = [(1, -1 if upper is None else upper) if d is None else (d, d) for d in shape]
        self.inputs.append((name, dtype, list(shape), list(described), ranges))
        self.types[name] = (dtype, list(shape))
        return name

    def const(self, array, dtype, stem="c"):
        array = np.asarray(array)
        shape = list(array.shape)
        key = None
        if array.size > INLINE_LIMIT and dtype in BLOB_CODES:
            # one blob for values used more than once (ALBERT runs one layer's weights twelve times)
            key = (dtype, tuple(shape), hashlib.sha256(np.ascontiguousarray(array).tobytes()).hexdigest())
            if key in self.stored:
                return self.stored[key]
        name = self.fresh(stem)
        if key is not None:
            self.stored[key] = name
        if array.size > INLINE_LIMIT and dtype in BLOB_CODES:
            offset = self.blob.add(dtype, array)
            value = (f"{type_text(dtype, shape)}(BLOBFILE(path = {text_value('@model_path/weights/weight.bin')}, "
                     f"offset = tensor<uint64, []>({offset})))")
        else:
            value = literal(dtype, array.astype(np.float64) if dtype.startswith("fp") else array)
        self.statements.append(f"{type_text(dtype, shape)} {name} = const()[name = {text_value(name)}, val = {value}];")
        self.types[name] = (dtype, shape)
        return name

    def text(self, value):
        name = self.fresh("t")
        self.statements.append(f"tensor<string, []> {name} = const()[name = {text_value(name)}, val = {text_value(value)}];")
        return name

    def op(self, kind, args, outputs):
        """`args`: name -> value name or list of value names (a tuple); `outputs`: list of
        (dtype, shape) or a single one. Returns the output name(s)."""
        single = isinstance(outputs, tuple)
        outs = [outputs] if single else outputs
        names = [self.fresh(kind) for _ in outs]
        call = ", ".join(f"{k} = ({', '.join(v)})" if isinstance(v, list) else f"{k} = {v}" for k, v in args.items())
        left = ", ".join(f"{type_text(d, s)} {n}" for n, (d, s) in zip(names, outs))
        self.statements.append(f"{left} = {kind}({call})[name = {text_value(names[0])}];")
        for n, o in zip(names, outs):
            self.types[n] = (o[0], list(o[1]))
        return names[0] if single else names

    def output(self, value, name, described):
        dtype, shape = self.types[value]
        self.statements.append(f"{type_text(dtype, shape)} {name} = identity(x = {value})[name = {text_value(name)}];")
        self.types[name] = (dtype, shape)
        self.outputs.append((name, dtype, list(described), any(d is None for d in shape)))

    def program_text(self):
        params = ", ".join(f"{type_text(d, s)} {n}" for n, d, s, _, _ in self.inputs)
        flexible = [i for i in self.inputs if any(d is None for d in i[2])]
        attribute = ""
        if flexible:
            defaults = ", ".join(f'{{"{n}", [{", ".join(str(x) for x in desc)}]}}' for n, _, _, desc, _ in flexible)
            ranges = ", ".join(
                f'{{"{n}", [{", ".join(f"[{lo}, {hi}]" for lo, hi in rng)}]}}' for n, _, _, _, rng in flexible)
            s = "tensor<string, []>"
            attribute = (f" [FlexibleShapeInformation = tuple<tuple<{s}, dict<{s}, tensor<int32, [?]>>>, "
                         f"tuple<{s}, dict<{s}, list<tensor<int32, [2]>, ?>>>>"
                         f'((("DefaultShapes", {{{defaults}}}), ("RangeDims", {{{ranges}}})))]')
        body = "\n".join("        " + s for s in self.statements)
        outs = ", ".join(o[0] for o in self.outputs)
        header = 'program(1.0)\n[buildInfo = dict<tensor<string, []>, tensor<string, []>>({{"coremltools-version", "8.3.0"}})]\n'
        return f"{header}{{\n    func main<{self.opset}>({params}){attribute} {{\n{body}\n    }} -> ({outs});\n}}\n"

    def metadata_text(self, description):
        def entry(name, dtype, described, flexible, ranges=None):
            item = {"name": name, "type": "MultiArray", "dataType": SCHEMA_TYPES[dtype],
                    "shape": "[" + ", ".join(str(x) for x in described) + "]",
                    "hasShapeFlexibility": "1" if flexible else "0", "isOptional": "0"}
            if flexible and ranges:
                item["shapeRange"] = "[" + ", ".join(f"[{lo}, {hi}]" for lo, hi in ranges) + "]"
                item["shapeFlexibility"] = " \u00d7 ".join(
                    str(lo) if lo == hi else (f"{lo}..." if hi < 0 else f"{lo}...{hi}") for lo, hi in ranges)
            return item

        model = {"modelType": {"name": "MLModelType_mlProgram"},
                 "inputSchema": [entry(n, d, desc, any(x is None for x in s), r) for n, d, s, desc, r in self.inputs],
                 "outputSchema": [entry(n, d, desc, flex) for n, d, desc, flex in self.outputs],
                 "shortDescription": description,
                 "generatedBy": "tools/kokoro-convert"}
        return json.dumps([model], indent=2)

    def write(self, folder, description):
        os.makedirs(os.path.join(folder, "weights"), exist_ok=True)
        with open(os.path.join(folder, "model.mil"), "w", encoding="utf-8") as f:
            f.write(self.program_text())
        with open(os.path.join(folder, "metadata.json"), "w", encoding="utf-8") as f:
            f.write(self.metadata_text(description))
        with open(os.path.join(folder, "weights", "weight.bin"), "wb") as f:
            f.write(bytes(self.blob.data))
        with open(os.path.join(folder, "coremldata.bin"), "wb") as f:
            f.write(b"kokoro-convert")
