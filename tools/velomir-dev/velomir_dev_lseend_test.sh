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

velomir 0 write-recording voices A2,B2,A2 "$scratch/v.wav"
# The running mean the front end normalises by makes a recording's opening voice its baseline:
# the generated model hears a voice once another came before it.
velomir 0 write-recording voices B2,A2 "$scratch/a1.wav"
velomir 0 lseend --variant dih3 --step 100ms "$scratch/v.wav"
expect_in err "; downloading optimized/dih3/100ms/ls_eend_dih3_100ms.mlmodelc…" "the download"
expect_in out "progress 3200 " "the first chunk's progress"
expect_in out "progress 6400 " "the second chunk's progress"
expect_in out "segment 1 2.00-4.00 s" "voice B in slot 1"
expect_in out "segment 0 4.00-" "voice A in slot 0"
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
