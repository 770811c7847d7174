#pragma once
// For tests and the generated sets: the Mandarin front end's data files in their downloaded
// formats, from a small table. The pinyin records are written byte by byte as the dictionary
// files lay them out; the jieba tables go through MandarinJiebaHmmTables::encoded().
//   singles: 你 nǐ, 好 hǎo, 世 shì, 界 jiè, 行 xíng/háng, 中 zhōng, 国 guó
//   phrases: 你好 nǐ hǎo, 世界 shì jiè, 中国 zhōng guó
#include "Velomir/TTS/Mandarin/MandarinJiebaHmm.hpp"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace velomir::testing {

using PinyinSingle = std::pair<char32_t, std::vector<std::string>>;
using PinyinPhrase = std::pair<std::string, std::vector<std::string>>;

inline void appendLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += char((value >> (8 * i)) & 0xFF);
}

inline void appendReadings(std::string& out, const std::vector<std::string>& readings) {
    out += char(readings.size());
    for (const auto& reading : readings) {
        out += char(reading.size());
        out += reading;
    }
}

inline std::string pinyinSinglesBytes(const std::vector<PinyinSingle>& singles) {
    std::string out;
    for (const auto& [scalar, readings] : singles) {
        appendLittleEndian(out, std::uint32_t(scalar), 4);
        appendReadings(out, readings);
    }
    return out;
}

inline std::string pinyinPhrasesBytes(const std::vector<PinyinPhrase>& phrases) {
    std::string out;
    for (const auto& [key, readings] : phrases) {
        appendLittleEndian(out, std::uint32_t(key.size()), 2);
        out += key;
        appendReadings(out, readings);
    }
    return out;
}

inline const std::vector<PinyinSingle>& fixtureSingles() {
    static const std::vector<PinyinSingle> singles = {
        {U'你', {"nǐ"}},  {U'好', {"hǎo"}},         {U'世', {"shì"}}, {U'界', {"jiè"}},
        {U'行', {"xíng", "háng"}}, {U'中', {"zhōng"}}, {U'国', {"guó"}},
    };
    return singles;
}

inline const std::vector<PinyinPhrase>& fixturePhrases() {
    static const std::vector<PinyinPhrase> phrases = {
        {"你好", {"nǐ", "hǎo"}}, {"世界", {"shì", "jiè"}}, {"中国", {"zhōng", "guó"}}};
    return phrases;
}

// Tables under which the HMM cuts 世界中国 as 世界 / 中国 and keeps 你 and 好 words of their own.
inline MandarinJiebaHmmTables fixtureHmmTables() {
    using Scores = MandarinJiebaHmmTables::Scores;
    constexpr double unlikely = -20, likely = -1;
    const Scores start{-0.5, unlikely, unlikely, -1.0};
    const std::array<Scores, 4> trans{{
        {unlikely, -2.0, -0.2, unlikely},  // from begin
        {unlikely, -1.0, -0.5, unlikely},  // from middle
        {-0.7, unlikely, unlikely, -0.7},  // from end
        {-0.7, unlikely, unlikely, -0.7},  // from single
    }};
    const Scores beginning{likely, unlikely, unlikely, -8};
    const Scores ending{unlikely, unlikely, likely, -8};
    const Scores alone{-8, -8, -8, likely};
    return MandarinJiebaHmmTables(start, trans,
                                  {{U'世', beginning}, {U'界', ending}, {U'中', beginning}, {U'国', ending},
                                   {U'你', alone}, {U'好', alone}});
}

inline void writeFixtureBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// pinyin_single.bin, pinyin_phrases.bin and the three jieba tables into `folder` (created).
inline void writeMandarinAssets(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    writeFixtureBytes(folder / "pinyin_single.bin", pinyinSinglesBytes(fixtureSingles()));
    writeFixtureBytes(folder / "pinyin_phrases.bin", pinyinPhrasesBytes(fixturePhrases()));
    const auto tables = fixtureHmmTables().encoded();
    writeFixtureBytes(folder / "jieba_hmm_start.bin", tables.start);
    writeFixtureBytes(folder / "jieba_hmm_trans.bin", tables.trans);
    writeFixtureBytes(folder / "jieba_hmm_emit.bin", tables.emit);
}

}  // namespace velomir::testing
