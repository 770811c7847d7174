#!/bin/sh
# velomir-dev's vocabulary and spot groups as a developer runs them: the term files of the package's tests
# read alone, then with the CTC keyword models from quendra-testhub (the generated ctc set) into a
# models folder of the test's own: fetched once, then read from the cache; a damaged encoder
# re-fetched once, kept while offline; a vocabulary of another shape read as empty; then the
# spotter over the scripted term recording in one window and in several, two broken sets, and the
# recording decoded by the CTC model alone.
set -eu
driver="$1"
hub_program="$2"
testdata="$3"
# A build of only some programs (the sanitizer build) leaves these unbuilt: skipped, not failed.
if [ ! -x "$driver" ] || [ ! -x "$hub_program" ]; then exit 77; fi
. "$(dirname "$0")/../testhub/testhub_session.sh"
start_testhub "$hub_program" --set ctc
. "$(dirname "$0")/driver_test_session.sh"
use_testhub_folders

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

# The spotter over the term recording: one pass for 15 s, windows for longer audio, the term at
# its scripted frames (20 to 24 at 240000 / 188 samples a frame), a short term skipped.
printf 'Kubernetes\nab\n' > "$scratch/terms.txt"
for length in 15:240000 15.0000625:240001 31.25:500000; do
  velomir 0 write-recording ctc-term --seconds "${length%%:*}" "$scratch/term.wav"
  velomir 0 --debug spot "$scratch/term.wav" --vocabulary "$scratch/terms.txt"
  [ "$(grep -c '^detection ' "$scratch/out")" = 1 ] && expect_in out 'detection "Kubernetes" 0.0000 20 24 1.5957 1.9149' "the term" ||
    fail "spot on ${length#*:} samples: $(cat "$scratch/out")"
  expect_in err "  Skipping 'ab': too short (2 < 3 chars)" "a short term"
  case "${length#*:}" in
    240000) ! grep -qF "[DEBUG] Trimming CTC frames:" "$scratch/err" && ! grep -qF "Chunked CTC" "$scratch/err" ||
              fail "one window was cut or trimmed: $(cat "$scratch/err")" ;;
    240001) expect_in err "  Chunk 1/2: samples [0-240000] = [0.00-15.00s]" "240001 samples"
            expect_in err "  Chunk 2/2: samples [208000-240001] = [13.00-15.00s]" "240001 samples" ;;
    500000) expect_in err "Number of chunks: 3" "500000 samples"
            expect_in err "  Chunk 2/3: samples [208000-448000] = [13.00-28.00s]" "500000 samples"
            expect_in err "  Chunk 3/3: samples [416000-500000] = [26.00-31.25s]" "500000 samples"
            expect_in err "Overlap frames averaged: 25 per boundary" "500000 samples" ;;
  esac
done

# Broken sets, each from a models folder of its own.
for set in ctc-broken-output:"Unexpected CTC output rank: [1, 188]" \
           ctc-broken-mel:"Missing melspectrogram_features from CTC MelSpectrogram model"; do
  velomir 0 write-bundles "${set%%:*}" "$testhub_folder/work/hub"
  XDG_DATA_HOME="$testhub_folder/data-${set%%:*}" velomir 1 spot "$scratch/term.wav" --vocabulary "$scratch/terms.txt"
  expect_in err "velomir-dev: ASR processing failed: ${set#*:}" "the ${set%%:*} set"
done

# The same recording decoded by the CTC model alone (the 0.6B one, whose cache the steps above
# left whole): greedily, by beam search, by a beam that may try no token.
velomir 0 write-recording ctc-term "$scratch/term.wav"
velomir 0 ctc-decode "$scratch/term.wav" --ctc ctc06b
[ "$(cat "$scratch/out")" = kubernetes ] || fail "greedy decoding: $(cat "$scratch/out")"
velomir 0 ctc-decode "$scratch/term.wav" --ctc ctc06b --beam 8 --lm "$testdata/arpa/model.arpa"
[ "$(cat "$scratch/out")" = kubernetes ] || fail "beam decoding: $(cat "$scratch/out")"
velomir 0 ctc-decode "$scratch/term.wav" --ctc ctc06b --beam 8 --candidates 0
[ "$(cat "$scratch/out")" = "" ] && [ "$(wc -l < "$scratch/out")" = 1 ] || fail "no candidates: $(cat "$scratch/out")"
velomir 2 ctc-decode "$scratch/term.wav" --candidates 3
