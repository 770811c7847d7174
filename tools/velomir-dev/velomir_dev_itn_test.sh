#!/bin/sh
# velomir-dev tn itn, tn itn-sentence, tn bridge-sentence and tn rules: spoken English as written over the whole text
# and span by span through the C interface, the user's rules winning over every pass, and the rule list's editing.
set -eu
driver="$1"
if [ ! -x "$driver" ]; then exit 77; fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

. "$(dirname "$0")/driver_test_session.sh"
# prints EXPECTED ARGUMENT...: the driver exits 0 and prints EXPECTED, byte for byte
prints() {
  printf '%s\n' "$1" > "$scratch/expected"
  shift
  velomir 0 "$@"
  cmp -s "$scratch/out" "$scratch/expected" || fail "velomir-dev $*: '$(cat "$scratch/out")', not '$(cat "$scratch/expected")'"
}

prints '$5' tn itn 'five dollars'
prints 'i paid five dollars' tn itn 'i paid five dollars'
prints 'Hi' tn itn --rule 'Hello World=Hi' '  HELLO WORLD '
prints 'hello' tn itn --rule ' hello=x' hello
prints 'b' tn itn --rule hello=a --rule HELLO=b hello
prints 'i paid $5' tn itn-sentence 'i paid five dollars'
prints 2nd tn itn-sentence second
prints second tn itn-sentence --keep-second second
prints "$("$driver" tn itn-sentence 'i paid five dollars on may fifth')" tn itn-sentence --max-span 0 'i paid five dollars on may fifth'
prints '5 dollars' tn itn-sentence --max-span 1 'five dollars'
prints 1984 tn itn-sentence --grouped 'nineteen eighty four'
# Numbers said side by side are a time, a year or the words, never their sum.
prints 'we met at 10:30 in 2020' tn itn-sentence 'we met at ten thirty in twenty twenty'
# Amounts of thousands and hundreds, a house number before its street, "plus one" and a national
# number.
prints '$22400' tn itn-sentence 'twenty two thousand four hundred dollars'
prints 'go to 456 oak avenue' tn itn-sentence 'go to four fifty six oak avenue'
prints '+1 415-555-0123' tn itn-sentence 'plus one four one five five five five zero one two three'
prints 'Hi' tn itn-sentence --rule 'Hello World=Hi' '  HELLO WORLD '
prints 'hello' tn itn-sentence --rule ' hello=x' hello
prints 'b' tn itn-sentence --rule hello=a --rule HELLO=b hello
prints 'the . of time' tn itn-sentence 'the period of time'
printf 'period\tnoun\n' > "$scratch/nouns.tsv"
prints 'the period of time' tn bridge-sentence --tags "$scratch/nouns.tsv" 'the period of time'
prints '.' tn bridge-sentence --tags "$scratch/nouns.tsv" period
prints 'the . of time' tn bridge-sentence 'the period of time'
printf 'period noun\n' > "$scratch/bad.tsv"
velomir 1 tn bridge-sentence --tags "$scratch/bad.tsv" period
prints 1 tn rules --add hello=a --add HELLO=b --count
prints 0 tn rules --add "$(printf '\377')=x" --count
prints "$(printf 'true\n0')" tn rules --add hello=a --remove HELLO --count
prints false tn rules --add hello=a --clear --remove hello

printf '\377' > "$scratch/text"
for command in itn itn-sentence; do
  status=0
  "$driver" tn $command - < "$scratch/text" > "$scratch/out" 2> "$scratch/err" || status=$?
  [ "$status" = 1 ] && [ "$(cat "$scratch/out")" = '(null)' ] || fail "$command, invalid UTF-8: status $status"
done
velomir 2 tn itn-sentence --max-span 1.5 five
velomir 2 tn itn --rule novalue five
velomir 2 tn itn
echo "velomir-dev tn itn and tn rules: all checks passed"
