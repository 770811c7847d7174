#!/bin/sh
# velomir-dev tn over the built-in grammars (MEMBERS, the folder the build compiles them into)
# and over the test grammars of TextNorm/fst/testdata (FOLDER): the C interface's answers and
# exit codes, the languages' readings and case tables, the members' format (read by Debian's
# fstinfo too), the token driver end to end, single grammars, broken members and the once-only
# loading of a language's grammars.
set -eu
driver="$1"
grammars="$2"
members="$3"
if [ ! -x "$driver" ]; then exit 77; fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
ulimit -c 0

. "$(dirname "$0")/driver_test_session.sh"

for code in EN "" eng en-US; do
  velomir 1 tn fst "$code" 5
  expect_out "(null)"
done
velomir 0 tn fst en 5
expect_out "five"
printf '\377' > "$scratch/invalid"
"$driver" tn fst en - < "$scratch/invalid" > "$scratch/out" 2> "$scratch/err" && fail "invalid UTF-8 exited 0"
expect_out "(null)"
printf 'five\000six' > "$scratch/nul"
"$driver" tn fst en - < "$scratch/nul" > "$scratch/out" 2> "$scratch/err" && fail "a NUL byte exited 0"
expect_err "standard input holds a NUL byte (at byte 4); the text must not hold one"
velomir 0 tn version
expect_out "0.3.0
same-pointer"
for code in de en es fr hi ja zh; do
  velomir 0 tn fst "$code" "  abc  "
  expect_out "abc"
done

# The built-in grammars' readings.
velomir 0 tn fst en "On Jan 5, 2024 at 3:30 pm"
expect_out "On january fifth, twenty twenty four at three thirty PM"
velomir 0 tn fst en '(1)Hello "12 cats" and 3:30 pm.'
expect_out '(one)Hello "twelve cats" and three thirty PM.'
velomir 0 tn classify en "On Jan 5, 2024 at 3:30 pm"
expect_out 'tokens { name: "On" } tokens { date { month: "january" day: "five" year: ", twenty twenty four" preserve_order: true } } tokens { name: "at" } tokens { time { hours: "three" minutes: "thirty" suffix: "PM" } } '
velomir 0 tn classify en "I have 3 cats."
expect_out 'tokens { name: "I" } tokens { name: "have" } tokens { cardinal { integer: "three" } } tokens { name: "cats." } '
for case in "es|tengo 3 gatos|tengo tres gatos" "fr|3 pommes|trois pommes" "de|am 3. Mai|am dritten mai" \
            "en|I paid \$5 on May 5th|I paid five dollars on may fifth" "zh|2024年|二零二四年" "hi|₹1,25,000|एक लाख पच्चीस हज़ार रुपए" "ja|3時|三時"; do
  code="${case%%|*}"; rest="${case#*|}"
  velomir 0 tn fst "$code" "${rest%%|*}"
  expect_out "${rest#*|}"
done
# One table here (the unit tests run all three).
velomir 0 tn cases fr
grep -q "^fr: \([0-9]*\) of \1 cases pass$" "$scratch/out" || fail "$(cat "$scratch/out")"
printf '# a row the grammar does not give\n3 cats\tthree dogs\n' > "$scratch/wrong.tsv"
velomir 1 tn cases --table "$scratch/wrong.tsv" en
grep -qF 'wrong.tsv:2: "3 cats" gives "three cats", not "three dogs"' "$scratch/out" || fail "$(cat "$scratch/out")"
printf 'no tab here\n' > "$scratch/malformed.tsv"
velomir 1 tn cases --table "$scratch/malformed.tsv" en
expect_err "malformed.tsv:1: a case is an input, a tab and an output"

# Every member in the format the engine reads, as the library sees it and as fstinfo does.
velomir 0 tn grammar-info
[ "$(grep -c 'magic 2125659606, vector, standard, version 2, flags 0, .* arcs sorted by input label, labels 0\.\.[0-9]*, no negative weight$' "$scratch/out")" -eq 16 ] ||
  fail "grammar-info: $(cat "$scratch/out")"
for name in de_classify de_verbalize en_classify en_verbalize en_postprocess es_classify es_verbalize \
            fr_classify fr_verbalize hi_classify hi_verbalize hi_postprocess ja_classify ja_verbalize \
            zh_classify zh_verbalize; do
  grep -q "^$name.fst: stored name $name.fst, " "$scratch/out" || fail "no $name.fst in grammar-info"
  gzip -dc "$members/$name.fst" > "$scratch/$name.payload" || fail "$name.fst is no gzip member"
  fstinfo "$scratch/$name.payload" > "$scratch/fstinfo" 2>&1 || fail "fstinfo $name.fst: $(cat "$scratch/fstinfo")"
  grep -q "^arc type *standard$" "$scratch/fstinfo" || fail "fstinfo $name.fst: $(cat "$scratch/fstinfo")"
done
velomir 0 tn stress-load --threads 8 en
expect_out "en_classify.fst loaded 1 time
en_verbalize.fst loaded 1 time
en_postprocess.fst loaded 1 time"

velomir 0 tn classify en "I have 3 cats." --grammar-dir "$grammars"
expect_out 'tokens { name: "I" } tokens { name: "have" } tokens { cardinal { integer: "3" } } tokens { name: "cats." } '
velomir 0 tn fst en "I have 3 cats." --grammar-dir "$grammars"
expect_out "I have three cats."
printf 'I have 3 cats.' > "$scratch/text"
"$driver" tn fst en - --grammar-dir "$grammars" < "$scratch/text" > "$scratch/out" 2> "$scratch/err"
expect_out "I have three cats."
velomir 0 tn fst ja "a b" --grammar-dir "$grammars"
expect_out "ab"
velomir 0 tn fst de "a b" --grammar-dir "$grammars"
expect_out "a b"
velomir 0 tn stress-load --threads 8 en --grammar-dir "$grammars"
expect_out "en_classify.fst loaded 1 time
en_verbalize.fst loaded 1 time
en_postprocess.fst loaded 1 time"

velomir 0 tn apply "$grammars/tie.fst" a
expect_out "x"
for case in "epsilon-output.fst a" "tie.fst b" "tie.fst ''"; do
  eval "set -- $case"
  velomir 0 tn apply "$grammars/$1" "$2"
  expect_out "(none)"
done
velomir 0 tn apply "$grammars/byte-ff.fst" a
expect_out "$(printf '\357\277\275')"
velomir 0 tn apply "$grammars/epsilon-cycle.fst" ab
expect_out "xz"

# A grammar file given to the driver is outside input: refused with its reason, never an abort.
velomir 1 tn fst en "a" --grammar-dir "$grammars/cut"
expect_err "cut/en_classify.fst is no grammar: a gzip member cut short"
velomir 1 tn fst en "a" --grammar-dir "$grammars/other"
expect_err "other/en_classify.fst is no grammar: its payload is no OpenFst binary transducer (it does not begin with OpenFst's magic number)"
velomir 1 tn apply "$grammars/binary/tie.fst" a
expect_err "binary/tie.fst is no grammar: not a gzip member"
velomir 1 tn apply /dev/zero a
expect_err "Not a regular file: /dev/zero is a character device"
velomir 2 tn classify xx a
velomir 2 tn nothing
echo "velomir-dev tn: all checks passed"
