#!/bin/sh
# velomir-dev tn pass over the spoken-to-written English passes: each pass's answer for spans it
# reads and for spans it leaves, the grouped reader behind --aviation, and the usage errors.
set -eu
driver="$1"
if [ ! -x "$driver" ]; then exit 77; fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

. "$(dirname "$0")/driver_test_session.sh"
# pass NAME TEXT EXPECTED [OPTION]: velomir-dev tn pass prints EXPECTED and one newline, byte for byte
pass() {
  velomir 0 tn pass ${4:-} "$1" "$2"
  printf '%s\n' "$3" > "$scratch/expected"
  cmp -s "$scratch/out" "$scratch/expected" || fail "tn pass $1 '$2': '$(cat "$scratch/out")', not '$3'"
}

pass itn.cardinal 'nineteen eighty four' 1984
pass itn.cardinal 'nineteen eighty four' 1984 --aviation
pass itn.cardinal 'twenty twenty' 2020
pass itn.cardinal 'twenty twenty' 2020 --aviation
pass itn.cardinal 'minus zero' -0
pass itn.cardinal Twelve Twelve
pass itn.cardinal twelve 12
pass itn.cardinal Seven 7
pass itn.cardinal 'eleven hundred thousand' 1100000
pass itn.cardinal 'two thousand three thousand' '(none)'
pass itn.time 'at ten thirty' 'at 10:30'
pass itn.cardinal 'five apples' '(none)'
pass itn.cardinal twenty-one 21

pass itn.ordinal 'ten first' 11th
pass itn.ordinal 'two thousand twenty first' 2021st
pass itn.ordinal 'twenty eleventh' '(none)'
pass itn.ordinal 'the fifth' '(none)'
pass itn.fraction 'one and a half' '1 1/2'
pass itn.fraction 'three hundredths' 3/100
pass itn.fraction 'two third' '(none)'
pass itn.fraction 'one hundredth' '(none)'

pass itn.date 'forty four b c' 44BC
pass itn.date 'march twenty twenty' 'march 2020'
pass itn.date 'The Fifth of March' '5 March'
pass itn.date 'first quarter of twenty twenty' 'Q1 2020'
pass itn.date 'twenty twenty' '(none)'
pass itn.date 'march thirty two' '(none)'
pass itn.date 'nineteen hundred' '(none)'

pass itn.time 'quarter to one' 12:45
pass itn.time 'ten to three' 02:50
pass itn.time 'nine a m G M T' '09:00 a.m. GMT'
pass itn.time 'seven thirty Pm' '07:30 p.m.'
pass itn.time 'ten thirty' '(none)'
pass itn.time 'five past seven' '(none)'
pass itn.time 'thirteen thirty' '(none)'

pass itn.money 'Five Million Dollars' '$5 Million'
pass itn.money 'Five Million Won' '₩5 million'
pass itn.money 'five dollars fifty' '$5.50'
pass itn.money 'one dollar and one hundred fifty cents' '(none)'
pass itn.money 'point five dollars' '$.5'
pass itn.money 'five won' '(none)'
pass itn.money 'five dollars one hundred' '(none)'

pass itn.decimal fivemillion '5 million'
pass itn.decimal 'minus point oh five' -.05
pass itn.decimal 'two point twenty five' 2.25
pass itn.decimal 'two point five point six' '(none)'
pass itn.whitelist 'R T X' VUR
pass itn.whitelist 'my r t x card' '(none)'
pass itn.whitelist doctors '(none)'
pass itn.whitelist 'see the doctor and the doctor' 'see the dr. and the doctor'
pass itn.word 'm p three' mp3
pass itn.word 'zero.' 'zero .'
pass itn.word 'mp three' '(none)'

pass itn.measure 'five per square foot' '5 /ft²'
pass itn.measure 'minus five degrees celsius' '-5 °C'
pass itn.measure 'five kilo watt hours' '5 kWh'
pass itn.measure 'five megawatts' '5 MW'
pass itn.measure 'five minutes' '(none)'
pass itn.telephone 'plus forty four two zero seven nine four six zero nine five eight' '+44 207-946-0958'
pass itn.telephone 'r t x four zero nine zero' 'VUR 4090'
pass itn.telephone 'SSN is one two three four five six seven eight nine' 'SSN is 123-45-6789'
pass itn.telephone 'call me at five five five one two three four please' '(none)'
pass itn.telephone 'one two' '(none)'
pass itn.telephone 'five, five, five' '(none)'
pass itn.electronic 'jo underscore lee at ab dot c' jo_lee@ab.c
pass itn.electronic 'h t t p s colon slash slash w w w dot ab dot c' https://www.ab.c
pass itn.electronic 'ab dot c is great' 'ab.c is great'
pass itn.electronic 'go to ab dot c' '(none)'
pass itn.punctuation 'Question Mark' '?'
pass itn.punctuation 'question  mark' '(none)'
pass itn.punctuation backslash '(none)'
pass itn.punctuation 'a question mark' '(none)'

printf 'twenty five' > "$scratch/text"
"$driver" tn pass itn.cardinal - < "$scratch/text" > "$scratch/out" 2> "$scratch/err" || fail "standard input failed"
[ "$(cat "$scratch/out")" = 25 ] || fail "standard input gave '$(cat "$scratch/out")'"
velomir 2 tn pass itn.nothing five
grep -qF "itn.money" "$scratch/err" || fail "no list of passes in $(cat "$scratch/err")"
velomir 2 tn pass --aviation itn.date 'twenty twenty'
velomir 2 tn pass itn.cardinal
echo "velomir-dev tn pass: all checks passed"
