#!/bin/sh
# velomir-dev's stream --nemotron as a developer runs it, against quendra-testhub serving the
# generated English Nemotron sets with a models folder of the test's own: the scripted words of
# the nemotron recording under each chunk size, their times on the 80 ms grid, through the fused
# decoder the repositories carry and, once it is taken out of the cache, through the separate
# decoder and joint; and an encoder answering only zeros refused at load.
set -eu
driver="$1"
hub_program="$2"
# A build of only some programs (the sanitizer build) leaves these unbuilt: skipped, not failed.
if [ ! -x "$driver" ] || [ ! -x "$hub_program" ]; then exit 77; fi
. "$(dirname "$0")/../testhub/testhub_session.sh"
start_testhub "$hub_program" --set nemotron
work="$testhub_folder/work"
. "$(dirname "$0")/driver_test_session.sh"
use_testhub_folders
models="$XDG_DATA_HOME/Velomir/Models/nemotron-streaming"

velomir 0 write-recording nemotron "$scratch/talk.wav"
velomir 2 stream "$scratch/talk.wav" --nemotron 500ms
expect_in err "'500ms'" "an unknown chunk size"

expected_560() {
  printf '%s\n' 'partial Hello world' 'partial Hello world again.' \
    'token 0.16 0.24 "▁Hel"' 'token 0.24 0.32 "lo"' 'token 0.40 0.48 "▁world"' 'token 0.64 0.72 "▁again"' \
    'token 0.72 0.80 "."' 'final Hello world again.' 'Nemotron 0.6B (560ms)' | cmp -s - "$scratch/out" ||
    fail "stream --nemotron 560ms$1: $(cat "$scratch/out")"
}
velomir 0 stream "$scratch/talk.wav" --nemotron 560ms --timestamps
expect_in err "Loading Nemotron CoreML models from $models/560ms..." "the load"
expect_in err "Loaded config: 560ms chunks, 56 mel frames" "the geometry"
expect_in err "Loaded fused decoder_joint (B1) — merged inner-loop path enabled" "the fused decoder"
expect_in err "Nemotron models loaded successfully (560ms chunks)." "the load"
expected_560 ""
# Without the optional fused model the cache is still complete: the separate decoder and joint.
rm -r "$models/560ms/decoder_joint.mlmodelc"
velomir 0 stream "$scratch/talk.wav" --nemotron 560ms --timestamps
! grep -q "decoder_joint" "$scratch/err" || fail "a fused model no longer there: $(cat "$scratch/err")"
! grep -q "Downloading" "$scratch/err" || fail "the optional model was fetched again: $(cat "$scratch/err")"
expected_560 " without the fused model"

for size in 2240 1120; do
  velomir 0 stream "$scratch/talk.wav" --nemotron ${size}ms
  expect_in err "Loaded config: ${size}ms chunks, $((size / 10)) mel frames" "the geometry of $size ms"
  [ "$(tail -n 2 "$scratch/out" | tr '\n' '|')" = "final Hello world again.|Nemotron 0.6B (${size}ms)|" ] ||
    fail "stream --nemotron ${size}ms: $(cat "$scratch/out")"
done

# An encoder answering only zeros: refused, also after the fresh download of the load recovery.
velomir 0 write-bundles nemotron-zero-encoder "$work/hub"
export XDG_DATA_HOME="$testhub_folder/data-zero"
velomir 1 stream "$scratch/talk.wav" --nemotron 560ms
expect_in err "Encoder program failed to instantiate: Nemotron int8 encoder returned all-zero output on a load-time probe — the encoder program did not instantiate on this computer. This is a known cold-start failure; re-download or update the encoder model." \
  "the zero encoder"
! grep -q "^final" "$scratch/out" || fail "a text from a zero encoder: $(cat "$scratch/out")"
echo "stream --nemotron: all cases hold"
