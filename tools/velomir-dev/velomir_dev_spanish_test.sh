#!/bin/sh
# velomir-dev lexicon-load, non-latin, es-g2p and es-word over the lexicon fixtures of
# Velomir/TTS/FrontEnd/testdata/language-lexicons (FOLDER).
set -eu
driver="$1"
lexicons="$2"
if [ ! -x "$driver" ]; then exit 77; fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

. "$(dirname "$0")/driver_test_session.sh"

# The per-language lexicons.
velomir 1 lexicon-load "$lexicons/bad/fr_lexicon_cache.json"
grep -qF "KokoroAne input processing failed: Failed to load lexicon cache fr_lexicon_cache.json: " "$scratch/err" ||
  fail "errors '$(cat "$scratch/err")'"
grep -qF "/bad/" "$scratch/err" && fail "errors '$(cat "$scratch/err")' name the folder"
velomir 1 lexicon-load "$lexicons/no-lower/es_lexicon_cache.json"
check 'lower "oui": wi
1 lower, 0 caseSensitive, 0 hAspire' lexicon-load "$lexicons/only-lower/fr_lexicon_cache.json"
check 'lower "bonge": bɔ̃ʒ
lower "bonjour": bɔ̃ʒuʁ
caseSensitive "Paris": paʁi
hAspire "haricot"
hAspire "hibou"
2 lower, 1 caseSensitive, 2 hAspire' lexicon-load "$lexicons/fr_lexicon_cache.json"

check false non-latin 'Élan, ʃa!'
check true non-latin a1
check true non-latin "$(printf 'a\tb')"
check true non-latin 'かな'

# Spanish text and words.
check '¿kˈe ˈoɾa ˈes?' es-g2p '¿Qué hora es?'
check '“ˈola”, dˈixo.' es-g2p '«Hola», dijo.'
check 'ˈum bˈeso' es-g2p 'un beso'
check 'eŋ ɡɾanˈaða' es-g2p 'en Granada'
check 'θˌeðˈe - rˈom' es-g2p 'CD-ROM'
check 'pˌaɾa tˈi.' es-g2p 'para ti.'
check 'pˌepˈe' es-g2p PP
check 'tˈɛŋɡo ɣˈatos' es-g2p 'tengo 3 gatos'
check '' es-g2p '123 '
check 'el βwˈeno' es-g2p --lexicon "$lexicons/es_lexicon_cache.json" 'el bueno'
check 'a maðɾˈi' es-g2p --lexicon "$lexicons/es_lexicon_cache.json" 'a Madrid'
check 'a maðɾˈid' es-g2p 'a Madrid'

check 'θjudˈad' es-word ciudad
check 'rˈapidamˈente' es-word rápidamente
check 'ˌaumˈaɾ' es-word ahumar
check 'kliˈɛnte' es-word cliente
check 'mˈuj' es-word muy
check 'pst' es-word pst
check 'kampiŋ' es-word --stress none camping
velomir 2 es-word --stress loud camping
