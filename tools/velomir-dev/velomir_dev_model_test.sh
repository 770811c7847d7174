#!/bin/sh
# velomir-dev's model group over the generated sets (voice detector, diarizer's segmentation and
# speaker embedding, the Pocket pack): each compiled bundle written as a package describes itself
# alike and predicts the same outputs, bit for bit (values in shortest round-trip form); a package
# compiles into a fresh $TMPDIR/<UUID>/<name>.mlmodelc that loads, leaving the package as it
# was; a neural-network package, a cut model.mlmodel and a manifest leading out fail naming the
# platform's code and the file.
set -eu
driver="$1"
protoc="$2"
schema="$3"
if [ ! -x "$driver" ]; then exit 77; fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch/tmp" HOME="$scratch/home"
mkdir -p "$TMPDIR" "$HOME"

. "$(dirname "$0")/driver_test_session.sh"
# inputs_for INFO FUNCTION: a JSON of the function's inputs in their default shapes, from a fixed
# sequence (whole numbers 0..2 for int32 inputs).
inputs_for() {
  awk -v function_name="$2" '
    function value(type, name, i) { return (type == "int32") ? i % 3 : ((i * 37 + length(name)) % 101) / 50 - 1 }
    BEGIN { printf "{" }
    $1 == "function" { inside = ($2 == function_name) }
    inside && $1 == "input" {
      name = $2; type = $3; line = $0
      sub(/^[^[]*\[/, "", line); sub(/\].*$/, "", line)
      count = 1; dims = split(line, sizes, ", ")
      for (d = 1; d <= dims; d++) count *= sizes[d]
      printf "%s\"%s\": {\"shape\": [%s], \"values\": [", (entries++ ? ",\n" : ""), name, line
      # Value i repeats with i modulo 3 (int32) or 101 (float32), so a run of whole periods is
      # made once and printed as often as it fits (the Pocket caches have millions of values).
      run = ""
      for (i = 0; i < 3030 && i < count; i++) run = run (i ? ", " : "") value(type, name, i)
      for (i = 0; i + 3030 <= count; i += 3030) printf "%s%s", (i ? ", " : ""), run
      for (; i < count; i++) printf "%s%s", (i ? ", " : ""), value(type, name, i)
      printf "]}"
    }
    END { print "}" }' "$1"
}

velomir 0 write-bundles vad "$scratch/hub"
velomir 0 write-bundles diarizer "$scratch/hub"
velomir 0 write-bundles pocket "$scratch/hub"
compared=0
for bundle in $(find "$scratch/hub" -name '*.mlmodelc' -type d | sort); do
  [ -f "$bundle/model.mil" ] || continue
  name="$(basename "$bundle" .mlmodelc)"
  package="$scratch/packages/$name.mlpackage"
  velomir 0 model write-package "$bundle" "$package"
  "$protoc" --decode=CoreML.Specification.Model -I "$schema" Model.proto \
    < "$package/Data/com.apple.CoreML/model.mlmodel" > /dev/null || fail "protoc cannot decode $package"
  velomir 0 model model-info "$bundle"
  grep -v '^kind ' "$scratch/out" > "$scratch/bundle-info"
  velomir 0 model model-info "$package"
  expect_kind="$(head -n 1 "$scratch/out")"
  [ "$expect_kind" = "kind mlpackage" ] || fail "$package: $expect_kind"
  grep -v '^kind ' "$scratch/out" | cmp -s - "$scratch/bundle-info" ||
    fail "$name: the package describes itself otherwise: $(cat "$scratch/out") vs $(cat "$scratch/bundle-info")"
  for function in $(awk '$1 == "function" { print $2 }' "$scratch/bundle-info"); do
    inputs_for "$scratch/bundle-info" "$function" > "$scratch/inputs.json"
    velomir 0 model predict "$bundle" --inputs "$scratch/inputs.json" --function "$function"
    mv "$scratch/out" "$scratch/bundle-outputs"
    velomir 0 model predict "$package" --inputs "$scratch/inputs.json" --function "$function"
    grep -q '^output ' "$scratch/out" || fail "$name $function: no outputs"
    cmp -s "$scratch/out" "$scratch/bundle-outputs" || fail "$name $function: the package predicts otherwise"
    compared=$((compared + 1))
  done
done
[ "$compared" -ge 6 ] || fail "only $compared functions compared"

# Compiling: a fresh folder that loads; the package unchanged.
package="$scratch/packages/silero-vad-unified-256ms-v6.2.1.mlpackage"
before="$(find "$package" -type f -exec cksum {} + | sort)"
velomir 0 model compile "$package"
compiled="$(cat "$scratch/out")"
echo "$compiled" | grep -Eq "^$TMPDIR/[0-9A-F-]{36}/silero-vad-unified-256ms-v6.2.1\.mlmodelc$" ||
  fail "compiled into $compiled"
[ "$(find "$package" -type f -exec cksum {} + | sort)" = "$before" ] || fail "compiling changed the package"
velomir 0 model model-info "$compiled"
[ "$(head -n 1 "$scratch/out")" = "kind mlmodel" ] || fail "the compiled folder: $(cat "$scratch/out")"
grep -v '^kind ' "$scratch/out" > "$scratch/compiled-info"
velomir 0 model model-info "$package"
grep -v '^kind ' "$scratch/out" | cmp -s - "$scratch/compiled-info" || fail "the compiled folder describes itself otherwise"

# Broken and foreign packages, written as protobuf text and encoded with protoc.
broken="$scratch/Broken.mlpackage"
mkdir -p "$broken/Data/com.apple.CoreML"
manifest() {
  cat > "$broken/Manifest.json" << EOF
{"fileFormatVersion": "1.0.0", "rootModelIdentifier": "A",
 "itemInfoEntries": {"A": {"author": "com.apple.CoreML", "name": "model.mlmodel", "path": "$1"}}}
EOF
}
manifest com.apple.CoreML/model.mlmodel
cat > "$scratch/network.textproto" << 'EOF'
specificationVersion: 4
description {
  input { name: "x" type { multiArrayType { shape: 4 dataType: FLOAT32 } } }
  output { name: "y" type { multiArrayType { shape: 4 dataType: FLOAT32 } } }
}
neuralNetwork { layers { name: "relu" input: "x" output: "y" activation { ReLU {} } } }
EOF
"$protoc" --encode=CoreML.Specification.Model -I "$schema" Model.proto < "$scratch/network.textproto" \
  > "$broken/Data/com.apple.CoreML/model.mlmodel"
velomir 1 model model-info "$broken"
grep -q "neuralNetwork.*code 100" "$scratch/err" || fail "a neural network: $(cat "$scratch/err")"
head -c 20 "$package/Data/com.apple.CoreML/model.mlmodel" > "$broken/Data/com.apple.CoreML/model.mlmodel"
velomir 1 model model-info "$broken"
grep -q "model.mlmodel.*code 3" "$scratch/err" || fail "a cut model file: $(cat "$scratch/err")"
echo outside > "$broken/x"
manifest ../x
velomir 1 model model-info "$broken"
grep -q "Manifest.json.*code 3" "$scratch/err" || fail "a manifest leading out: $(cat "$scratch/err")"
