#!/bin/sh
# say ostrel as a developer runs it: the generated Ostrel set from quendra-testhub into a fresh
# home (fetched once, then found in the cache), two frames of 256 samples a token, the seeds, the
# nano variant, and a lexicon the hub cannot serve, with which IPA still speaks.
set -eu
driver="$1"
hub_program="$2"
if [ ! -x "$driver" ] || [ ! -x "$hub_program" ]; then exit 77; fi
. "$(dirname "$0")/../testhub/testhub_session.sh"
start_testhub "$hub_program" --set ostrel
. "$(dirname "$0")/driver_test_session.sh"
use_testhub_folders
cache="$HOME/.cache/velomir/Models/ostrel-v2-coreml/micro"

velomir 0 say ostrel --variant micro -o "$scratch/o.wav" "Hello there."
expect_in err "Ostrel micro ready — lexicon 4 entries, compute all" "the first run"
# "həloʊ ðɛɹ ." is 11 symbols, 23 ids with the blanks: 23 x 2 frames x 256 samples. The count
# follows the lexicon in the cache: a home that holds the kokoro set's lexicon, which marks the
# stress ("həlˈoʊ ðˈɛɹ ."), speaks 13 symbols, 27 ids, 13824 samples.
expect_in out "ostrel: 11776 samples at 24000 Hz (" "the first run"
# A 16-bit mono WAV at 24000 Hz: channels 1 at byte 22, the rate at byte 24.
[ "$(od -An -tu2 -j22 -N2 "$scratch/o.wav" | tr -d ' ')" = 1 ] || fail "not mono"
[ "$(od -An -tu4 -j24 -N4 "$scratch/o.wav" | tr -d ' ')" = 24000 ] || fail "not 24000 Hz"

before="$(requests)"
velomir 0 say ostrel --variant micro -o "$scratch/again.wav" "Hello there."
expect_in err "Ostrel micro models found in cache at $cache" "the second run"
[ "$(requests)" = "$before" ] || fail "the second run asked the hub"
cmp -s "$scratch/o.wav" "$scratch/again.wav" || fail "the same seed spoke differently"
velomir 0 say ostrel --variant micro --seed 9 -o "$scratch/other.wav" "Hello there."
cmp -s "$scratch/o.wav" "$scratch/other.wav" && fail "another seed spoke the same"
velomir 0 say ostrel --variant nano --ipa -o "$scratch/nano.wav" "həˈloʊ"
expect_in out "ostrel: 6656 samples at 24000 Hz (" "nano from IPA"

velomir 1 say ostrel --variant micro --ipa -o "$scratch/x.wav" "123"
expect_in err "Ostrel input processing failed: synthesis produced no audio" "digits only"
velomir 2 say ostrel --variant pico -o "$scratch/x.wav" "Hello."
expect_in err "unknown variant 'pico' (micro or nano)" "an unknown variant"
velomir 2 say ostrel -o "$scratch/x.wav" "Hello."
expect_in err "say ostrel needs --variant micro|nano" "no variant"

# A fresh home whose lexicon the hub no longer has: text is unavailable, IPA still speaks.
rm "$testhub_folder/work/hub/Tessolin/kokoro-82m-coreml/us_lexicon_cache.json"
export HOME="$testhub_folder/home2"
velomir 0 say ostrel --variant micro --ipa -o "$scratch/ipa.wav" "həˈloʊ"
expect_in err "English frontend load failed (" "no lexicon"
expect_in err "); text synthesis unavailable, use synthesize(ipa:). Detail: " "no lexicon"
expect_in out "ostrel: 6656 samples at 24000 Hz (" "IPA without the lexicon"
echo "say ostrel: all cases passed"
