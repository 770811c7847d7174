#!/bin/sh
# velomir-dev tn over the built-in grammars (which accept nothing yet, so every text comes back)
# and over the test grammars of TextNorm/fst/testdata (FOLDER): the C interface's answers and
# exit codes, the token driver end to end, single grammars, broken members and the once-only
# loading of a language's grammars.
set -eu
driver="$1"
grammars="$2"
if [ ! -x "$driver" ]; then exit 77; fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
ulimit -c 0

. "$(dirname "$0")/driver_test_session.sh"
expect_out() {  # expect_out TEXT: standard output is TEXT and one newline, byte for byte
  printf '%s\n' "$1" > "$scratch/expected"
  cmp -s "$scratch/out" "$scratch/expected" || fail "output '$(cat "$scratch/out")', not '$1'"
}
expect_err() {
  grep -qF -- "$1" "$scratch/err" || fail "no '$1' in $(cat "$scratch/err")"
}

for code in EN "" eng en-US; do
  velomir 1 tn fst "$code" 5
  expect_out "(null)"
done
velomir 0 tn fst en 5
expect_out "5"
printf '\377' > "$scratch/invalid"
"$driver" tn fst en - < "$scratch/invalid" > "$scratch/out" 2> "$scratch/err" && fail "invalid UTF-8 exited 0"
expect_out "(null)"
velomir 0 tn version
expect_out "0.3.0
same-pointer"
for code in de en es fr hi ja zh; do
  velomir 0 tn fst "$code" "  abc  "
  expect_out "  abc  "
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

velomir 134 tn fst en "a" --grammar-dir "$grammars/cut"
expect_err "en_classify.fst: bundled grammar is valid gzip"
velomir 134 tn fst en "a" --grammar-dir "$grammars/other"
expect_err "en_classify.fst: bundled grammar is valid OpenFST binary"
velomir 2 tn classify xx a
velomir 2 tn nothing
echo "velomir-dev tn: all checks passed"
