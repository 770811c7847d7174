#!/bin/sh
# velomir-dev fr-rule and fr-g2p over the French front end's fixtures (FOLDER): a small
# fr_lexicon_cache.json and a table for the fallback stub.
set -eu
driver="$1"
fixtures="$2"
if [ ! -x "$driver" ]; then exit 77; fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

. "$(dirname "$0")/driver_test_session.sh"
lexicon="$fixtures/fr_lexicon_cache.json"
table="$fixtures/fallback-table.txt"

# Table and fallback phonemes corrected from the spelling.
check 'pəti' fr-rule adjust petit pti
check 'bɛl' fr-rule adjust belle bel
check 'øʁø' fr-rule adjust heureux œʁø
check 'aʃte' fr-rule adjust acheter aʃəte
check 'mɔ̃tanj' fr-rule adjust montagne mɔ̃taɲ
check 'sɔmɛ' fr-rule adjust sommet sɔmɛ
check 'koːt' fr-rule adjust côte kot

# Liaison consonants.
check 'lez' fr-rule liaison les le
check 'ami' fr-rule liaison amis ami
check 'siz' fr-rule liaison six sis
check 'nœv' fr-rule liaison neuf nœf
check 'tʁop' fr-rule liaison trop tʁo
check 'bɔ̃n' fr-rule liaison bon bɔ̃
check 'dizt' fr-rule liaison disent diz
velomir 2 fr-rule stress les le

# Texts: acronyms, fixed phrases, liaison and h aspiré, stress by role.
check 'ˌɛsˌɛnsˌeˈɛf' fr-g2p --lexicon "$lexicon" SNCF
check 'tulmˈɔ̃d' fr-g2p --lexicon "$lexicon" 'Tout le monde'
check 'fallback: "onu"
onˈy' fr-g2p --lexicon "$lexicon" --fallback "$table" ONU
check 'lez amˈi
le eʁˈo' fr-g2p --lexicon "$lexicon" 'les amis' 'les héros'
check 'vjˈɛ̃z avˈɛk.
avˌɛk nˈu' fr-g2p --lexicon "$lexicon" 'Viens avec.' 'avec nous'
check 'oʒuʁdɥˈi' fr-g2p --lexicon "$lexicon" "aujourd'hui"

# The fallback: asked once per word, for the pieces of a hyphenated word, never again for a
# word it had no answer for; without a table it answers nothing.
check 'fallback: "zorglub"
zɔʁɡlˈyb
le zɔʁɡlˈyb' fr-g2p --lexicon "$lexicon" --fallback "$table" zorglub 'les zorglub'
check 'fallback: "peut"
fallback: "être"
pˈøtˈɛtʁ' fr-g2p --lexicon "$lexicon" --fallback "$table" peut-être
check 'fallback: "blurp"
lez amˈi
' fr-g2p --lexicon "$lexicon" --fallback "$table" 'blurp les amis' blurp
check 'fallback: "zorglub"
le' fr-g2p --lexicon "$lexicon" 'les zorglub'

# A fallback failing on the third missing word fails that request; the next one asks again
# from that word on.
velomir 1 fr-g2p --lexicon "$lexicon" --fallback "$table" 'alpha blurp gamma' 'alpha blurp gamma'
expect_out 'fallback: "alpha"
fallback: "blurp"
fallback: "gamma"
failed: the fallback table has no line for "gamma"
fallback: "gamma"
failed: the fallback table has no line for "gamma"'
grep -qF "2 of 2 texts failed" "$scratch/err" || fail "errors '$(cat "$scratch/err")'"

velomir 2 fr-g2p SNCF
velomir 1 fr-g2p --lexicon "$fixtures/missing.json" SNCF
