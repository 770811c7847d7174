#!/bin/sh
# velomir-dev ja-*: the Japanese front end over a dictionary that MeCab's own compiler builds from
# the sources of Velomir/TTS/Japanese/testdata/mecab (SOURCES), damaged copies of its files, and
# MeCab's own tagger as the judge of the segmentation.
set -eu
driver="$1"
sources="$2"
compiler=/usr/lib/mecab/mecab-dict-index
if [ ! -x "$driver" ] || [ ! -x "$compiler" ] || ! command -v mecab > /dev/null; then exit 77; fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

. "$(dirname "$0")/driver_test_session.sh"
dic="$scratch/dic"
mkdir "$dic"
"$compiler" -d "$sources" -o "$dic" -f utf-8 -t utf-8 > /dev/null 2>&1 || fail "mecab-dict-index failed"
cp "$sources/dicrc" "$dic/"
printf '東京に\n' > "$dic/ja_words.txt"

# Damaged files, each cut or patched from the compiled bytes.
size=$(wc -c < "$dic/sys.dic")
head -c 71 "$dic/sys.dic" > "$scratch/sys.dic"
velomir 1 ja-validate sys.dic "$scratch/sys.dic"
expect_err "KokoroAne model 'MeCab dictionary sys.dic is truncated' not loaded. Call initialize() first."
patch_u32() {  # patch_u32 FILE OFFSET BYTES: FILE copied to $scratch/sys.dic with BYTES (octal escapes) at OFFSET
  cp "$1" "$scratch/sys.dic"
  printf "$3" | dd of="$scratch/sys.dic" bs=1 seek="$2" conv=notrunc 2> /dev/null
}
patch_u32 "$dic/sys.dic" 4 '\145\0\0\0'
velomir 1 ja-validate sys.dic "$scratch/sys.dic"
expect_err "has version 101, expected 102"
patch_u32 "$dic/sys.dic" 28 '\30\0\0\0'
velomir 1 ja-validate sys.dic "$scratch/sys.dic"
expect_err "MeCab dictionary sys.dic has an empty section"
{ cat "$dic/sys.dic"; printf x; } > "$scratch/sys.dic"
velomir 1 ja-validate sys.dic "$scratch/sys.dic"
expect_err "MeCab dictionary sys.dic is $((size + 1)) bytes, header implies $size"
chars=$(wc -c < "$dic/char.bin")
head -c $((chars - 1)) "$dic/char.bin" > "$scratch/char.bin"
velomir 1 ja-validate char.bin "$scratch/char.bin"
expect_err "MeCab char.bin is $((chars - 1)) bytes with 8 categories"
: > "$scratch/ja_words.txt"
velomir 1 ja-validate ja_words.txt "$scratch/ja_words.txt"
expect_err "Japanese G2P asset ja_words.txt is empty"
check "sys.dic: valid" ja-validate sys.dic "$dic/sys.dic"
cp -r "$dic" "$scratch/contexts"
patch_u32 "$dic/sys.dic" 20 '\3\0\0\0'
cp "$scratch/sys.dic" "$scratch/contexts/sys.dic"
velomir 1 ja-tokenize --dict "$scratch/contexts" 東京
expect_err "MeCab dictionary contexts 3×3 do not match matrix.bin 3×2"

# Lookups: the shorter key first, "*" read empty, a code point above U+FFFF classed as U+0000.
check 'entry "新" left 0 right 0 cost 800: "接頭" "シン" "しん"
entry "新聞" left 0 right 0 cost 300: "名詞" "シンブン" "しんぶん"
class type 4 default 2 length 2 group 0 invoke 0' ja-lookup --dict "$dic" 新聞
check 'entry "を" left 1 right 1 cost 50: "助詞" "" "を"
class type 64 default 6 length 2 group 1 invoke 0' ja-lookup --dict "$dic" を
velomir 0 ja-lookup --dict "$dic" "$(printf '\360\237\230\200')"
emoji="$(cat "$scratch/out")"
velomir 0 ja-lookup --dict "$dic" "$(printf '\001')"
[ "$emoji" = "$(cat "$scratch/out")" ] || fail "U+1F600 classed '$emoji', U+0001 '$(cat "$scratch/out")'"

# Segmentation: MeCab's own, word for word; blanks give no words; an unknown katakana run comes whole.
for text in 東京に新聞を読む 新聞を読む。 新聞新東京 テストカナを読む; do
  velomir 0 ja-tokenize --dict "$dic" "$text"
  ours="$(cut -f1 "$scratch/out" | tr '\n' ' ')"
  theirs="$(printf '%s\n' "$text" | mecab -d "$dic" | grep -v '^EOS' | cut -f1 | tr '\n' ' ')"
  [ "$ours" = "$theirs" ] || fail "$text: '$ours', mecab '$theirs'"
done
velomir 0 ja-tokenize --dict "$dic" " 　 "
[ ! -s "$scratch/out" ] || fail "blanks gave words: $(cat "$scratch/out")"
check "$(printf 'テストカナ\t\t\tunknown')" ja-tokenize --dict "$dic" テストカナ

# Numbers, preparation and the Kokoro route's pre-normalization.
check いちおくにせんさんびゃくよんじゅうごまんろくせんななひゃくはちじゅうきゅう ja-digits 123456789
check いちまんいっせん ja-digits 11000
check いっせんまん ja-digits 10000000
check いちにさんよんごろくななはちきゅうゼロ ja-digits 1234567890
check なな ja-digits 007
check "第 いち回" ja-preprocess 第1回
check "ガ〜10" ja-normalize-for-language ｶﾞ～10

# Kana phonemes.
check ɕimbɯɴ ja-kana しんぶん
check annai ja-kana あんない
check kaʔta ja-kana かった
check toːkʲoː ja-kana トーキョー
check sasa ja-kana さゝ
check sɨzɨ ja-kana すゞ
check a ja-kana あゞ

# The G2P: blank text, text without phonemes, known words joined, parentheses as « ».
velomir 1 ja-g2p --dict "$dic" "$(printf '  \n')"
expect_err "KokoroAne input processing failed: Japanese G2P received empty text."
velomir 1 ja-g2p --dict "$dic" " 龘 "
expect_err "Japanese G2P produced no phonemes for ' 龘 '."
check "toːkʲoːɲi ɕimbɯɴ o jomɯ." ja-g2p --dict "$dic" 東京に新聞を読む。
check "«tesɨto»" ja-g2p --dict "$dic" "(テスト)"
rm "$dic/ja_words.txt"
velomir 1 ja-g2p --dict "$dic" 東京
echo "velomir-dev Japanese front end: ok"
