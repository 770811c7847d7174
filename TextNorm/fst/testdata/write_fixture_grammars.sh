#!/bin/sh
# write_fixture_grammars.sh FOLDER
# Writes the test grammars as others make them: AT&T text, compiled by OpenFst's fstcompile,
# sorted by input label with fstarcsort and compressed by gzip -k (which stores the file name).
# FOLDER/ gets the members the normalizer tests load (en, de and ja: a classify tagging letter
# runs as names and digit runs as cardinals, a verbalizer of names, digits, a time and a marked
# date, an English postprocess dropping the space before a comma) and the engine's cases (a tie of
# final states, an all-epsilon output, byte 0xFF, a zero-weight epsilon cycle, a negative cycle);
# FOLDER/cut/ a member cut short, FOLDER/other/ a gzip of bytes that are no grammar.
set -eu
if [ "$#" -ne 1 ]; then
  echo "usage: $0 FOLDER" >&2
  exit 2
fi
out="$1"
rm -rf "$out"
mkdir -p "$out/text" "$out/binary" "$out/cut" "$out/other"

# A grammar in a small notation, one line each, fields split by "|":
#   arc|FROM|TO|IN|OUT[|WEIGHT]    one arc; IN and OUT a character, "eps", or "#N" for byte N
#   path|FROM|TO|IN|OUT[|WEIGHT]   reads the string IN, then writes the string OUT
#   copy|FROM|TO|CLASS             a byte of CLASS to itself (word, digit, nonspace)
#   final|STATE[|WEIGHT]
# States are names, numbered as they first appear; the first is the start.
to_att() {
  LC_ALL=C awk -F'|' '
    BEGIN { for (i = 1; i < 256; i++) code[sprintf("%c", i)] = i; states = 0 }
    function state(name) { if (!(name in number)) number[name] = states++; return number[name] }
    function fresh() { return states++ }
    function label(text) {
      if (text == "eps") return 0
      if (text ~ /^#[0-9]+$/) return substr(text, 2) + 0
      return code[text]
    }
    function member(class, byte) {
      if (class == "digit") return byte >= 48 && byte <= 57
      if (class == "word") return byte >= 33 && byte <= 126 && byte != 34 && !(byte >= 48 && byte <= 57)
      if (class == "nonspace") return byte != 32
      print "unknown class " class > "/dev/stderr"; exit 1
    }
    function emit(from, to, ilabel, olabel, weight) { print from, to, ilabel, olabel, weight }
    $1 == "arc" { emit(state($2), state($3), label($4), label($5), $6 == "" ? 0 : $6) }
    $1 == "copy" {
      from = state($2); to = state($3)
      for (b = 1; b < 256; b++) if (member($4, b)) emit(from, to, b, b, 0)
    }
    $1 == "path" {
      from = state($2); to = state($3); weight = $6 == "" ? 0 : $6
      n = length($4) + length($5)
      if (n == 0) { emit(from, to, 0, 0, weight); next }
      at = from
      for (k = 1; k <= n; k++) {
        next_state = (k == n) ? to : fresh()
        if (k <= length($4)) { ilabel = code[substr($4, k, 1)]; o = 0 }
        else { ilabel = 0; o = code[substr($5, k - length($4), 1)] }
        emit(at, next_state, ilabel, o, k == 1 ? weight : 0)
        at = next_state
      }
    }
    $1 == "final" { print state($2), ($3 == "" ? 0 : $3) }
  '
}

compile() {
  name="$1"
  to_att > "$out/text/$name.txt"
  fstcompile "$out/text/$name.txt" | fstarcsort --sort_type=ilabel > "$out/binary/$name"
  gzip -k -f "$out/binary/$name"
  mv "$out/binary/$name.gz" "$out/$name"
}

compile classify.fst <<'GRAMMAR'
path|start|word||tokens { name: "
copy|word|word_more|word
copy|word_more|word_more|word
path|word_more|end||" } 
path|start|number||tokens { cardinal { integer: "
copy|number|number_more|digit
copy|number_more|number_more|digit
path|number_more|end||" } } 
arc|end|start| |eps
final|end
GRAMMAR

{
  cat <<'GRAMMAR'
path|start|name| tokens { name: "|
copy|name|name_more|word
copy|name_more|name_more|word
path|name_more|done|"  } |
path|start|done| tokens {  time { hours: "3" suffix: "PM" minutes: "30"  }  } |three thirty PM
path|start|done| tokens {  date { month: "january" day: "five" preserve_order: true  }  } |january fifth
final|done
GRAMMAR
  digit=0
  for word in zero one two three four five six seven eight nine; do
    echo "path|start|done| tokens {  cardinal { integer: \"$digit\"  }  } |$word"
    digit=$((digit + 1))
  done
} | compile verbalize.fst

compile en_postprocess.fst <<'GRAMMAR'
copy|text|text|nonspace
arc|text|space| |eps
arc|space|text|,|,
arc|space|text|eps| |1
final|text
GRAMMAR

for language in en de ja; do
  cp "$out/classify.fst" "$out/${language}_classify.fst"
  cp "$out/verbalize.fst" "$out/${language}_verbalize.fst"
done

# Of two final states with the same total, the lower-numbered one's output.
compile tie.fst <<'GRAMMAR'
arc|start|x|a|x|1
arc|start|y|a|y|0.5
final|x|0
final|y|0.5
GRAMMAR

compile epsilon-output.fst <<'GRAMMAR'
arc|start|done|a|eps
final|done
GRAMMAR

compile byte-ff.fst <<'GRAMMAR'
arc|start|done|a|#255
final|done
GRAMMAR

compile epsilon-cycle.fst <<'GRAMMAR'
arc|start|f|a|x
arc|f|g|eps|eps|0
arc|g|f|eps|eps|0
arc|g|h|b|z
final|f
final|h
GRAMMAR

compile negative-cycle.fst <<'GRAMMAR'
arc|start|f|a|x
arc|f|g|eps|y|-1
arc|g|f|eps|z|-1
final|f
GRAMMAR

size=$(wc -c < "$out/en_classify.fst")
head -c $((size / 2)) "$out/en_classify.fst" > "$out/cut/en_classify.fst"
printf 'these bytes are no grammar\n' > "$out/other/en_classify.fst.txt"
gzip -c "$out/other/en_classify.fst.txt" > "$out/other/en_classify.fst"
rm "$out/other/en_classify.fst.txt"
echo "Test grammars written to $out"
