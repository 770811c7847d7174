#pragma once
// A small MeCab dictionary compiled by MeCab's own compiler (Debian's mecab-dict-index) from the
// sources in testdata/mecab: nine words with features "pos,pron,kana", MeCab's usual categories,
// one unknown entry per category and a 3×2 connection matrix.
#include "Velomir/Foundation/testdata/SourceTree.hpp"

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

// Compiles the MeCab dictionary sources in `source` into `folder` (created), with the dicrc
// beside it so that `mecab -d folder` runs on it too; false when the compiler failed or is absent.
inline bool compileMecabDictionary(const std::filesystem::path& source, const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    fs::create_directories(folder);
    const std::string command = std::string(kMecabDictIndex) + " -d '" + source.string() + "' -o '" +
                                folder.string() + "' -f utf-8 -t utf-8 >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return false;
    fs::copy_file(source / "dicrc", folder / "dicrc", fs::copy_options::overwrite_existing);
    return fs::exists(folder / "sys.dic");
}

// The fixture dictionary compiled into `folder`.
inline bool compileMecabFixture(const std::filesystem::path& folder) {
    return compileMecabDictionary(sourceTreePath("Velomir/TTS/Japanese/testdata/mecab"), folder);
}

}  // namespace velomir::testing
