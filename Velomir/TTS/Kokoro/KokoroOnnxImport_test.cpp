// What the import writes beside the stages: the vocabulary from the tokenizer's one-symbol
// entries, and the fixed style as it stands in tools/kokoro-convert/fixed_style.npy.
#include "Velomir/TTS/Kokoro/KokoroOnnxImport.hpp"

#include "Velomir/TTS/Kokoro/KokoroFixedStyle.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace velomir {
namespace {

TEST(KokoroOnnxImportTest, TheVocabularyKeepsOneSymbolEntries) {
    const auto vocab = nlohmann::json::parse(KokoroOnnxImport::vocabularyJSON(
        R"({"model": {"vocab": {"$": 0, "a": 43, "ɹ": 123, "ʤ": 82, "ab": 7, "x": "no"}}})"));
    EXPECT_EQ(vocab, nlohmann::json::parse(R"({"$": 0, "a": 43, "ɹ": 123, "ʤ": 82})"));
    EXPECT_ANY_THROW(KokoroOnnxImport::vocabularyJSON(R"({"model": {}})"));
    EXPECT_ANY_THROW(KokoroOnnxImport::vocabularyJSON("not JSON"));
}

TEST(KokoroOnnxImportTest, TheFixedStyleIsTheFittedFileInEveryRow) {
    // fixed_style.npy: a 128-byte NumPy header, then 256 little-endian float32 values.
    const char* source = std::getenv("QUENDRA_SOURCE_DIR");
    std::ifstream file(std::string(source ? source : ".") + "/tools/kokoro-convert/fixed_style.npy", std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    const auto text = bytes.str();
    ASSERT_EQ(text.size(), 128 + 256 * 4);
    ASSERT_NE(text.find("'shape': (256,)"), std::string::npos);
    std::vector<float> fitted(256);
    std::memcpy(fitted.data(), text.data() + 128, 256 * 4);
    const auto style = kokoroFixedStyle();
    EXPECT_EQ(std::vector<float>(style.begin(), style.end()), fitted);
    const auto pack = KokoroOnnxImport::fixedStylePack();
    EXPECT_EQ(pack.style(1).styleTimbre, std::vector<float>(fitted.begin(), fitted.begin() + 128));
    EXPECT_EQ(pack.style(600).styleS, std::vector<float>(fitted.begin() + 128, fitted.end()));
}

}  // namespace
}  // namespace velomir
