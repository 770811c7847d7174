// Runs an ONNX model of one float32 input and one output on ONNX Runtime's CPU provider, one
// timed run at a time as the caller asks:
//
//   node run_onnx.js MODEL INPUT.npy OUTPUT.npy THREADS
//
// The session computes on THREADS intra-operator threads, one inter-operator thread, with every
// graph optimization and with its threads' spinning off (they sleep between operators, as the
// interpreter's pool does). One untimed run writes its output to OUTPUT.npy and prints "ready";
// then every line read from standard input starts one timed run, whose seconds are printed on a
// line of their own. The end of standard input ends the program.
//
// With ONNX_PROFILE_PREFIX set, the session writes ONNX Runtime's own per-node profile (a Chrome
// trace of every node's time in every run) to a file of that prefix when standard input ends.
'use strict';

const fs = require('node:fs');
const ort = require('onnxruntime-node');

const MAGIC = Buffer.from([0x93, 0x4e, 0x55, 0x4d, 0x50, 0x59]);  // \x93NUMPY

// A little-endian float32 .npy file (format version 1), row-major: {shape, data}.
function readNpy(path) {
  const bytes = fs.readFileSync(path);
  if (bytes.length < 10 || !bytes.subarray(0, 6).equals(MAGIC) || bytes[6] !== 1) throw new Error(`${path} is no .npy file of version 1`);
  const headerEnd = 10 + bytes.readUInt16LE(8);
  const header = bytes.toString('latin1', 10, headerEnd);
  if (!header.includes("'descr': '<f4'") || !header.includes("'fortran_order': False")) throw new Error(`${path} holds no row-major float32 array`);
  const dims = header.match(/'shape': \(([^)]*)\)/);
  if (!dims) throw new Error(`${path} names no shape`);
  const shape = dims[1].split(',').map((d) => d.trim()).filter((d) => d !== '').map(Number);
  const count = shape.reduce((a, b) => a * b, 1);
  if (bytes.length - headerEnd !== 4 * count) throw new Error(`${path} does not hold ${count} floats`);
  const data = new Float32Array(count);
  for (let i = 0; i < count; ++i) data[i] = bytes.readFloatLE(headerEnd + 4 * i);
  return { shape, data };
}

function writeNpy(path, shape, data) {
  let header = `{'descr': '<f4', 'fortran_order': False, 'shape': (${shape.join(', ')}${shape.length === 1 ? ',' : ''}), }`;
  header += ' '.repeat(63 - ((10 + header.length) % 64)) + '\n';
  const prefix = Buffer.alloc(10);
  MAGIC.copy(prefix);
  prefix[6] = 1;
  prefix[7] = 0;
  prefix.writeUInt16LE(header.length, 8);
  const body = Buffer.alloc(4 * data.length);
  for (let i = 0; i < data.length; ++i) body.writeFloatLE(data[i], 4 * i);
  fs.writeFileSync(path, Buffer.concat([prefix, Buffer.from(header, 'latin1'), body]));
}

async function main() {
  const [model, inputPath, outputPath, threadsText] = process.argv.slice(2);
  const threads = Number(threadsText);
  if (!model || !outputPath || !Number.isInteger(threads) || threads < 1)
    throw new Error('usage: run_onnx.js MODEL INPUT.npy OUTPUT.npy THREADS');
  const session = await ort.InferenceSession.create(model, {
    executionProviders: ['cpu'],
    intraOpNumThreads: threads,
    interOpNumThreads: 1,
    executionMode: 'sequential',
    graphOptimizationLevel: 'all',
    ...(process.env.ONNX_PROFILE_PREFIX ? { enableProfiling: true, profileFilePrefix: process.env.ONNX_PROFILE_PREFIX } : {}),
    extra: { session: { intra_op: { allow_spinning: '0' }, inter_op: { allow_spinning: '0' } } },
  });
  if (session.inputNames.length !== 1 || session.outputNames.length !== 1) throw new Error(`${model} has not one input and one output`);
  const input = readNpy(inputPath);
  const feeds = { [session.inputNames[0]]: new ort.Tensor('float32', input.data, input.shape) };
  const first = (await session.run(feeds))[session.outputNames[0]];
  writeNpy(outputPath, first.dims, first.data);
  process.stdout.write('ready\n');
  const lines = require('node:readline').createInterface({ input: process.stdin });
  for await (const line of lines) {
    if (line.trim() === '') continue;
    const start = process.hrtime.bigint();
    await session.run(feeds);
    process.stdout.write((Number(process.hrtime.bigint() - start) / 1e9).toString() + '\n');
  }
  if (process.env.ONNX_PROFILE_PREFIX) session.endProfiling();
}

main().catch((error) => {
  process.stderr.write(`${error.stack || error}\n`);
  process.exit(1);
});
