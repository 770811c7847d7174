// The four MeCab dictionary files as MeCab's compiler writes them, mutated one at a time beside
// valid copies of the other three, through the dictionary's loading, its lookups and the
// tokenizer. A refusal is KokoroAneError; anything else escaping fails the run, and so does a
// result that breaks its own invariants (an entry longer than the text, words not in the text).
#include "Velomir/TTS/Japanese/JapaneseTokenizer.hpp"
#include "Velomir/TTS/Japanese/testdata/MecabFixture.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"
#include "tools/fuzz/Fuzz.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

namespace fs = std::filesystem;

void exercise(const fs::path& folder) {
    try {
        const auto dictionary = std::make_shared<const JapaneseMecabDictionary>(folder);
        const JapaneseTokenizer tokenizer(dictionary);
        for (const std::string text : {"東京に新聞を読む。", "テストカナ 行く\U0001F600", "KATAKANA", "\xFF\xFE"}) {
            for (const auto* lexicon : {&dictionary->system(), &dictionary->unknown()})
                for (size_t start = 0; start < text.size(); ++start)
                    for (const auto& entry : lexicon->lookup(text, start, text.size())) {
                        if (entry.byteLength > int64_t(text.size() - start)) throw std::logic_error("an entry past the text");
                        lexicon->features(entry.featureOffset);
                    }
            size_t from = 0;
            for (const auto& word : tokenizer.tokenize(text)) {
                // A damaged dictionary may end a word inside a character, which then reads U+FFFD.
                if (word.surface.empty() || word.surface.find("\uFFFD") != std::string::npos) continue;
                const size_t at = text.find(word.surface, from);
                if (at == std::string::npos) throw std::logic_error("a word not in the text");
                from = at + word.surface.size();
            }
        }
    } catch (const KokoroAneError&) {
    }
}

TEST(JapaneseMecabDictionaryFuzzTest, DamagedFilesAreRefusedOrReadInBounds) {
    testhub::TemporaryFolder folder;
    const fs::path valid = folder.path() / "valid", damaged = folder.path() / "damaged";
    ASSERT_TRUE(testing::compileMecabFixture(valid));
    fs::create_directories(damaged);
    for (const char* name : {"sys.dic", "unk.dic", "char.bin", "matrix.bin"})
        fs::copy_file(valid / name, damaged / name);
    // A leading byte names the file the rest replaces; char.bin, which is mostly its class map,
    // is mutated in its names and first classes only.
    const std::string names = "sumc";
    const std::string charBin = testing::readBytes(valid / "char.bin");
    const size_t charHead = 4 + 32 * 8 + 4 * 0x80;
    std::vector<std::string> seeds{"s" + testing::readBytes(valid / "sys.dic"), "u" + testing::readBytes(valid / "unk.dic"),
                                   "m" + testing::readBytes(valid / "matrix.bin"), "c" + charBin.substr(0, charHead)};
    const auto options = fuzz::fromEnvironment(
        {.runs = 500, .memoryLimitMB = 512, .dictionary = {"\x66\x00\x00\x00", "\xFF\xFF\xFF\xFF", "\x00\x00\x00\x80"}});
    EXPECT_NO_THROW(fuzz::run(seeds, [&](const std::string& input) {
        if (input.empty() || names.find(input[0]) == std::string::npos) return;
        const char* name = input[0] == 's' ? "sys.dic" : input[0] == 'u' ? "unk.dic" : input[0] == 'm' ? "matrix.bin" : "char.bin";
        std::string bytes = input.substr(1);
        if (input[0] == 'c' && bytes.size() <= charHead) bytes += charBin.substr(charHead);
        testing::writeText(damaged / name, bytes);
        exercise(damaged);
        fs::copy_file(valid / name, damaged / name, fs::copy_options::overwrite_existing);
    }, options));
}

}  // namespace
}  // namespace velomir
