#!/bin/sh
# velomir-dev's sortformer-offline as a developer runs it, against quendra-testhub serving the
# generated Sortformer set with a models folder of the test's own: the windows of one second and
# of exactly one window, an empty file, three turns of two voices over three windows (also
# handed over at 48 kHz, from the cache), the palettized build, a local bundle, a model that
# fails to load, and no model.
set -eu
driver="$1"
hub_program="$2"
if [ ! -x "$driver" ] || [ ! -x "$hub_program" ]; then exit 77; fi
. "$(dirname "$0")/../testhub/testhub_session.sh"
start_testhub "$hub_program" --set sortformer
. "$(dirname "$0")/driver_test_session.sh"
use_testhub_folders
# The three turns A, B, A of 20 s each: slot 0, slot 1, slot 0, the turns within 0.08 s.
expect_turns() {  # expect_turns WHAT
  awk 'function near(a, b) { return a - b < 0.08 && b - a < 0.08 }
       $1 == "segment" { n++; split($5, t, "-")
         if (near(t[1], 0) && near(t[2], 20) && $2 == 0) first++
         else if (near(t[1], 20) && near(t[2], 40) && $2 == 1) second++
         else if (near(t[1], 40) && near(t[2], 60) && $2 == 0) third++ }
       END { exit !(n == 3 && first == 1 && second == 1 && third == 1) }' "$scratch/out" ||
    fail "$1: $(cat "$scratch/out")"
  expect_in out "tentative segments 0" "$1: every segment finalized"
}
models="$XDG_DATA_HOME/Velomir/Models/sortformer"

velomir 0 write-recording voices A1 "$scratch/second.wav"
velomir 0 write-recording voices A30.703 "$scratch/window.wav"
velomir 0 write-recording voices A20,B20,A20 "$scratch/turns.wav"
# A 16 kHz 16-bit WAV file without samples, as recorders write one.
printf 'RIFF\044\000\000\000WAVEfmt \020\000\000\000\001\000\001\000\200\076\000\000\000\175\000\000\002\000\020\000data\000\000\000\000' \
  > "$scratch/empty.wav"

velomir 0 sortformer-offline "$scratch/second.wav"
expect_in err "Offline diarization: 1 window(s), 13 frames" "one second"
expect_in err "Downloading offline Sortformer model: v3/fp16/SortformerOffline_v2.1.mlmodelc..." "the download"
expect_in out "frames 13, tentative segments 0" "one second"
[ "$(requests)" -gt 0 ] || fail "the first run asked the hub nothing"
[ -d "$models/v3/fp16/SortformerOffline_v2.1.mlmodelc" ] || fail "no fp16 model in $models"
velomir 0 sortformer-offline "$scratch/window.wav"
expect_in err "Offline diarization: 2 window(s), 384 frames" "exactly one window of mel frames"
velomir 0 sortformer-offline "$scratch/empty.wav"
expect_in out "frames 0, tentative segments 0" "no samples"
expect_in out "no segments" "no samples"
if grep -qF "Offline diarization" "$scratch/err"; then fail "no samples ran the model: $(cat "$scratch/err")"; fi

velomir 0 sortformer-offline "$scratch/turns.wav"
expect_in err "Offline diarization: 3 window(s), 751 frames" "three windows"
expect_turns "A, B, A"
before="$(requests)"
velomir 0 sortformer-offline --source-rate 48000 "$scratch/turns.wav"
expect_turns "A, B, A handed over at 48 kHz"
[ "$(requests)" = "$before" ] || fail "the cached model asked the hub"

velomir 0 sortformer-offline --precision palettized "$scratch/second.wav"
expect_in err "Downloading offline Sortformer model: v3/palettized/SortformerOffline_v2.1.mlmodelc..." "palettized"
grep -qF "v3/palettized/SortformerOffline_v2.1.mlmodelc" "$testhub_folder/requests" ||
  fail "the palettized model was not fetched: $(cat "$testhub_folder/requests")"
[ -d "$models/v3/palettized/SortformerOffline_v2.1.mlmodelc" ] || fail "no palettized model in $models"
expect_in out "frames 13, tentative segments 0" "palettized"

before="$(requests)"
velomir 0 sortformer-offline --model "$models/v3/fp16/SortformerOffline_v2.1.mlmodelc" "$scratch/turns.wav"
grep -qE "Loaded offline Sortformer model in [0-9]+\.[0-9][0-9]s \(computeUnits=2\)" "$scratch/err" ||
  fail "the local load's line: $(cat "$scratch/err")"
if grep -qF "Compiling" "$scratch/err"; then fail "a compiled bundle was compiled: $(cat "$scratch/err")"; fi
expect_turns "A, B, A from a local bundle"
[ "$(requests)" = "$before" ] || fail "a local bundle asked the hub"

# A model that fails to load empties the whole repository folder, the streaming variant's too.
velomir 0 sortformer-stream --complete "$scratch/second.wav"
[ -d "$models/v3/fp16/Sortformer_v2.1.mlmodelc" ] || fail "no streaming model in $models"
printf 'program(1.0)\nbroken' > "$models/v3/fp16/SortformerOffline_v2.1.mlmodelc/model.mil"
velomir 0 sortformer-offline "$scratch/second.wav"
expect_in err "Deleting cache and re-downloading" "the recovery"
expect_in out "frames 13, tentative segments 0" "after the recovery"
[ ! -e "$models/v3/fp16/Sortformer_v2.1.mlmodelc" ] || fail "the streaming model outlived the recovery"
[ ! -e "$models/v3/palettized/SortformerOffline_v2.1.mlmodelc" ] || fail "the palettized model outlived the recovery"

velomir 1 sortformer-offline --without-model "$scratch/second.wav"
expect_in err "Sortformer diarizer not initialized. Call initialize() first." "no model"
velomir 2 sortformer-offline --precision fp32 "$scratch/second.wav"
echo "sortformer-offline: ok"
