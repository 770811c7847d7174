#!/bin/sh
# velomir-dev say-as, ssml, en-normalize, preset and cache-root. English normalization runs over
# grammars that read nothing (so every text reaches the front end's own passes, whatever the
# built-in grammars say) and over the test grammars of TextNorm/fst/testdata (FOLDER), whose
# reading of a text is final.
set -eu
driver="$1"
grammars="$2"
if [ ! -x "$driver" ]; then exit 77; fi
command -v fstcompile > /dev/null || exit 77
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

. "$(dirname "$0")/driver_test_session.sh"

check "one thousand two hundred thirty-four" say-as cardinal '1,234'
check "one thousand two hundred thirty-four" say-as cardinal 12.34
check "nineteen oh five" say-as year 1905
check "thirty hundred" say-as year 3000
check "one hundred twelfth" say-as ordinal 112
check "March fifteenth twenty twenty-four" say-as date 3/15/2024
check "3/15/2024" say-as date 3/15/2024 --format DMY
check "three minutes forty-five seconds" say-as time "3'45\""
check "3:45 PM" say-as time '3:45 PM'
check "one and one half" say-as fraction '1+1/2'
check " 5 " say-as currency ' 5 '
velomir 2 say-as cardinal

check 'Hello there hi.
{"wordIndex":2,"word":"hi","tokens":["h","ə"],"scalarTokens":["h"," ","ə"],"raw":"h ə"}' \
  ssml 'Hello there <phoneme ph="h ə">hi</phoneme>.'
check '<speak>Hi<break time="1s"/></speak>' ssml '<speak>Hi<break time="1s"/></speak>'

# Grammars that read nothing: an English classify grammar accepting only the empty text.
mkdir "$scratch/null"
printf '0\n' | fstcompile | fstarcsort --sort_type=ilabel | gzip -c > "$scratch/null/en_classify.fst"
normalizes() {  # normalizes TEXT EXPECTED
  check "$2" en-normalize --grammar-dir "$scratch/null" "$1"
}
normalizes 'Meet at 7:45 p.m.' 'Meet at seven forty five PM.'
normalizes '(ii)' '(two)'
normalizes '(v)' '(v)'
normalizes '(IV) and (v)' '(four) and (five)'
normalizes '1.2.3' '1.2.3'
normalizes '11st' '11st'
normalizes '2099' 'twenty ninety nine'
normalizes '2100' 'two thousand one hundred'
normalizes '0999' 'zero nine nine nine'
normalizes '1990s' 'nineteen nineties'

# The test grammars read single digits: their reading stands, digits left in it included; a text
# they give back unchanged goes on to the passes.
check "(two) I have five cats." en-normalize --grammar-dir "$grammars" "(ii) I have 5 cats."
check "the nineties" en-normalize --grammar-dir "$grammars" "the 90s"
check "seven forty five PM" en-normalize --grammar-dir "$grammars" "7:45 pm"
velomir 1 en-normalize --grammar-dir "$scratch/none" "5"

check cpuOnly preset CPU-Only
check aneTailGpu preset M5
check cpuAndGpu preset GPU
check "(none)" preset allAne
check "(none)" preset ' cpu'

export HOME="$scratch/home"
mkdir "$HOME"
check "$HOME/.cache/velomir" cache-root
[ -d "$HOME/.cache/velomir" ] || fail "cache-root made no folder"
rmdir "$HOME/.cache/velomir"
printf 'a plain file\n' > "$HOME/.cache/velomir"
check "$HOME/.cache/velomir" cache-root
[ -f "$HOME/.cache/velomir" ] || fail "cache-root replaced the plain file"
export HOME="$scratch/file"
printf 'x' > "$HOME"
velomir 1 cache-root
echo "velomir-dev synthesis front end: all checks passed"
