#!/bin/sh
# say kokoro as a developer runs it: the generated Kokoro set from quendra-testhub into a fresh
# home (fetched once, then found in the cache), the lexicon's "ɾ" read as "T", a voice converted
# from its JSON form, the limits and bad names, the lexicon unreachable, and stale bundles
# replaced by the cache migration; Spanish, Japanese and French from a fresh home.
set -eu
driver="$1"
hub_program="$2"
if [ ! -x "$driver" ] || [ ! -x "$hub_program" ]; then exit 77; fi
. "$(dirname "$0")/../testhub/testhub_session.sh"
start_testhub "$hub_program" --set kokoro
. "$(dirname "$0")/driver_test_session.sh"
use_testhub_folders
served="$testhub_folder/work/hub/Tessolin/kokoro-82m-coreml"
cache="$HOME/.cache/velomir/Models/kokoro-82m-coreml/ANE"

# "Hello there" is h ə l ˈ o ʊ, ð ˈ ɛ ɹ: with the pads 13 ids of 21 frames, 600 samples each.
velomir 0 say kokoro -o "$scratch/out.wav" "Hello there"
expect_in out "kokoro: 12600 samples at 24000 Hz (0.53 s) -> $scratch/out.wav" "the first run"
expect_in err "Downloading Brontavel Kokoro models (english) from HuggingFace..." "the first run"
[ "$(od -An -tu2 -j22 -N2 "$scratch/out.wav" | tr -d ' ')" = 1 ] || fail "not mono"
[ "$(od -An -tu4 -j24 -N4 "$scratch/out.wav" | tr -d ' ')" = 24000 ] || fail "not 24000 Hz"
[ "$(od -An -tu2 -j34 -N2 "$scratch/out.wav" | tr -d ' ')" = 16 ] || fail "not 16-bit"

before="$(requests)"
velomir 0 say kokoro --timings -o "$scratch/again.wav" "Hello there"
expect_in err "Brontavel Kokoro models (english) found in cache at $cache" "the second run"
expect_in out "  vocoder: " "--timings"
[ "$(requests)" = "$before" ] || fail "the second run asked the hub"
cmp -s "$scratch/out.wav" "$scratch/again.wav" || fail "the same text spoke differently"

check "bˈɛTɚ" say kokoro --phonemize better
velomir 1 say kokoro --phonemes -o "$scratch/x.wav" \
  "$(printf '%600s' '' | tr ' ' a)"
expect_in err "KokoroAne phoneme sequence has 600 characters (max 510)." "600 phonemes"

before="$(requests)"
velomir 1 say kokoro --voice '!!!' -o "$scratch/x.wav" "Hello"
expect_in err "KokoroAne download failed: Invalid voice name: !!!" "a voice of punctuation"
[ "$(requests)" = "$before" ] || fail "a voice of punctuation asked the hub"
velomir 0 say kokoro --voice af_x -o "$scratch/x.wav" "Hello"
expect_in err "Converted voice pack 'af_x' from voices/af_x.json (" "a JSON voice"
expect_in err " KB → 510 KB)" "a JSON voice"
[ "$(wc -c < "$cache/af_x.bin" | tr -d ' ')" = 522240 ] || fail "af_x.bin is not 522240 bytes"

# The lexicon unreachable in a fresh cache: a warning, G2P alone, and it still speaks.
rm "$served/us_lexicon_cache.json"
export HOME="$testhub_folder/home2"
velomir 0 say kokoro -o "$scratch/g2p.wav" "Hello there"
expect_in err "English lexicon cache unavailable (" "no lexicon"
expect_in err ") — falling back to BART G2P only" "no lexicon"
expect_in out "kokoro: " "no lexicon"

# Stale albert and vocoder (no flexible-shape attribute) in the first cache: both fetched again.
export HOME="$testhub_folder/home"
for bundle in KokoroAlbert.mlmodelc KokoroVocoder.mlmodelc; do
  sed -i 's/\[FlexibleShapeInformation =/[Flexible =/' "$cache/$bundle/model.mil"
done
velomir 0 say kokoro -o "$scratch/migrated.wav" "Hello there"
expect_in err "Replacing legacy Kokoro ANE bundles without OS 27 flexible-shape metadata: KokoroAlbert.mlmodelc, KokoroVocoder.mlmodelc" "the migration"
expect_in err "Kokoro ANE flexible-shape cache migration completed" "the migration"
grep -qF "[FlexibleShapeInformation =" "$cache/KokoroVocoder.mlmodelc/model.mil" || fail "the vocoder was not replaced"
[ -z "$(ls "$cache" | grep pre-flexible-shape-migration || true)" ] || fail "a backup was left"
# The other languages from a fresh home: Spanish speaks and refuses punctuation alone; Japanese
# phoneme text is spoken as it stands; French keeps its lexicon in the default models folder.
export HOME="$testhub_folder/home3"
velomir 0 say kokoro --variant spanish -o "$scratch/es.wav" "Hola, ¿qué tal?"
expect_in out "kokoro: " "spanish"
expect_in err "Loaded Spanish lexicon (2 exceptions)" "spanish"
[ "$(od -An -tu4 -j24 -N4 "$scratch/es.wav" | tr -d ' ')" = 24000 ] || fail "spanish: not 24000 Hz"
velomir 1 say kokoro --variant spanish -o "$scratch/x.wav" '¡!'
expect_in err "KokoroAne input processing failed: G2P produced no phonemes for '¡!'." "spanish punctuation"
check "kˈoɴ niʨiwa" say kokoro --variant japanese --phonemize "kˈoɴ niʨiwa"
velomir 0 say kokoro --variant japanese -o "$scratch/ja.wav" "東京に行く"
expect_in err "Loaded Japanese G2P (MeCab + Cutlet)" "japanese"
expect_in out "kokoro: " "japanese"
velomir 0 say kokoro --variant french --models "$scratch/models" -o "$scratch/fr.wav" "bonjour les amis"
expect_in err "Loaded French G2P (3 lexicon entries)" "french"
[ -f "$HOME/.cache/velomir/Models/kokoro/fr_lexicon_cache.json" ] || fail "french: no lexicon in the default folder"
[ ! -e "$scratch/models/kokoro/fr_lexicon_cache.json" ] || fail "french: the lexicon went into --models"
[ -d "$scratch/models/kokoro-82m-coreml/ANE/KokoroAlbert.mlmodelc" ] || fail "french: the models not in --models"
# Mandarin from a fresh home: every data file fetched, then Han text spoken; Latin text is taken
# as phonemes; the user's words from --zh-lexicon change the reading.
export HOME="$testhub_folder/home4"
velomir 0 say kokoro --variant mandarin -o "$scratch/zh.wav" "你好世界"
expect_in err "Loaded Mandarin G2P (phrases=3, singles=7, jieba=true, g2pw=on)" "mandarin"
expect_in out "kokoro: " "mandarin"
check "hello" say kokoro --variant mandarin --phonemize hello
velomir 0 say kokoro --variant mandarin --phonemize "世界"
plain="$(cat "$scratch/out")"
printf '世界 ma1 ma1\n' > "$scratch/zh-lexicon.txt"
velomir 0 say kokoro --variant mandarin --zh-lexicon "$scratch/zh-lexicon.txt" --phonemize "世界"
[ "$(cat "$scratch/out")" != "$plain" ] || fail "--zh-lexicon changed nothing"
echo "say kokoro: all cases passed"
