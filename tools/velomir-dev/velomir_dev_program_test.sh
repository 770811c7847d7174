#!/bin/sh
# velomir-dev as a developer runs it, against quendra-testhub serving the recognizer and
# voice-activity sets with a models folder of the test's own: the groups and the usage errors,
# a transcription that downloads once and then runs from the cache, the voice detector over
# scripted recordings (through the hub and from a bundle folder), the diarizer and the natural
# voice from sets written into the running hub with write-bundles.
set -eu
driver="$1"
hub_program="$2"
# A build of only some programs (the sanitizer build) leaves these unbuilt: skipped, not failed.
if [ ! -x "$driver" ] || [ ! -x "$hub_program" ]; then exit 77; fi
. "$(dirname "$0")/../testhub/testhub_session.sh"
start_testhub "$hub_program" --set vad --set parakeet
work="$testhub_folder/work"
. "$(dirname "$0")/driver_test_session.sh"
use_testhub_folders
expect_in() {  # expect_in FILE PATTERN WHAT
  grep -q -- "$2" "$scratch/$1" || fail "$3: no '$2' in $(cat "$scratch/$1")"
}

# The groups, and usage errors that name the word at fault.
velomir 0 help
for group in write-bundles write-recording transcribe vad diarize say vocabulary; do expect_in out "^  $group  " "help"; done
velomir 0 help vad
expect_in out "velomir-dev vad FILE \[--bundle DIR\]" "help vad"
velomir 2 nosuch
expect_in err "'nosuch'" "an unknown group"
velomir 2 help nosuch
expect_in err "'nosuch'" "help for an unknown group"
velomir 2 vad --nosuch "$work/talk.wav"
expect_in err "unknown option --nosuch" "an unknown option"
velomir 2 write-recording talk "$scratch/x.wav" --seconds soon
expect_in err "seconds" "a length that is no number"
velomir 2 write-recording --seconds 2 talk "$scratch/x.wav"
expect_in err "from 3.4 to 600, not '2'" "a recording shorter than its script"
[ ! -e "$scratch/x.wav" ] || fail "a refused recording was written"
velomir 2 transcribe --model v9 "$work/talk.wav"
expect_in err "'v9'" "an unknown model version"
velomir 0 write-bundles --list
for set in parakeet diarizer vad pocket ctc; do expect_in out "^$set  " "write-bundles --list"; done
# The hub refuses a set nobody writes, naming it.
status=0
"$hub_program" --set vad --set nosuch "$scratch/refused" < /dev/null > /dev/null 2> "$scratch/err" || status=$?
[ "$status" = 2 ] && grep -q "'nosuch'" "$scratch/err" && [ ! -e "$scratch/refused" ] ||
  fail "quendra-testhub --set nosuch: exit $status, $(cat "$scratch/err")"
# The hub holds the named sets and nothing else.
[ "$(ls "$work/hub/Tessolin" | tr '\n' ' ')" = "parakeet-ultra-coreml silero-vad-coreml " ] ||
  fail "the hub's repositories: $(ls "$work/hub/Tessolin")"

# The scripted words, downloaded on the first run and read from the cache on the second.
velomir 0 transcribe "$work/talk.wav"
[ "$(head -n 1 "$scratch/out")" = "Hello world again." ] || fail "transcript: $(cat "$scratch/out")"
printf '%s\n' 'token 0.72 0.80 100 1.000 " Hel"' 'token 0.80 0.88 101 1.000 "lo"' \
  'token 1.04 1.12 102 1.000 " world"' 'token 3.12 3.20 104 1.000 " again"' 'token 3.20 3.28 103 1.000 "."' \
  > "$scratch/expected-tokens"
grep '^token ' "$scratch/out" | cmp -s - "$scratch/expected-tokens" || fail "token timings: $(cat "$scratch/out")"
grep -q "^GET /Tessolin/parakeet-ultra-coreml/resolve/" "$testhub_folder/requests" ||
  fail "the first run downloaded nothing: $(cat "$testhub_folder/requests")"
requests_after_first="$(wc -l < "$testhub_folder/requests")"
velomir 0 transcribe "$work/talk.wav"
[ "$(head -n 1 "$scratch/out")" = "Hello world again." ] || fail "second transcript: $(cat "$scratch/out")"
[ "$(wc -l < "$testhub_folder/requests")" = "$requests_after_first" ] ||
  fail "the second run asked the hub: $(tail -n +"$((requests_after_first + 1))" "$testhub_folder/requests")"

# The voice detector: 2 s of silence, then 2 s of voice (the last chunk padded with silence).
velomir 0 write-recording silence-then-voice "$scratch/voice.wav"
velomir 0 vad "$scratch/voice.wav"
cp "$scratch/out" "$scratch/voice-from-hub"
[ "$(grep -c '^chunk ' "$scratch/out")" = 16 ] || fail "chunks of 4 s: $(cat "$scratch/out")"
awk '$1 == "chunk" && (($2 < 7 && $5 >= 0.5) || ($2 > 7 && $2 < 15 && $5 < 0.85)) { bad = 1 }
     $1 == "segment" { segments++; if ($2 < 1.8 || $2 > 2.0 || $3 < 3.9 || $3 > 4.0) bad = 1 }
     END { exit (bad || segments != 1) }' "$scratch/out" || fail "silence then voice: $(cat "$scratch/out")"
velomir 0 write-recording silence "$scratch/silence.wav"
velomir 0 vad "$scratch/silence.wav"
[ "$(grep -c '^chunk ' "$scratch/out")" = 8 ] && ! grep -q '^segment' "$scratch/out" ||
  fail "silence: $(cat "$scratch/out")"
echo "a text, not a recording" > "$scratch/notes.txt"
velomir 1 vad "$scratch/notes.txt"
[ ! -s "$scratch/out" ] && grep -q "^velomir-dev: ..*" "$scratch/err" || fail "a text file: $(cat "$scratch/out" "$scratch/err")"
velomir 1 vad "$scratch/absent.wav"
expect_in err "no such file: .*absent.wav" "a missing file"
# The same model from a bundle folder given directly.
velomir 0 write-bundles vad "$scratch/copied"
velomir 0 vad --bundle "$(cat "$scratch/out")/silero-vad-unified-256ms-v6.2.1.mlmodelc" "$scratch/voice.wav"
cmp -s "$scratch/out" "$scratch/voice-from-hub" || fail "from the bundle folder: $(cat "$scratch/out")"
velomir 1 vad --bundle "$scratch/copied" "$scratch/voice.wav"

# The diarizer and the natural voice, their sets written into the running hub.
velomir 0 write-bundles diarizer "$work/hub"
velomir 0 write-bundles pocket "$work/hub"
velomir 0 write-recording two-voices "$scratch/two.wav"
velomir 0 diarize "$scratch/two.wav"
[ "$(awk '$1 == "speaker" { print $2 }' "$scratch/out" | sort -u | wc -l)" = 2 ] || fail "two voices: $(cat "$scratch/out")"
# The package's log on standard error: its informational lines, its debug lines with --debug.
grep -q '\[INFO\] \[Velomir\.OfflineDiarizer\]' "$scratch/err" && ! grep -q '\[DEBUG\]' "$scratch/err" ||
  fail "the diarizer's log: $(cat "$scratch/err")"
velomir 0 diarize --debug "$scratch/two.wav"
expect_in err '\[DEBUG\] \[Velomir\.' "the diarizer's log with --debug"
velomir 0 say "Hello there." -o "$scratch/said.wav"
[ "$(head -c 4 "$scratch/said.wav")" = RIFF ] && [ "$(wc -c < "$scratch/said.wav")" -gt 1000 ] ||
  fail "say wrote no speech: $(ls -l "$scratch")"
