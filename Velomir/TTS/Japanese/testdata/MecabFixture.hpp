#pragma once
// A small MeCab dictionary compiled by MeCab's own compiler (Debian's mecab-dict-index) from
// sources written here: eight words with features "pos,pron,kana", MeCab's usual categories,
// one unknown entry per category and a 3×2 connection matrix.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace velomir::testing {

inline constexpr const char* kMecabDictIndex = "/usr/lib/mecab/mecab-dict-index";

inline void writeText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Compiles the fixture dictionary into `folder` (created); false when the compiler failed.
inline bool compileMecabFixture(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    const fs::path source = folder / "source";
    fs::create_directories(source);
    writeText(source / "words.csv",
              "東京,0,0,100,名詞,トーキョー,とうきょう\n"
              "に,1,1,50,助詞,ニ,に\n"
              "行く,0,2,200,動詞,イク,いく\n"
              "新,0,0,800,接頭,シン,しん\n"
              "新聞,0,0,300,名詞,シンブン,しんぶん\n"
              "聞,0,0,900,名詞,ブン,ぶん\n"
              "を,1,1,50,助詞,*,を\n"
              "読む,0,2,300,動詞,ヨム,よむ\n"
              "。,1,1,10,記号\n");
    writeText(source / "char.def",
              "DEFAULT 0 1 0\nSPACE 0 1 0\nKANJI 0 0 2\nSYMBOL 1 1 0\nNUMERIC 1 1 0\nALPHA 1 1 0\n"
              "HIRAGANA 0 1 2\nKATAKANA 1 1 2\n"
              "0x0020 SPACE\n0x3000 SPACE\n0x0030..0x0039 NUMERIC\n0x0041..0x005A ALPHA\n0x0061..0x007A ALPHA\n"
              "0x3001..0x3002 SYMBOL\n0x3041..0x309F HIRAGANA\n0x30A1..0x30FF KATAKANA\n0x4E00..0x9FFF KANJI\n");
    writeText(source / "unk.def",
              "DEFAULT,0,0,1000,未知,*,*\nSPACE,0,0,1000,空白,*,*\nKANJI,0,0,3000,未知,*,*\n"
              "SYMBOL,1,1,500,記号,*,*\nNUMERIC,0,0,800,数,*,*\nALPHA,0,0,800,英字,*,*\n"
              "HIRAGANA,1,1,2000,未知,*,*\nKATAKANA,0,0,1500,未知,カナ,かな\n");
    writeText(source / "matrix.def", "3 2\n0 0 0\n1 0 10\n2 0 -20\n0 1 30\n1 1 5\n2 1 40\n");
    writeText(source / "dicrc",
              "cost-factor = 800\nbos-feature = BOS/EOS,*,*\neval-size = 6\nunk-eval-size = 4\n"
              "config-charset = UTF-8\n");
    const std::string command = std::string(kMecabDictIndex) + " -d '" + source.string() + "' -o '" +
                                folder.string() + "' -f utf-8 -t utf-8 >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return false;
    fs::copy_file(source / "dicrc", folder / "dicrc", fs::copy_options::overwrite_existing);
    return fs::exists(folder / "sys.dic");
}

}  // namespace velomir::testing
