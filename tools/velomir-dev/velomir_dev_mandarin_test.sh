#!/bin/sh
# velomir-dev zh-*: the Mandarin front end over the generated g2pw set (the g2pW folders, the
# pinyin dictionaries and jieba tables of a small table), damaged copies of its files written
# here, and lexicons written here.
set -eu
driver="$1"
if [ ! -x "$driver" ]; then exit 77; fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

. "$(dirname "$0")/driver_test_session.sh"
"$driver" write-bundles g2pw "$scratch/hub" > "$scratch/folders" || fail "write-bundles g2pw failed"
zh="$(cat "$scratch/folders")"
assets="$zh/assets"

# Numbers, codes, sandhi, syllables.
check 二零二四年五月六日 zh-numbers 2024-05-06
check 二零二四年五月六日 zh-numbers 2024年5月6号
check 十点五分 zh-numbers 10:05
check 八点三十分零秒 zh-numbers 08:30:00
check 十二点五元 zh-numbers ¥12.50
check 四分之三 zh-numbers 3/4
check 一千零五 zh-numbers 1005
check 一兆零一 zh-numbers 1000000000001
check 百分之五十 zh-numbers 50%
check 三 zh-numbers 3.0
check ㄓ中1 zh-encode zhong 1
check ㄐㄩ1 zh-encode ju 1
check ㄖ十4 zh-encode ri 4
check ㄇ2 zh-encode m 2
check "(none)" zh-encode yo 1
check ㄏ穵ㄦ1 zh-encode hua 1 --erhua
check ㄇㄚ zh-encode ma 6
check "ni2 hao2 ma3" zh-sandhi ni3 hao3 ma3
check "bu2 shi4" zh-sandhi bu4 shi4
check "yi4 yi2 ding4" zh-sandhi yi1 yi1 ding4
check "yi1 ge5" zh-sandhi yi1 ge5
check "lv 4" zh-parse-numbered LÜ4
check "(none)" zh-parse-numbered lu:4
check ㄇㄚ3 zh-toned ㄇㄚˇ

# The data files as generated, then damaged.
check "singles 7, phrases 3, longest phrase 2 characters" zh-load-dict "$assets"
check "emission table of 6 characters
世界 / 中国" zh-load-hmm "$assets" 世界中国
check "1 characters, 2 labels
行: 1 ㄒㄧㄥˊ 0 ㄏㄤˊ" zh-catalog "$zh/g2pw/POLYPHONIC_CHARS.txt"
check "11 tokens; [CLS] 2, [SEP] 3, [PAD] 0, [UNK] 1
2 4 5 1 3" zh-bert-vocab "$zh/g2pw/vocab.txt" 你好x
damaged="$scratch/damaged"
cp -r "$assets" "$damaged"
head -c 15 "$assets/jieba_hmm_start.bin" > "$damaged/jieba_hmm_start.bin"
velomir 1 zh-load-hmm "$damaged"
expect_err "Jieba HMM table start has size 15 bytes, expected 16"
cp "$assets/jieba_hmm_start.bin" "$damaged/"
head -c 21 "$assets/jieba_hmm_emit.bin" > "$damaged/jieba_hmm_emit.bin"
velomir 1 zh-load-hmm "$damaged"
expect_err "Jieba HMM table emit (size not a multiple of 20) is truncated"
{ printf '\0\330\0\0'; head -c 16 /dev/zero; } > "$damaged/jieba_hmm_emit.bin"
velomir 1 zh-load-hmm "$damaged"
expect_err "Jieba HMM table emit codepoint U+d800 is truncated"
printf '\140\117\0\0\1\3n' > "$damaged/pinyin_single.bin"  # 你 with one reading of 3 bytes, 1 given
velomir 1 zh-load-dict "$damaged"
expect_err "Mandarin G2P dict singles pinyin payload is truncated"
printf '行 ㄒㄧㄥˊ\n中\n' > "$scratch/POLYPHONIC_CHARS.txt"
velomir 1 zh-catalog "$scratch/POLYPHONIC_CHARS.txt"
expect_err "POLYPHONIC_CHARS.txt parse error: expected '<hanzi><sep><bopomofo>', got '中'"
printf '[CLS]\n[SEP]\n' > "$scratch/vocab.txt"
velomir 1 zh-bert-vocab "$scratch/vocab.txt"
expect_err "BERT vocab is missing required special token '[PAD]'"

# The G2P over the generated files.
velomir 1 zh-g2p --assets "$assets" "$(printf '  \n')"
expect_err "KokoroAne input processing failed: (empty input)"
check "ㄋㄧ2ㄏㄠ3,ㄕ十4ㄐㄝ4." zh-g2p --assets "$assets" '你好，世界。'
check "ㄋㄧ2ㄏㄠ3 ㄕ十4ㄐㄝ4" zh-g2p --assets "$assets" '你好  世界'
check "ㄋㄧ3龘" zh-g2p --assets "$assets" 你龘

# The user's lexicon.
printf '# words\n你 ni3\n中国\n' > "$scratch/lexicon.txt"
velomir 1 zh-lexicon "$scratch/lexicon.txt"
expect_err "KokoroAne input processing failed: MandarinCustomLexicon: line 3 has no tokens: '中国'"
printf '# words\n中 zhong4\n\n#\n中 zhong1\n' > "$scratch/lexicon.txt"
velomir 1 zh-lexicon "$scratch/lexicon.txt"
expect_err "MandarinCustomLexicon: duplicate word '中' on line 5"
printf '你好 @ㄋa3\n' > "$scratch/lexicon.txt"
velomir 1 zh-lexicon "$scratch/lexicon.txt"
expect_err "MandarinCustomLexicon: '你好' bopomofo token contains char 'a' that is not in the v1.1-zh vocab"
printf '中 zhong4\n中国 @ㄓ中1 guo3\n' > "$scratch/lexicon.txt"
check "2 words, the longest of 2 characters
match of 2 characters: @ㄓ中1 guo3" zh-lexicon "$scratch/lexicon.txt" 中国人
check "ㄓ中1ㄍ我3人" zh-g2p --assets "$assets" --lexicon "$scratch/lexicon.txt" 中国人

# The g2pW model: its table's label, the same from fp16 logits, and a model without "logits".
check ㄒ应2 zh-g2p --assets "$assets" 行
check ㄏㄤ2 zh-g2p --assets "$assets" --g2pw "$zh/g2pw" 行
check ㄏㄤ2 zh-g2p --assets "$assets" --g2pw "$zh/g2pw-half-logits" 行
check "ㄒ应2,ㄒ应2" zh-g2p --assets "$assets" --g2pw "$zh/g2pw-renamed-output" 行，行
expect_err "g2pW disambiguation failed (g2pW model output 'logits' is missing) — falling back to dict pick"
[ "$(grep -c 'g2pW disambiguation failed' "$scratch/err")" = 1 ] || fail "not one warning: $(cat "$scratch/err")"
echo "velomir-dev Mandarin front end: ok"
