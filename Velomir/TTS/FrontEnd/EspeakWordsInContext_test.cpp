// espeak-ng's running-speech readings cut back into the words they stand for.
#include "Velomir/TTS/FrontEnd/EspeakWordsInContext.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

using Strings = std::vector<std::string>;

TEST(EspeakWordsInContextTest, ChunksGoToTheirWordsWhereEspeakJoinedOrCutThem) {
    const struct {
        const char* what;
        Strings chunks, alone, expected;
    } cases[] = {
        {"one chunk a word", {"ʃi", "lˈɪvz", "hˈɪɹ"}, {"ʃˈi", "lˈIvz", "hˈɪɹ"}, {"ʃi", "lˈɪvz", "hˈɪɹ"}},
        {"\"in the\" as one chunk", {"ɪnðɪ", "ˈæpəl"}, {"ˈɪn", "ðə", "ˈæpəl"}, {"ɪn", "ðɪ", "ˈæpəl"}},
        {"\"I am\" as one chunk, then a word", {"Iəm", "hˈɪɹ"}, {"ˈI", "ˈæm", "hˈɪɹ"}, {"I", "əm", "hˈɪɹ"}},
        {"three words in one chunk", {"Iəmðə", "wˈʌn"}, {"ˈI", "ˈæm", "ðə", "wˈʌn"}, {"I", "əm", "ðə", "wˈʌn"}},
        {"a word read as two chunks", {"fˈɔɹTi", "tˈu", "kˈæts"}, {"fˈɔɹTitˈu", "kˈæts"}, {"fˈɔɹTi tˈu", "kˈæts"}},
        {"nothing to give", {}, {"ˈæpəl"}, {""}},
    };
    // The loop goes on after a mismatch, and the row's label tells which case differed.
    for (const auto& row : cases)
        EXPECT_EQ(KokoroEspeakFrontEnd::alignedReadings(row.chunks, row.alone), row.expected) << row.what;
}

}  // namespace
}  // namespace velomir
