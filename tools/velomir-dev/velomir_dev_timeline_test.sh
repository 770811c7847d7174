#!/bin/sh
# velomir-dev's timeline group: two runs of one slot finalized with their activities and times,
# the same runs bridged and shown only as a tentative segment, an onset pad before frame 0,
# activities as logits, misaligned chunks refused without a trace, and the look-ahead finalized.
set -eu
driver="$1"
if [ ! -x "$driver" ]; then exit 77; fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
. "$(dirname "$0")/driver_test_session.sh"
expect_out() {  # expect_out LINE...: the output is exactly these lines
  printf '%s\n' "$@" | cmp -s - "$scratch/out" || fail "expected $*; got $(cat "$scratch/out")"
}

velomir 0 timeline 0.2,0.9,0.9,0.3,0.8,0.1
expect_out "chunk 0 start 0 frames 6 tentative 0" \
  "finalized 0 [1, 3) activity 0.9000 0.08-0.24 s" "finalized 0 [4, 5) activity 0.8000 0.32-0.40 s"
velomir 0 timeline --min-frames-off 1 0.2,0.9,0.9,0.3,0.8,0.1
expect_out "chunk 0 start 0 frames 6 tentative 0" "tentative 0 [1, 5) activity 0.8667 0.08-0.40 s"
velomir 0 timeline --onset-pad 2 0.9,0,0,0
expect_out "chunk 0 start 0 frames 4 tentative 0" "finalized 0 [-2, 1) activity 0.9000 -0.16-0.08 s"
velomir 0 timeline --logits 1,0,0
expect_out "chunk 0 start 0 frames 3 tentative 0" "finalized 0 [0, 1) activity 13.8023 0.00-0.08 s"

# 7 values for 2 slots: refused, and the next chunk starts where the first one ended.
velomir 1 timeline --speakers 2 0.9,0,0.9,0 0.9,0,0.9,0,0.9,0,0 0,0 /0.9
grep -qxF "velomir-dev: The number of finalized predictions (7) isn't a multiple of the speaker count (2)." "$scratch/err" ||
  fail "the refusal: $(cat "$scratch/err")"
grep -qF "chunk 3: The number of tentative predictions (1) isn't a multiple of the speaker count (2)." "$scratch/err" ||
  fail "the tentative refusal: $(cat "$scratch/err")"
expect_out "chunk 0 start 0 frames 2 tentative 0" "tentative 0 [0, 2) activity 0.9000 0.00-0.16 s" "chunk 1 refused" \
  "chunk 2 start 2 frames 1 tentative 0" \
  "finalized 0 [0, 2) activity 0.9000 0.00-0.16 s" "chunk 3 refused"
velomir 1 timeline --speakers 2 /0.9
grep -qF "The number of tentative predictions (1)" "$scratch/err" || fail "an odd look-ahead alone: $(cat "$scratch/err")"

# The look-ahead's open segment is finalized as it is.
velomir 0 timeline --finalize 0,0/0.9,0.9,0.9
expect_out "chunk 0 start 0 frames 2 tentative 3" "tentative 0 [2, 5) activity 0.9000 0.16-0.40 s" \
  "finalized at frame 5" "speaker-look-ahead 0 [2, 5) activity 0.9000 0.16-0.40 s"
velomir 2 timeline 0.2,soon
velomir 2 timeline --speakers 0 0.2
velomir 2 timeline --onset-pad 1.5 0.2
echo "timeline: ok"
