#!/bin/sh
# velomir-dev canary --vocabulary as a developer runs it against quendra-testhub serving the
# generated Canary and CTC sets: the canary-boost recording says "Hello world again." to Canary
# and "hello wordle again" to the CTC head, so the term Wordle replaces "world" (or, when the
# similarity floor is above theirs, goes in where it was said); the CTC set is fetched once.
set -eu
driver="$1"
hub_program="$2"
# A build of only some programs (the sanitizer build) leaves these unbuilt: skipped, not failed.
if [ ! -x "$driver" ] || [ ! -x "$hub_program" ]; then exit 77; fi
. "$(dirname "$0")/../testhub/testhub_session.sh"
start_testhub "$hub_program" --set canary --set ctc
. "$(dirname "$0")/driver_test_session.sh"
use_testhub_folders
boosted() {  # boosted LINE...: the output, the recognizer's text first
  printf '%s\n' "Hello world again." "$@" | cmp -s - "$scratch/out" || fail "boosted: $(cat "$scratch/out")"
}

velomir 0 write-recording canary-boost "$scratch/clip.wav"
echo Wordle > "$scratch/terms.txt"
ctc="$XDG_DATA_HOME/Velomir/Models/parakeet-ctc-110m-coreml"

velomir 0 canary --precision int4 "$scratch/clip.wav" --vocabulary "$scratch/terms.txt"
boosted "boosted Hello Wordle again." "detected [Wordle]" "applied [Wordle]"
grep -q "^GET .*parakeet-ctc-110m" "$testhub_folder/requests" || fail "the CTC set was not fetched: $(cat "$testhub_folder/requests")"
[ -s "$ctc/tokenizer.json" ] || fail "no tokenizer in $ctc"
before="$(requests)"
velomir 0 canary --precision int4 "$scratch/clip.wav" --vocabulary "$scratch/terms.txt"
boosted "boosted Hello Wordle again." "detected [Wordle]" "applied [Wordle]"
expect_in err "CTC models already present at: $ctc" "the second run"
[ "$(requests)" = "$before" ] || fail "the second run asked the hub: $(cat "$testhub_folder/requests")"

# "world" is 0.667 like "wordle": above that floor nothing is replaced; with insertion on, the
# term goes where it was heard (0.88 s of 3 s among three words: before the second).
velomir 0 canary "$scratch/clip.wav" --vocabulary "$scratch/terms.txt" --min-similarity 0.7
boosted "boosted Hello world again." "detected [Wordle]" "applied []"
velomir 0 canary "$scratch/clip.wav" --vocabulary "$scratch/terms.txt" --min-similarity 0.7 --insert-on-miss
boosted "boosted Hello Wordle world again." "detected [Wordle]" "applied [Wordle]"
velomir 0 canary "$scratch/clip.wav" --vocabulary "$scratch/terms.txt" --min-score -0.5 --insert-on-miss
expect_in out "boosted Hello Wordle again." "a score floor the scripted term reaches"
echo Velomir > "$scratch/unheard.txt"
velomir 0 canary "$scratch/clip.wav" --vocabulary "$scratch/unheard.txt" --insert-on-miss
boosted "boosted Hello world again." "detected []" "applied []"

velomir 2 canary "$scratch/clip.wav" --min-score -3
expect_in err "need --vocabulary FILE" "a threshold without a vocabulary"
velomir 2 canary "$scratch/clip.wav" --vocabulary "$scratch/terms.txt" --insert-floor -3
expect_in err "--insert-floor needs --insert-on-miss" "a floor without insertion"
velomir 1 canary "$scratch/clip.wav" --vocabulary "$scratch/missing.txt"
expect_in err "no such file: $scratch/missing.txt" "a missing vocabulary"
