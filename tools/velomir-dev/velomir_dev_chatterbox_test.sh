#!/bin/sh
# velomir-dev say chatterbox as a developer runs it: the generated multilingual Chatterbox set
# from quendra-testhub into a fresh home (fetched once, then read from the cache), the WAV it
# writes (24 kHz mono, the first frame silent and the next one fading in), the same file again
# for the same seed and the language code in capitals, a language the front end does not serve
# yet, and an auxiliary file the hub does not have. Each synthesis runs the prefill at its full
# size, so the script runs two.
set -eu
driver="$1"
hub_program="$2"
if [ ! -x "$driver" ] || [ ! -x "$hub_program" ]; then exit 77; fi
. "$(dirname "$0")/../testhub/testhub_session.sh"
start_testhub "$hub_program" --set chatterbox
. "$(dirname "$0")/driver_test_session.sh"
use_testhub_folders
# The 16-bit samples of a WAV file, one a line.
samples() { od -An -v -t d2 -j 44 "$1" | tr -s ' ' '\n' | sed '/^$/d'; }

velomir 0 say chatterbox --language fr -o "$scratch/out.wav" "Bonjour à tous."
expect_in err "Chatterbox Multilingual models ready" "the first run"
expect_in err "Downloading Chatterbox Multilingual CoreML assets from HuggingFace…" "the first run"
grep -qE "Synthesized [0-9]+\.[0-9]{2}s \([0-9]+ tokens\): prefill [0-9]+ms, decode [0-9]+\.[0-9]ms/token, flow [0-9]+ms, vocoder [0-9]+ms" \
  "$scratch/err" || fail "no timing line in $(cat "$scratch/err")"
tokens="$(sed -n 's/.*Synthesized [0-9.]*s (\([0-9]*\) tokens).*/\1/p' "$scratch/err")"
count="$(samples "$scratch/out.wav" | wc -l)"
[ "$count" -gt 960 ] && [ "$count" -le $((960 * tokens)) ] || fail "$count samples for $tokens tokens"
expect_in out "chatterbox: $count samples at 24000 Hz" "the summary"
# The header: mono (channels at byte 22), 24000 Hz (byte 24).
[ "$(od -An -t u2 -j 22 -N 2 "$scratch/out.wav" | tr -d ' ')" = 1 ] || fail "not mono"
[ "$(od -An -t u4 -j 24 -N 4 "$scratch/out.wav" | tr -d ' ')" = 24000 ] || fail "not 24000 Hz"
samples "$scratch/out.wav" | head -n 480 | grep -qv '^0$' && fail "the first 480 samples are not silent"
samples "$scratch/out.wav" | sed -n '481,960p' | awk 'NR > 1 && $1 < last { bad = 1 } { last = $1 } END { exit bad }' ||
  fail "the second 480 samples do not rise"
[ "$(samples "$scratch/out.wav" | sed -n 960p)" -gt 0 ] || fail "the fade ends silent"

before="$(requests)"
velomir 0 say chatterbox --language FR -o "$scratch/again.wav" "Bonjour à tous."
cmp -s "$scratch/out.wav" "$scratch/again.wav" || fail "the same seed gave another file"
expect_in err "Chatterbox assets found in cache at $HOME/.cache/velomir/Models/chatterbox-multilingual" "the cached run"
[ "$(requests)" = "$before" ] || fail "a cached run asked the hub"

velomir 1 say chatterbox --language zh -o "$scratch/zh.wav" "你好"
expect_in err "Chatterbox language 'zh' is not supported by the Sarvel frontend yet (needs language-specific text preprocessing). Supported: ar, da, de, el, en, es, fi, fr, hi, it, ms, nl, no, pl, pt, sv, sw, tr" "zh"
velomir 2 say chatterbox --top-p 2 -o "$scratch/x.wav" "a"

rm "$HOME/.cache/velomir/Models/chatterbox-multilingual/tables/voice-default.safetensors"
rm "$testhub_folder/work/hub/Tessolin/chatterbox-multilingual-coreml/tables/voice-default.safetensors"
velomir 1 say chatterbox -o "$scratch/x.wav" "a"
expect_in err "Unexpected response (status 404) while downloading chatterbox tables/voice-default.safetensors" "a missing voice"
