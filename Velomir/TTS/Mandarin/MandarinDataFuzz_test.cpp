// The Mandarin front end's downloaded files and the user's lexicon, mutated: the pinyin
// dictionaries and the lexicon text (then read through the G2P), the jieba tables (then cutting,
// whose words must give back the text), the polyphone catalog and the BERT vocabulary. A refusal
// is the reader's own error type; anything else escaping fails the run.
#include "Velomir/Foundation/testdata/LogCapture.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"
#include "Velomir/TTS/Mandarin/MandarinBertTokenizer.hpp"
#include "Velomir/TTS/Mandarin/MandarinG2P.hpp"
#include "Velomir/TTS/Mandarin/MandarinPolyphoneCatalog.hpp"
#include "Velomir/TTS/Mandarin/testdata/MandarinFixture.hpp"
#include "tools/fuzz/Fuzz.hpp"
#include "tools/mlbundle/G2pwBundles.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace velomir {
namespace {

// The error is caught per text, so one refused sample does not keep the later ones from running.
// Other exception types leave the function and reach the fuzz run. The samples include Latin
// letters, bytes that are not UTF-8 and a repeated 儿.
void phonemizeSamples(const MandarinG2P& g2p) {
    for (const char* text : {"你好，世界。", "行中国 abc", "\xFF\xFE", "好儿儿"}) {
        try {
            g2p.phonemize(text);
        } catch (const KokoroAneError&) {
        }
    }
}

// Sends the bytes to the reader that kind selects and then uses what was read, since damage may
// pass the reader and show only in use. The other inputs a case needs are intact fixtures, so a
// refusal comes from the bytes under test. Those fixtures are static because this runs for every
// non-empty input and they need building only once.
void exercise(char kind, const std::string& bytes) {
    static const auto fixture = testing::fixtureHmmTables().encoded();
    static const auto singles = testing::pinyinSinglesBytes(testing::fixtureSingles());
    static const auto phrases = testing::pinyinPhrasesBytes(testing::fixturePhrases());
    try {
        switch (kind) {
        case 's':
            phonemizeSamples(MandarinG2P(MandarinPinyinDict(MandarinPinyinDict::loadPhrases(phrases),
                                                            MandarinPinyinDict::loadSingles(bytes))));
            break;
        case 'p':
            phonemizeSamples(MandarinG2P(MandarinPinyinDict(MandarinPinyinDict::loadPhrases(bytes),
                                                            MandarinPinyinDict::loadSingles(singles))));
            break;
        case 'e':
        // One table at a time is replaced by the input, while the transitions stay those of the
        // fixture. The views refer to bytes and to the static fixture, both of which outlive hmm.
        case 't': {
            const MandarinJiebaHmm hmm(kind == 't' ? std::string_view(bytes) : std::string_view(fixture.start), fixture.trans,
                                       kind == 'e' ? std::string_view(bytes) : std::string_view(fixture.emit));
            for (const std::string text : {"世界中国你好", "龘中", "\xFF"}) {
                std::string joined;
                for (const auto& word : hmm.cut(text)) joined += word;
                // A logic_error is none of the types caught below, so lost, added or reordered
                // bytes escape and fail the run instead of passing as a refusal.
                if (joined != text) throw std::logic_error("the words do not give back the text");
            }
            break;
        }
        case 'c': MandarinPolyphoneCatalog::parse(bytes); break;
        // The constructor throws if the damage removed a special token; otherwise a short sentence
        // is encoded with whatever ids remain.
        case 'v': MandarinBertTokenizer{MandarinBertTokenizer::parseVocabulary(bytes)}.encode({"你", "好"}, 8); break;
        // The text goes to parse directly, without the UTF-8 check that load makes, and the
        // accepted words are then used on the samples.
        case 'l':
            phonemizeSamples(MandarinG2P(MandarinPinyinDict(MandarinPinyinDict::loadPhrases(phrases),
                                                            MandarinPinyinDict::loadSingles(singles)),
                                         MandarinCustomLexicon::parse(bytes)));
            break;
        // An unknown first letter is ignored, so an input that starts with one does nothing.
        default: break;
        }
    } catch (const MandarinPinyinDict::LoadError&) {
    } catch (const MandarinJiebaHmmTables::LoadError&) {
    } catch (const MandarinPolyphoneCatalog::LoadError&) {
    } catch (const MandarinBertTokenizer::LoadError&) {
    } catch (const KokoroAneError&) {
    }
}

// Mutates well-formed seeds, one per kind, and passes if nothing but the readers' own errors is
// thrown along the way.
TEST(MandarinDataFuzzTest, DamagedFilesAreRefusedOrReadInBounds) {
    const auto tables = testing::fixtureHmmTables().encoded();
    std::string vocabulary;
    for (const auto& token : mlbundle::g2pwVocabulary()) vocabulary += token + "\n";
    // The letter in front of a seed is the kind that exercise switches on; the rest is a
    // well-formed input for that reader. A mutation that changes the letter hands the same bytes
    // to another reader.
    const std::vector<std::string> seeds = {
        "s" + testing::pinyinSinglesBytes(testing::fixtureSingles()),
        "p" + testing::pinyinPhrasesBytes(testing::fixturePhrases()),
        "e" + tables.emit,
        "t" + tables.start,
        "c" + mlbundle::g2pwCatalogText(),
        "v" + vocabulary,
        "l# words\n行中 hang2 zhong1\n你好 @ㄋㄧ3ㄏㄠ3\n好儿 hao3 er2\n",
    };
    const auto options = fuzz::fromEnvironment(
        {.runs = 1500, .memoryLimitMB = 512, .dictionary = {"\xFF\xFF", "\x00\xD8\x00\x00", "@", "\t", "\r\n", "ǜ"}});
    // Damaged readings are dropped with a warning each; the capture keeps them off the console.
    const bool mirrored = AppLogger::mirrorsToConsole();
    AppLogger::setMirrorsToConsole(false);
    const testing::LogCapture log("MandarinG2P");
    EXPECT_NO_THROW(fuzz::run(seeds, [](const std::string& input) {
        // The first byte is split off as the kind, so an empty input has to be skipped. An input
        // of one byte gives the reader empty data.
        if (!input.empty()) exercise(input[0], input.substr(1));
    }, options));
    // The setting outlives this test, so the earlier value is put back. EXPECT_NO_THROW catches
    // what the run throws and carries on, so this line is reached after a failure too.
    AppLogger::setMirrorsToConsole(mirrored);
}

}  // namespace
}  // namespace velomir
