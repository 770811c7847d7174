#!/bin/sh
# velomir-dev transcribe and stream with a custom vocabulary, as a developer runs it against quendra-testhub
# serving the generated boosting set: the recognizer hears boost.wav as "cooper netes rocks", the
# CTC head "kubernetes rocks", and the vocabulary kube.txt turns the first into the second, term
# by term and word by word, with the evidence of each compared candidate; the similarity floor
# rises with the vocabulary's size; the sliding-window stream boosts its windows the same way.
set -eu
driver="$1"
hub_program="$2"
# A build of only some programs (the sanitizer build) leaves these unbuilt: skipped, not failed.
if [ ! -x "$driver" ] || [ ! -x "$hub_program" ]; then exit 77; fi
. "$(dirname "$0")/../testhub/testhub_session.sh"
start_testhub "$hub_program" --set boosting
. "$(dirname "$0")/driver_test_session.sh"
use_testhub_folders

# The recording and the vocabulary as write-bundles gives them.
velomir 0 write-bundles boosting "$scratch/set"
recording="$scratch/set/boost.wav"
vocabulary="$scratch/set/kube.txt"
[ -s "$recording" ] && [ "$(cat "$vocabulary")" = Kubernetes ] || fail "write-bundles boosting: $(ls "$scratch/set")"

velomir 0 transcribe "$recording"
[ "$(head -n 1 "$scratch/out")" = "cooper netes rocks" ] || fail "the recognizer: $(cat "$scratch/out")"
! grep -q "^boosted" "$scratch/out" || fail "boosted without a vocabulary: $(cat "$scratch/out")"

velomir 0 --debug transcribe "$recording" --vocabulary "$vocabulary"
[ "$(head -n 1 "$scratch/out")" = "cooper netes rocks" ] || fail "the recognizer's own text: $(cat "$scratch/out")"
grep -v "^token " "$scratch/out" | tail -n 4 > "$scratch/boosted"
printf '%s\n' "boosted Kubernetes rocks" "replacements 1" "detected [Kubernetes]" "applied [Kubernetes]" |
  cmp -s - "$scratch/boosted" || fail "boosted: $(cat "$scratch/out")"
expect_in err "Vocabulary rescoring applied 1 replacement(s)" "the session's summary"
expect_in err "  'cooper netes' → 'Kubernetes'" "the replacement line"
expect_in err "CBW: 4.5, Margin: 0.5s, MinSimilarity: 0.52" "the rescorer's header"

velomir 0 transcribe "$recording" --vocabulary "$vocabulary" --evidence
expect_in out 'baseText "cooper netes rocks"' "the evidence's transcript"
expect_in out "origin termCentricSingleWord spanLength 2 wordRange 0..<2 similarity 0.636 legacyOutcome applied" \
  "the applied candidate's evidence"
velomir 0 transcribe "$recording" --vocabulary "$vocabulary" --evidence --word-centric
expect_in out "boosted Kubernetes rocks" "word by word"
expect_in out "origin wordCentric spanLength 2 wordRange 0..<2" "word by word, its evidence"
velomir 2 transcribe "$recording" --evidence
expect_in err "need --vocabulary" "evidence without a vocabulary"

# The floor of the vocabulary's size class: 10 terms 0.52 (the vocabulary's own), 50 0.55, 150 0.6.
for size_floor in 10:0.52 50:0.55 150:0.6; do
  size="${size_floor%%:*}"
  floor="${size_floor#*:}"
  { echo Kubernetes; i=1; while [ "$i" -lt "$size" ]; do echo "Zeta$(echo "$i" | tr 0-9 a-j)"; i=$((i + 1)); done; } \
    > "$scratch/terms$size.txt"
  velomir 0 --debug transcribe "$recording" --vocabulary "$scratch/terms$size.txt"
  expect_in err "CBW: 4.5, Margin: 0.5s, MinSimilarity: $floor" "$size terms"
done

# The sliding-window stream boosts each window (the recognizer as v3): one window of 4 s, then
# 20 s whose first window is confirmed and whose second, silent one the session leaves alone.
velomir 0 stream "$recording" --vocabulary "$vocabulary"
expect_in err "Vocabulary boosting configured with 1 terms (isLargeVocab: false)" "the stream's boosting"
printf '%s\n' 'volatile 1.000 "Kubernetes rocks" detected ["Kubernetes"] applied ["Kubernetes"]' \
  'final "Kubernetes rocks"' | cmp -s - "$scratch/out" || fail "stream --vocabulary: $(cat "$scratch/out")"
velomir 0 write-recording boost --seconds 20 "$scratch/boost20.wav"
velomir 0 stream "$scratch/boost20.wav" --vocabulary "$vocabulary"
printf '%s\n' 'confirmed 1.000 "Kubernetes rocks" detected ["Kubernetes"] applied ["Kubernetes"]' \
  'volatile 0.100 "" detected []' 'final "Kubernetes rocks"' | cmp -s - "$scratch/out" ||
  fail "stream --vocabulary over two windows: $(cat "$scratch/out")"
echo Velomir > "$scratch/velomir.txt"
velomir 0 stream "$recording" --vocabulary "$scratch/velomir.txt"
printf '%s\n' 'volatile 1.000 "cooper netes rocks" detected []' 'final "cooper netes rocks"' |
  cmp -s - "$scratch/out" || fail "a window left alone: $(cat "$scratch/out")"
