#!/bin/sh
# velomir-dev's vocabulary group as a developer runs it: the term files of the package's tests
# read alone, then with the CTC keyword models from quendra-testhub (the generated ctc set) into a
# models folder of the test's own: fetched once, then read from the cache; a damaged encoder
# re-fetched once, kept while offline; a vocabulary of another shape read as empty.
set -eu
driver="$1"
hub_program="$2"
testdata="$3"
# A build of only some programs (the sanitizer build) leaves these unbuilt: skipped, not failed.
if [ ! -x "$driver" ] || [ ! -x "$hub_program" ]; then exit 77; fi
. "$(dirname "$0")/../testhub/testhub_session.sh"
start_testhub "$hub_program" --set ctc
scratch="$testhub_folder/scratch"
mkdir "$scratch"
export HOME="$testhub_folder/home" XDG_DATA_HOME="$testhub_folder/data" XDG_STATE_HOME="$testhub_folder/state" \
  XDG_CONFIG_HOME="$testhub_folder/config" REGISTRY_URL="$testhub_address"
unset MODEL_REGISTRY_URL HF_TOKEN

. "$(dirname "$0")/driver_test_session.sh"
expect_in() {  # expect_in FILE TEXT WHAT (a fixed text)
  grep -qF -- "$2" "$scratch/$1" || fail "$3: no '$2' in $(cat "$scratch/$1")"
}
requests() { grep -c "^GET " "$testhub_folder/requests" || true; }

thresholds="alpha 0.5 minCtcScore -12.0 minSimilarity 0.52 minCombinedConfidence 0.54 minTermLength 3"

# The JSON form: each warning says why, empty terms are skipped, similarities clamped.
velomir 0 vocabulary "$testdata/edge.json"
expect_in err "Term 'Café': contains diacritics - consider adding ASCII alias" "edge.json"
expect_in err "Term 'R2-D2': contains numbers, contains unusual characters" "edge.json"
expect_in err "': contains control characters" "edge.json"
expect_in err "' is empty after sanitization, skipping" "edge.json"
[ "$(head -n 1 "$scratch/out")" = "$thresholds" ] || fail "thresholds: $(cat "$scratch/out")"
expect_in out 'term "Café" weight 8.0 minSimilarity 1.0' "a similarity above 1"
expect_in out 'term "R2-D2" minSimilarity 0.0' "a similarity below 0"
[ "$(grep -c '^term ' "$scratch/out")" = 7 ] || fail "edge.json terms: $(cat "$scratch/out")"

# The text form: one term, nothing logged.
velomir 0 vocabulary "$testdata/simple.txt"
printf '%s\n' "$thresholds" 'term "Kubernetes" weight 10.0 aliases "kube" "k8s"' | cmp -s - "$scratch/out" ||
  fail "simple.txt: $(cat "$scratch/out")"
[ ! -s "$scratch/err" ] || fail "simple.txt logged: $(cat "$scratch/err")"
velomir 1 vocabulary "$testdata/no-terms.json"
expect_in err 'missing "terms"' "JSON without terms"
velomir 2 vocabulary --ctc ctc9 "$testdata/terms.txt"
expect_in err "'ctc9'" "an unknown CTC model"

# With the CTC models: fetched on the first run, from the cache on the second.
models="$XDG_DATA_HOME/Velomir/Models/parakeet-ctc-110m-coreml"
velomir 0 vocabulary "$testdata/terms.txt" --ctc ctc110m
expect_in err "Preparing CTC models (Parakeet CTC 110M (hybrid)) at: $models" "the first run"
expect_in err "Successfully loaded CTC models (Parakeet CTC 110M (hybrid)) and vocabulary" "the first run"
printf '%s\n' "$thresholds" 'term "Kubernetes" weight 10.0 aliases "kube" "k8s" ctcTokenIds 30 31 32 34' \
  'term "Velomir" weight 10.0 ctcTokenIds 37 40' 'term "Quendra" weight 10.0 aliases "quendra app" ctcTokenIds 41 22 42 43 2' \
  > "$scratch/expected"
cmp -s "$scratch/out" "$scratch/expected" || fail "CTC ids: $(cat "$scratch/out")"
grep -q "^GET /Tessolin/parakeet-ctc-110m-coreml/resolve/" "$testhub_folder/requests" ||
  fail "the first run fetched nothing: $(cat "$testhub_folder/requests")"
before="$(requests)"
velomir 0 vocabulary "$testdata/terms.txt" --ctc ctc110m
expect_in err "CTC models already present at: $models" "the second run"
cmp -s "$scratch/out" "$scratch/expected" || fail "CTC ids from the cache: $(cat "$scratch/out")"
[ "$(requests)" = "$before" ] || fail "the second run asked the hub: $(cat "$testhub_folder/requests")"
velomir 0 vocabulary "$testdata/terms.txt" --ctc ctc06b
expect_in err "Successfully loaded CTC models (Parakeet CTC 0.6B (pure)) and vocabulary" "the 0.6B model"
cmp -s "$scratch/out" "$scratch/expected" || fail "CTC ids of the 0.6B model: $(cat "$scratch/out")"

# A damaged encoder: kept while offline, re-fetched once otherwise.
echo garbage > "$models/AudioEncoder.mlmodelc/model.mil"
velomir 1 vocabulary "$testdata/terms.txt" --ctc ctc110m --offline
expect_in err "Offline mode: load failed and re-download blocked. " "offline"
[ "$(cat "$models/AudioEncoder.mlmodelc/model.mil")" = garbage ] || fail "offline mode replaced the damaged encoder"
velomir 0 vocabulary "$testdata/terms.txt" --ctc ctc110m
expect_in err "First load failed: " "a damaged encoder"
expect_in err "Deleting cache and re-downloading…" "a damaged encoder"
cmp -s "$scratch/out" "$scratch/expected" || fail "CTC ids after the repair: $(cat "$scratch/out")"
[ "$(grep -c "First load failed" "$scratch/err")" = 1 ] || fail "more than one retry: $(cat "$scratch/err")"

echo '["not", "an", "object"]' > "$models/vocab.json"
velomir 0 vocabulary "$testdata/terms.txt" --ctc ctc110m
expect_in err "Loaded CTC vocabulary with 0 tokens from $models/vocab.json" "a vocabulary of another shape"
