#!/bin/sh
# say kokoro --model-set v3 as a developer runs it: the generated ANE-v3 set from quendra-testhub
# into a fresh home, refused without its pins, fetched and verified in order with them, the
# packages compiled once beside themselves, and a second run that asks for nothing.
set -eu
driver="$1"
hub_program="$2"
if [ ! -x "$driver" ] || [ ! -x "$hub_program" ]; then exit 77; fi
. "$(dirname "$0")/../testhub/testhub_session.sh"
start_testhub "$hub_program" --set kokoro-v3
. "$(dirname "$0")/driver_test_session.sh"
use_testhub_folders
mkdir "$testhub_folder/tmp"
export TMPDIR="$testhub_folder/tmp"
expect_in() {  # expect_in FILE TEXT WHAT (a fixed text)
  grep -qF -- "$2" "$scratch/$1" || fail "$3: no '$2' in $(cat "$scratch/$1")"
}
requests() { grep -c "^GET " "$testhub_folder/requests" || true; }
line_of() { grep -n -F -- "$1" "$testhub_folder/requests" | head -n 1 | cut -d: -f1; }
pins="$testhub_folder/work/hub/kokoro-v3-pins.json"
assets="$HOME/.cache/velomir/Models/kokoro-82m-coreml/ANE-v3/6c0750dd02ef9d981fb82f147d784a3f171755ee/en"

velomir 1 say kokoro --model-set v3 -o "$scratch/refused.wav" "Hello"
expect_in err "KokoroAne download failed: Invalid pinned v3 manifest checksum" "no pins"
[ ! -e "$assets/manifest.json" ] || fail "a manifest was kept without pins"

# "Hello" is h ə l ˈ o ʊ: 8 ids of 12 frames, 600 samples each.
velomir 0 say kokoro --model-set v3 --pins "$pins" --timings -o "$scratch/out.wav" "Hello"
expect_in out "kokoro: 7200 samples at 24000 Hz (0.30 s) -> $scratch/out.wav" "the first run"
for model in Albert_32 NativeSource Decoder_120 SourceGenerator; do expect_in out "  $model: " "--timings"; done
[ "$(od -An -tu4 -j24 -N4 "$scratch/out.wav" | tr -d ' ')" = 24000 ] || fail "not 24000 Hz"
previous=0
for piece in ANE-v3/manifest.json ANE-v3/decoder/ ANE-v3/fast/native-source.json \
  "/tree/006395f65025af251858b1ab0a7178a6a1e73f9f/ANE" ANE/KokoroAlbert.mlpackage/ ANE/vocab.json ANE/af_heart.bin; do
  at="$(line_of "$piece")"
  [ -n "$at" ] || fail "the hub never saw $piece"
  [ "$at" -gt "$previous" ] || fail "$piece came out of order: $(cat "$testhub_folder/requests")"
  previous="$at"
done
grep -q "ANE-v3/README.md" "$testhub_folder/requests" && fail "a file the set does not need was fetched"
for package in $(find "$assets" -name "*.mlpackage"); do
  [ -f "${package%.mlpackage}.mlmodelc/coremldata.bin" ] || fail "no compiled bundle beside $package"
done
[ -z "$(find "$assets" -name "*.mlmodelc.*")" ] || fail "a staging folder was left"
[ -z "$(ls -A "$TMPDIR")" ] || fail "the compiler's folders were left in $TMPDIR"

before="$(requests)"
touch "$testhub_folder/marker"
velomir 0 say kokoro --model-set v3 --pins "$pins" -o "$scratch/again.wav" "Hello"
[ "$(requests)" = "$before" ] || fail "the second run asked the hub"
[ -z "$(find "$assets" -type f -newer "$testhub_folder/marker" | grep -v -e '/base-index-v3.json$' -e '/manifest.json$')" ] ||
  fail "the second run compiled again"
cmp -s "$scratch/out.wav" "$scratch/again.wav" || fail "the same text spoke differently"

velomir 2 say kokoro --pins "$pins" -o "$scratch/x.wav" "Hello"
expect_in err "--pins goes with --model-set v3" "pins without v3"
echo "say kokoro v3: all cases passed"
