#!/bin/sh
# velomir-dev's sensevoice group as a developer runs it: the generated SenseVoice set from
# quendra-testhub into a fresh models folder (fetched once, then read from the cache, fetched
# again when forced), the scripted recording's text, language and tags for the query ids, a clip
# past 1800 frames, then the unusual and broken sets loaded from their folders.
set -eu
driver="$1"
hub_program="$2"
# A build of only some programs (the sanitizer build) leaves these unbuilt: skipped, not failed.
if [ ! -x "$driver" ] || [ ! -x "$hub_program" ]; then exit 77; fi
. "$(dirname "$0")/../testhub/testhub_session.sh"
start_testhub "$hub_program" --set sensevoice
. "$(dirname "$0")/driver_test_session.sh"
use_testhub_folders
expect_out() {  # expect_out TEXT LANGUAGE TAGS WHAT
  printf '%s\nlanguage: %s\ntags: %s\n' "$1" "$2" "$3" > "$scratch/expected"
  cmp -s "$scratch/out" "$scratch/expected" || fail "$4: $(cat "$scratch/out")"
}

english='"en" "Speech" "NEUTRAL" "woitn"'
velomir 0 write-recording sensevoice "$scratch/clip.wav"
velomir 0 write-recording sensevoice "$scratch/long.wav" --seconds 108.1
models="$XDG_DATA_HOME/Velomir/Models/sensevoice-small"

# The first run fetches the 8-bit build; download then finds it there and asks nothing.
velomir 0 sensevoice "$scratch/clip.wav"
expect_in err "Loaded SenseVoice (encoder: int8, vocab: 24)" "the first run"
expect_out "hello world again" en "$english" "the scripted clip"
[ -e "$models/vocab.json" ] || fail "no vocabulary fetched into $models"
before="$(requests)"
velomir 0 sensevoice download
expect_in err "SenseVoice models already present at: $models" "download of a complete folder"
[ "$(cat "$scratch/out")" = "$models" ] || fail "download printed $(cat "$scratch/out")"
[ "$(requests)" = "$before" ] || fail "download of a complete folder asked the hub: $(cat "$testhub_folder/requests")"
touch "$models/stale"
velomir 0 sensevoice download --force
expect_in err "Downloading SenseVoice models from HuggingFace..." "a forced download"
expect_in err "Successfully downloaded SenseVoice models" "a forced download"
[ "$(requests)" -gt "$before" ] || fail "a forced download asked the hub nothing"
[ ! -e "$models/stale" ] || fail "a forced download kept the old folder"
[ -e "$models/SenseVoiceSmall_int8.mlmodelc" ] || fail "a forced download left no encoder"

# Other query ids and precisions.
velomir 0 sensevoice "$scratch/clip.wav" --precision fp16 --language 4 --textnorm 14
expect_in err "Loaded SenseVoice (encoder: fp16, vocab: 24)" "the fp16 run"
expect_out "hello world again" ko '"ko" "Speech" "NEUTRAL" "withitn"' "language 4, text norm 14"
velomir 0 sensevoice "$scratch/long.wav"
expect_in err "Audio exceeds max length; truncating 1801 → 1800 frames" "a 108.1 s clip"
expect_out "hello world again" en "$english" "the long clip"
velomir 2 sensevoice "$scratch/clip.wav" --precision FP16
expect_in err "unknown precision 'FP16'" "an upper-case precision"
velomir 2 sensevoice "$scratch/clip.wav" --language 1.5
expect_in err "--language takes a 32-bit integer id, not '1.5'" "a fractional id"

# Sets from folders as they stand.
velomir 0 write-bundles sensevoice-variants "$scratch/hub"
variants="$scratch/hub/Tessolin/sensevoice-small-coreml"
velomir 0 sensevoice "$scratch/clip.wav" --models "$variants/half-logits"
expect_out "hello world again" en "$english" "fp16 logits"
velomir 1 sensevoice "$scratch/clip.wav" --models "$variants/no-features"
expect_in err "ASR processing failed: SenseVoice preprocessor produced no \`features\`" "no features"
velomir 1 sensevoice "$scratch/clip.wav" --models "$variants/no-ctc_logits"
expect_in err "ASR processing failed: SenseVoice encoder produced no \`ctc_logits\`" "no ctc_logits"
rm -rf "$models/SenseVoiceSmall_fp32.mlmodelc"
velomir 1 sensevoice "$scratch/clip.wav" --models "$models" --precision fp32
expect_in err "ASR processing failed: SenseVoice model not found: SenseVoiceSmall_fp32" "no 32-bit encoder"
for vocabulary in '[1, 2, 3]' null; do
  printf '%s\n' "$vocabulary" > "$variants/half-logits/vocab.json"
  velomir 1 sensevoice "$scratch/clip.wav" --models "$variants/half-logits"
  expect_in err "ASR processing failed: Failed to parse vocab.json (expected array or dict)" "vocabulary $vocabulary"
done
