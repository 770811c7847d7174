#!/bin/sh
# velomir-dev en-lexicon, g2p, mg2p and en-phonemize over the lexicon fixtures of
# Velomir/TTS/FrontEnd/testdata (FOLDER) and the generated G2P models, placed in the synthesis
# cache root of a home folder of the test's own.
set -eu
driver="$1"
lexicons="$2"
if [ ! -x "$driver" ]; then exit 77; fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

. "$(dirname "$0")/driver_test_session.sh"

# The lexicon cache.
mkdir "$scratch/empty"
velomir 1 en-lexicon "$scratch/empty" a,b
expect_err "Processing failed: Missing lexicon cache (expected us_lexicon_cache.json)"
velomir 1 en-lexicon "$lexicons/lexicon-empty-lower" a,b
expect_err "Processing failed: us_lexicon_cache.json had no entries within the allowed token set"
velomir 1 en-lexicon "$lexicons/lexicon-missing-member" a,b
expect_err "Processing failed: Failed to load lexicon cache: "
check 'lower "cat": k æ t
lower "hello": h l o
lower "world": l d' en-lexicon "$lexicons/lexicon-no-letters" k,æ,t,h,l,o,d
check 'lower "cat": k æ t
lower "hello":
lower "world":' en-lexicon "$lexicons/lexicon-no-letters" k,æ,t
expect_err "Loaded lexicon cache: 3 entries"

# The G2P models, read from the synthesis cache root.
export HOME="$scratch/home"
models="$HOME/.cache/velomir/Models/kokoro"
mkdir -p "$models"
velomir 0 write-bundles g2p "$scratch/hub"
english="$(dirname "$(find "$scratch/hub" -name G2PEncoder.mlmodelc)")"
multilingual="$(dirname "$(find "$scratch/hub" -name MultilingualG2PEncoder.mlmodelc)")"
cp "$english/g2p_vocab.json" "$models/"
status=0
env -u CI "$driver" g2p cat > "$scratch/out" 2> "$scratch/err" || status=$?
[ "$status" = 1 ] || fail "g2p without its models: exit $status, not 1"
expect_err "Failed to load G2P CoreML model: G2PEncoder.mlmodelc not found at $models/G2PEncoder.mlmodelc"
CI=1 "$driver" g2p cat > "$scratch/out" 2> "$scratch/err" || fail "g2p in CI failed: $(cat "$scratch/err")"
expect_out "(none)"
expect_err "G2P unavailable in CI, returning nil for word: cat"

unset CI
cp -r "$english/G2PEncoder.mlmodelc" "$english/G2PDecoder.mlmodelc" "$multilingual/MultilingualG2PEncoder.mlmodelc" \
  "$multilingual/MultilingualG2PDecoder.mlmodelc" "$models/"
check "k æ t" g2p cat
check "(none)" g2p ''
check "é t é" mg2p --lang fra été
check "(none)" mg2p --lang fra ''
check "63 105 117 100 65 61 35" mg2p --lang fra --ids ''
velomir 2 mg2p --lang french été
rm -rf "$models/G2PDecoder.mlmodelc" "$models/MultilingualG2PDecoder.mlmodelc"
cp -r "$english/endless/G2PDecoder.mlmodelc" "$multilingual/endless/MultilingualG2PDecoder.mlmodelc" "$models/"
velomir 0 g2p cat
[ "$(tr ' ' '\n' < "$scratch/out" | grep -c '^k$')" = 64 ] || fail "the endless decoder gave $(cat "$scratch/out")"
velomir 0 mg2p --lang ita a
[ "$(tr ' ' '\n' < "$scratch/out" | grep -c '^a$')" = 128 ] || fail "the endless decoder gave $(cat "$scratch/out")"
rm -rf "$models/G2PDecoder.mlmodelc"
cp -r "$english/G2PDecoder.mlmodelc" "$models/"

# The English phonemizer: lexicon words, letter names, possessives, SSML, the G2P model last.
lexicon="$lexicons/lexicon"
velomir 1 en-phonemize --lexicon "$lexicon" '   '
expect_err "KokoroAne input processing failed: (empty input)"
check "həlˈoʊ, wˈɜɹld." en-phonemize --lexicon "$lexicon" --allow ,. 'hello, world.'
check "həlˈoʊ wˈɜɹld" en-phonemize --lexicon "$lexicon" 'hello, world.'
check "ˈju ˈɛs ˈɛn ˈeɪ ˈɛs ˈeɪ" en-phonemize --lexicon "$lexicon" 'US NASA'
check "kˈæts bˈʌsᵻz wˈɜɹldz" en-phonemize --lexicon "$lexicon" "cat's bus's world's"
check "həlˈoʊ kæt" en-phonemize --lexicon "$lexicon" 'hello <phoneme ph="k æ t">world</phoneme>'
check "dɑɡ" en-phonemize --lexicon "$lexicon" 'dog'
echo "velomir-dev pronunciation front end: all checks passed"
