#!/bin/sh
# velomir-dev's Sortformer groups as a developer runs them, against quendra-testhub serving the
# generated Sortformer set with a models folder of the test's own: the presets and the
# normalising constructor, the compute-unit rule, the two voices streamed into their slots and
# diarized whole, audio after the end, and enrollment of known speakers.
set -eu
driver="$1"
hub_program="$2"
if [ ! -x "$driver" ] || [ ! -x "$hub_program" ]; then exit 77; fi
. "$(dirname "$0")/../testhub/testhub_session.sh"
start_testhub "$hub_program" --set sortformer
. "$(dirname "$0")/driver_test_session.sh"
use_testhub_folders

velomir 0 sortformer-config presets
expect_in out "default chunkLen 6 leftContext 1 rightContext 7 fifoLen 40 spkcacheLen 188 period 31 chunkMelFrames 112 frameSeconds 0.08 modelFrameHz 12.50000027939678" "the default preset"
expect_in out "efficientV2_1 chunkLen 25" "the efficient preset"
expect_in out "chunkMelFrames 264" "the efficient window"
expect_in out "highContextV2_1 chunkLen 340 leftContext 1 rightContext 40 fifoLen 40 spkcacheLen 188 period 340 chunkMelFrames 3048" "the high-context preset"
velomir 0 sortformer-config make --chunk-len 0
expect_in out "made chunkLen 1 " "chunkLen 0"
velomir 0 sortformer-config make --spkcache-len 10
expect_in out "spkcacheLen 16 " "spkcacheLen 10"
velomir 0 sortformer-config make --chunk-len 6 --period 100
expect_in out "period 46 " "period 100"
velomir 0 sortformer-config make --chunk-len 6 --period 2
expect_in out "period 6 " "period 2"
velomir 0 sortformer-config compatible fastV2 fastV2_1
expect_in out "fastV2 fastV2_1 compatible" "fastV2 and fastV2_1"
velomir 0 sortformer-config compatible fastV2_1 balancedV2_1
expect_in out "fastV2_1 balancedV2_1 not compatible" "fastV2_1 and balancedV2_1"
velomir 2 sortformer-config compatible fastV2 slowV9

velomir 0 sortformer-units highContextV2_1 fp16 --mem-gib 7.99
expect_in out "cpuOnly" "fp16 high context on 7.99 GiB"
expect_in err "Loading large fp16 highContextV2_1 head on a 8.0GB device with .cpuOnly to avoid the multi-minute ANE compile hang (issue #726)." "the warning"
for words in "highContextV2_1 fp16 --mem-gib 8" "highContextV2_1 palettized --mem-gib 4" "fastV2 fp16 --mem-gib 4"; do
  # shellcheck disable=SC2086
  velomir 0 sortformer-units $words
  expect_in out "all" "$words"
done
velomir 1 sortformer-units --load
expect_in err "Failed to load Sortformer model: Unsupported Sortformer configuration" "no variant"
[ "$(requests)" = 0 ] || fail "a configuration without a variant asked the hub: $(cat "$testhub_folder/requests")"

velomir 0 write-recording voices A4,B4 "$scratch/v.wav"
velomir 0 write-recording voices A2 "$scratch/a1.wav"
velomir 0 write-recording voices A2.5 "$scratch/a2.wav"
velomir 0 write-recording voices A1 "$scratch/short.wav"

velomir 0 sortformer-stream --piece-samples 1 --after-finalize 1600 "$scratch/v.wav"
expect_in out "window at 16680 samples: 6 confirmed from frame 0, 7 tentative" "the first window"
expect_in out "window at 24360 samples: 6 confirmed from frame 6, 7 tentative" "the second window"
grep "^window" "$scratch/out" > "$scratch/windows-1"
[ "$(requests)" -gt 0 ] || fail "the first stream asked the hub nothing"
awk '$1 == "segment" { n++; if ($2 == 0) { s0 = $5 } else if ($2 == 1) { s1 = $5 } } END {
       split(s0, a, "-"); split(s1, b, "-");
       exit !(n == 2 && a[1] < 0.2 && a[2] > 3.8 && a[2] < 4.2 && b[1] > 3.8 && b[1] < 4.2 && b[2] > 7) }' "$scratch/out" ||
  fail "the two voices' segments: $(cat "$scratch/out")"
grep "^segment" "$scratch/out" > "$scratch/streamed"
[ "$(grep -cF "Audio added after finalizeSession is ignored; call reset() to start a new session" "$scratch/err")" = 1 ] ||
  fail "audio after the end: $(cat "$scratch/err")"
# Pieces of any size below a window's stride give the same windows at the same samples.
for piece in 160 7 7680; do
  velomir 0 sortformer-stream --piece-samples "$piece" "$scratch/v.wav"
  grep "^window" "$scratch/out" > "$scratch/windows-$piece"
  cmp -s "$scratch/windows-1" "$scratch/windows-$piece" ||
    fail "windows of pieces of $piece samples: $(cat "$scratch/windows-$piece") / of one sample: $(cat "$scratch/windows-1")"
done
velomir 0 sortformer-stream --complete "$scratch/v.wav"
grep "^segment" "$scratch/out" > "$scratch/whole"
cmp -s "$scratch/streamed" "$scratch/whole" || fail "whole and streamed differ: $(cat "$scratch/whole") / $(cat "$scratch/streamed")"
velomir 0 sortformer-stream "$scratch/short.wav"
expect_in out "no segments" "one second"

velomir 0 sortformer-stream --enroll "Ann:$scratch/a1.wav" "$scratch/v.wav"
expect_in out "enrolled Ann slot 0" "Ann"
expect_in out "segment 0 Ann [" "Ann's segment"
velomir 0 sortformer-stream --enroll "Ann:$scratch/a1.wav" --enroll "Bob:$scratch/a2.wav" "$scratch/v.wav"
expect_in out "not enrolled Bob" "Bob"
expect_in err "Failed to enroll speaker named 'Bob': diarizer matched existing speaker 'Ann' at index 0 and overwritingAssignedSpeakerName=false" "Bob"
velomir 0 sortformer-stream --overwrite --enroll "Ann:$scratch/a1.wav" --enroll "Bob:$scratch/a2.wav" "$scratch/v.wav"
expect_in out "enrolled Bob slot 0" "Bob overwriting"
expect_in out "segment 0 Bob [" "Bob's segment"
velomir 0 sortformer-stream --enroll "Cy:$scratch/short.wav" "$scratch/v.wav"
expect_in err "Failed to enroll speaker named 'Cy': not enough audio was provided. Please provide at least 1.04 seconds of speech." "a short clip"
velomir 1 sortformer-stream --without-models "$scratch/v.wav"
expect_in err "Sortformer diarizer not initialized. Call initialize() first." "no models"
echo "sortformer: ok"
