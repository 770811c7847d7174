#!/bin/sh
# real_weights_test.sh DRIVER WORK: the reference check on three sentences, when scripts/real-models
# kokoro has left its environment, the ONNX export and the converted set in WORK.
# real_weights_test.sh --torch-graph WORK: torchgraph.py's operations against ONNX Runtime, when
# that environment is there.
driver="$1" work="$2"
here="$(cd "$(dirname "$0")" && pwd)"
export_dir="$work/downloads/onnx-community/Kokoro-82M-v1.0-ONNX"
set -- "$work/venv-kokoro/bin/python" "$export_dir/onnx/model.onnx" \
       "$work/models/kokoro-82m-onnx/KokoroTail_v2.mlmodelc/model.mil"
[ "$driver" = --torch-graph ] && set -- "$work/venv-kokoro/bin/python"
for file in "$@"; do
    if [ ! -e "$file" ]; then
        echo "skipped: $file is missing (scripts/real-models kokoro makes it)"
        exit 77
    fi
done
if [ "$driver" = --torch-graph ]; then
    OMP_NUM_THREADS=1 exec "$work/venv-kokoro/bin/python" "$here/torchgraph_test.py"
fi
exec "$work/venv-kokoro/bin/python" "$here/reference_check.py" --onnx "$export_dir/onnx/model.onnx" \
    --tokenizer "$export_dir/tokenizer.json" --models "$work/models" --driver "$driver" --limit 3
