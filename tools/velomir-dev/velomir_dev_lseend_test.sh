#!/bin/sh
# velomir-dev's LS-EEND group as a developer runs it, against quendra-testhub serving the
# generated LS-EEND set with a models folder of the test's own: the model fetched once, the two
# voices in their slots, progress per chunk, and enrollment of known speakers.
set -eu
driver="$1"
hub_program="$2"
if [ ! -x "$driver" ] || [ ! -x "$hub_program" ]; then exit 77; fi
. "$(dirname "$0")/../testhub/testhub_session.sh"
start_testhub "$hub_program" --set lseend
. "$(dirname "$0")/driver_test_session.sh"
use_testhub_folders

velomir 0 write-recording voices A4,B4 "$scratch/v.wav"
velomir 0 write-recording voices B2,A2 "$scratch/a1.wav"
velomir 0 lseend --variant dih3 --step 100ms "$scratch/v.wav"
expect_in err "; downloading optimized/dih3/100ms/ls_eend_dih3_100ms.mlmodelc…" "the download"
expect_in out "progress 3200 " "the first chunk's progress"
expect_in out "progress 6400 " "the second chunk's progress"
# Both voices, the opening one too: A from the start to 4 s in slot 0, B from 4 s to the end in
# slot 1 (the last 0.2 s are only context), and nothing else.
awk '$1 == "segment" { n++; split($3, t, "-"); if ($2 == 0) { a0 = t[1]; a1 = t[2] } else if ($2 == 1) { b0 = t[1]; b1 = t[2] } }
     END { exit !(n == 2 && a0 <= 0.5 && a1 >= 3.7 && a1 <= 4.1 && b0 >= 3.9 && b0 <= 4.2 && b1 >= 7.7) }' "$scratch/out" ||
  fail "the two voices' segments: $(cat "$scratch/out")"
before="$(requests)"
velomir 0 lseend --variant dih3 --step 100ms "$scratch/v.wav"
if grep -qF "Models not found" "$scratch/err"; then fail "the cached model was fetched again"; fi
[ "$(requests)" = "$before" ] || fail "the cached model asked the hub"

velomir 0 lseend --enroll Ann:"$scratch/a1.wav" "$scratch/v.wav"
expect_in out "enrolled Ann slot 1" "Ann's enrollment"
expect_in out "segment 1 Ann " "Ann's segments"
# The clip holds both voices: a second name goes to the slot still free.
velomir 0 lseend --enroll Ann:"$scratch/a1.wav" --enroll Bob:"$scratch/a1.wav" "$scratch/v.wav"
expect_in out "enrolled Bob slot 0" "Bob beside Ann"
