#!/bin/sh
# velomir-dev tn pass, words, tokens, tn and tn-sentence: the English written-to-spoken passes one
# at a time, each answer byte for byte ("(none)" when the pass does not answer), the number words,
# the span tokens, the two rule pipelines through the C interface, and the mistakes of a command line.
set -eu
driver="$1"
if [ ! -x "$driver" ]; then exit 77; fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

. "$(dirname "$0")/driver_test_session.sh"

# PASS|TEXT|ANSWER, one case a line.
while IFS='|' read -r pass text answer; do
  velomir 0 tn pass "$pass" "$text"
  expect_out "$answer"
done <<'CASES'
tn.cardinal|12345|one two three four five
tn.cardinal|-007|minus seven
tn.cardinal|1,2,3|one hundred and twenty three
tn.cardinal|00|zero zero
tn.cardinal|+5|(none)
tn.cardinal|5.0|(none)
tn.money|$1,234,567|one million two hundred thirty four thousand five hundred and sixty seven dollars
tn.money|$5.505|five point five zero five dollars
tn.money|£0.02|two pence
tn.money|$5/hr|five dollars per hour
tn.money|$5/hour|(none)
tn.money|$1.2k|one point two thousand dollars
tn.money|$-5|(none)
tn.measure|5 min|five minutes
tn.measure|5m|(none)
tn.measure|5 m|five meters
tn.measure|10x12 m²|ten by twelve square meters
tn.measure|12 m²|(none)
tn.measure|1990s|(none)
tn.measure|5 kg/m|five kilograms per meter
tn.measure|5 C|five degrees Celsius
tn.date|May 5th, 2020|may fifth, twenty twenty
tn.date|13/2/2020|the thirteenth of february twenty twenty
tn.date|5-Jan-2020|the fifth of january twenty twenty
tn.date|5/Jan/2020|(none)
tn.date|2000|(none)
tn.date|44 B.C.|forty four BC
tn.time|12:00 pm|twelve PM
tn.time|24:00|(none)
tn.time|1:02:03|one hour two minutes and three seconds
tn.time|10.30am|ten thirty AM
tn.time|12:30 e.s.t|twelve thirty EST
tn.time|12:3O|(none)
tn.roman|Louis XIV|Louis fourteenth
tn.roman|louis XIV|(none)
tn.fraction|1 1/2|one and a half
tn.fraction|1/2/3|(none)
tn.ordinal|12th|twelfth
tn.ordinal|1ST|(none)
tn.decimal|3 million|three million
tn.decimal|2.5M|(none)
tn.electronic|a@b|a at B
tn.electronic|1.2.3.4|one dot two dot three dot four
tn.electronic|photo.jpg|photo dot jpeg
tn.electronic|1.2.3.4.5|(none)
tn.electronic|AND/OR|(none)
tn.telephone|1-800-FLOWERS|one, eight hundred, FLOWERS
tn.telephone|(555) 123-4567|five five five, one two three, four five six seven
tn.telephone|555-123-4567 x12|(none)
tn.range|5-10|five - ten
tn.range|1980s-1990s|nineteen eighties to nineteen nineties
tn.range|$5-10|(none)
tn.range|mid-air|(none)
tn.math|3*4=12|three times four equals twelve
tn.math|x==y|x equals equals y
tn.math|2+2|(none)
tn.address|1605 Elm St|sixteen zero five Elm Street
tn.address|5 n main st|five n main Street
tn.address|123, Main St|(none)
tn.serial|3-2-1|three-two-one
tn.serial|x86|x eighty six
tn.serial|F2|(none)
tn.whitelist|U.S.A|USA
tn.whitelist|U.S.|(none)
tn.whitelist|401(k)|four oh one k
tn.word|R&D|R and D
CASES

# The span tokens, one a line after its separator in brackets.
velomir 0 tn tokens "(Hello), it's"
printf '%s\n' '[](' '[]Hello' '[])' '[],' '[ ]it' "[]'" '[]s' > "$scratch/expected"
cmp -s "$scratch/out" "$scratch/expected" || fail "tokens: $(cat "$scratch/out")"
velomir 0 tn tokens "('s"
printf '%s\n' '[](' "[]'" '[]s' > "$scratch/expected"
cmp -s "$scratch/out" "$scratch/expected" || fail "tokens: $(cat "$scratch/out")"

# The two rule pipelines: the whole text, and span by span.
velomir 0 tn tn '123 Main St'
expect_out "123 Main St"
velomir 0 tn tn '  $5  '
expect_out "five dollars"
velomir 0 tn tn-sentence '123 Main St'
expect_out "one twenty three Main Street"
velomir 0 tn tn-sentence 'I paid $5 for it'
expect_out "I paid five dollars for it"
velomir 0 tn tn-sentence 'ok!great'
expect_out "ok! great"
velomir 0 tn tn-sentence "$(printf 'a \t\n  b')"
expect_out "a b"
for text in '' ' 	 '; do
  velomir 0 tn tn-sentence "$text"
  expect_out ""
done
for command in tn tn-sentence; do
  printf '\377' | velomir 1 tn "$command" -
  expect_out "(null)"
done

velomir 0 tn words -- -9223372036854775808
expect_out "minus nine quintillion two hundred twenty three quadrillion three hundred seventy two trillion thirty six billion eight hundred fifty four million seven hundred seventy five thousand eight hundred eight"
velomir 0 tn words --and 1000000000000000000000
expect_out "ten hundred quintillion"
velomir 0 tn words --ordinal 1000000000000000000
expect_out "one quintillionth"
velomir 0 tn words 115
expect_out "one hundred fifteen"
velomir 0 tn words --and 340282366920938463463374607431768211455
velomir 2 tn words --and 340282366920938463463374607431768211456
velomir 2 tn words 9223372036854775808
velomir 2 tn words --and --ordinal 5
velomir 2 tn words five
velomir 2 tn pass tn.nothing 5
grep -qF "tn.cardinal" "$scratch/err" || fail "the unknown pass's message lists no passes: $(cat "$scratch/err")"
echo "velomir-dev tn pass and tn words: all checks passed"
