#!/bin/sh
# velomir-dev's LuxTTS front end over the G2P data the package ships (FOLDER): phonemes of
# marks, dashes, non-ASCII letters and an ordinary sentence, the normalizer's numbers and money,
# the tokenizer's vocabulary errors and its one warning, and a lexicon cut short.
set -eu
driver="$1"
data="$2"
if [ ! -x "$driver" ]; then exit 77; fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
ulimit -c 0

. "$(dirname "$0")/driver_test_session.sh"

velomir 0 luxtts-phonemize --data "$data" "e.g."
expect_out "ˈiː dˈɑːt dʒˈiː."
[ "$(grep -o 'dˈɑːt' "$scratch/out" | wc -l)" = 1 ] || fail "e.g. holds dˈɑːt more than once"
velomir 0 luxtts-phonemize --data "$data" "x — y"
expect_out "ˈɛks; wˈaɪ"
velomir 0 luxtts-phonemize --data "$data" --pieces "café"
expect_out 'word "caf" [0,3)
word "é" [3,4)
sˌiːˌeɪˈɛf ˈ'
# The package's own resources are the same data.
velomir 0 luxtts-phonemize "Hello, world!"
expect_out "həlˈoʊ, wˈɜːld!"
# An ordinary sentence: every word from the lexicon, "reads" as a verb and "read" after "it" in
# its past.
velomir 0 luxtts-phonemize "The quick brown fox reads a book it read yesterday."
expect_out "ðə kwˈɪk bɹˈaʊn fˈɑːks ɹˈiːdz ɐ bˈʊk ɪt ɹˈɛd jˈɛstɚdˌeɪ."

velomir 0 luxtts-normalize "1905"
expect_out " nineteen oh five "
velomir 0 luxtts-normalize 'Dr. Smith paid $5.50'
expect_out "doctor. Smith paid   five  dollars,  fifty  cents "

printf '_\t0\na\t1\nb\t2\n' > "$scratch/tokens.txt"
velomir 0 luxtts-tokenize --tokens "$scratch/tokens.txt" "zaybz"
expect_out "pad 0
1 2"
expect_err "Skipped OOV phoneme tokens: y z"
[ "$(grep -c 'Skipped OOV' "$scratch/err")" = 1 ] || fail "more than one warning: $(cat "$scratch/err")"
printf 'a\t1\n' > "$scratch/nopad.txt"
velomir 1 luxtts-tokenize --tokens "$scratch/nopad.txt" "a"
expect_err "LuxTTS tokenizer failure: tokens.txt has no pad token '_'"
printf '_\t0\r\na\t1\r\n' > "$scratch/crlf.txt"
velomir 1 luxtts-tokenize --tokens "$scratch/crlf.txt" "a"
expect_err "LuxTTS tokenizer failure: malformed tokens.txt line: _"
velomir 2 luxtts-tokenize "a"

mkdir "$scratch/data"
cp "$data/luxtts_en_us_g2p_aux.json" "$scratch/data/"
size=$(wc -c < "$data/luxtts_en_us_lexicon.tsv.zz")
head -c $((size / 2)) "$data/luxtts_en_us_lexicon.tsv.zz" > "$scratch/data/luxtts_en_us_lexicon.tsv.zz"
velomir 1 luxtts-phonemize --data "$scratch/data" "hello"
expect_err "LuxTTS tokenizer failure: cannot decompress lexicon: "
cp "$data/luxtts_en_us_lexicon.tsv.zz" "$scratch/data/"
velomir 0 luxtts-phonemize --data "$scratch/data" "hello"
expect_out "həlˈoʊ"
printf '{"phrases": {}, "homographs": {}, "flag_sets": {}}' > "$scratch/data/luxtts_en_us_g2p_aux.json"
velomir 1 luxtts-phonemize --data "$scratch/data" "hello"
expect_err "LuxTTS tokenizer failure: malformed G2P aux JSON"
echo "velomir-dev luxtts: all checks passed"
