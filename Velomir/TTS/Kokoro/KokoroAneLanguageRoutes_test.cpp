// The Kokoro manager's Mandarin, Japanese, Spanish and French routes over the generated set: each
// front end built once from the hub's files, Mandarin without Han characters and phoneme-alphabet
// Japanese spoken as they stand, Mandarin without its optional parts, the custom lexicon, a
// rejected cached Japanese file fetched again alone, the Spanish lexicon's pause after a failure,
// the French lexicon always in the default models folder, and texts that give no phonemes.
#include "Velomir/TTS/Kokoro/KokoroAneManager.hpp"

#include "Velomir/TTS/French/FrenchG2P.hpp"
#include "Velomir/TTS/Japanese/testdata/MecabFixture.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneFrontEnds.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneModelStore.hpp"
#include "Velomir/TTS/Kokoro/testdata/KokoroAneTestSet.hpp"
#include "Velomir/TTS/Mandarin/testdata/MandarinFixture.hpp"
#include "tools/mlbundle/G2pwBundles.hpp"

#include <gmock/gmock.h>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using testhub::errorOf;

class KokoroAneLanguageRoutesTest : public testing::KokoroAneSetTest {
protected:
    void SetUp() override {
        KokoroAneSetTest::SetUp();
        mlbundle::writeKokoroLanguageAssets(served(Repo::kokoro));
        ASSERT_TRUE(testing::compileMecabFixture(served(Repo::kokoro, "ANE-ja/assets")));
        mlbundle::writeG2pwFolder(served(Repo::kokoro, "ANE-zh/g2pw"));
        testing::writeMandarinAssets(served(Repo::kokoro, "ANE-zh/assets"));
    }
    fs::path defaultKokoroFolder() const { return folder.path() / "home" / ".cache" / "velomir" / "Models" / "kokoro"; }
    std::size_t count(const std::string& category, const std::string& line) const {
        const auto lines = log.messages(category);
        return std::count(lines.begin(), lines.end(), line);
    }
};

TEST_F(KokoroAneLanguageRoutesTest, SpanishIsSpokenWithItsLexiconAndPunctuationAloneIsRefused) {
    KokoroAneManager manager(KokoroAneVariant::spanish, std::nullopt, models());
    manager.initialize();
    EXPECT_EQ(count("KokoroAneModelStore", "Loaded Spanish lexicon (2 exceptions)"), 1u);
    EXPECT_EQ(requestsFor("Multilingual"), 0u);  // only French needs the multilingual model
    const auto result = manager.synthesizeDetailed("Hola, ¿qué tal?");
    EXPECT_EQ(result.sampleRate, 24000);
    EXPECT_GT(result.samples.size(), 0u);
    EXPECT_EQ(result.normalizedText, std::optional<std::string>("Hola, ¿qué tal?"));
    EXPECT_THAT(result.phonemes, HasSubstr("ˈola"));
    EXPECT_EQ(errorOf([&] { manager.synthesize("¡!"); }),
              "KokoroAne input processing failed: G2P produced no phonemes for '¡!'.");
    EXPECT_EQ(requestsFor("es_lexicon_cache.json"), 1u);  // kept by the store
}

TEST_F(KokoroAneLanguageRoutesTest, ASpanishLexiconFailureWaitsThreeHundredSecondsBeforeTheNextFetch) {
    const std::string lexicon = testing::readBytes(served(Repo::kokoro, "es_lexicon_cache.json"));
    fs::remove(served(Repo::kokoro, "es_lexicon_cache.json"));
    foundation::ManualClock clock;
    KokoroAneFrontEnds frontEnds(KokoroAneVariant::spanish, models(), [] { return std::nullopt; }, clock);
    EXPECT_TRUE(frontEnds.loadSpanishLexicon()->lower().empty());
    EXPECT_EQ(count("KokoroAneModelStore", "Spanish lexicon unavailable (Unexpected response (status 404) while "
                                           "downloading es_lexicon_cache.json); using spelling rules only"),
              1u);
    serve(Repo::kokoro, "es_lexicon_cache.json", lexicon);
    clock.advance(299.5);
    EXPECT_TRUE(frontEnds.loadSpanishLexicon()->lower().empty());
    EXPECT_EQ(requestsFor("es_lexicon_cache.json"), 1u);
    clock.advance(0.5);
    EXPECT_EQ(frontEnds.loadSpanishLexicon()->lower().size(), 2u);
    EXPECT_EQ(requestsFor("es_lexicon_cache.json"), 2u);
    // unload() forgets the lexicon and the pause alike.
    frontEnds.unload();
    EXPECT_EQ(frontEnds.loadSpanishLexicon()->lower().size(), 2u);
}

TEST_F(KokoroAneLanguageRoutesTest, FrenchLoadsItsLexiconIntoTheDefaultFolderAndAsksTheModelForUnknownWords) {
    KokoroAneManager manager(KokoroAneVariant::french, std::nullopt, models());
    manager.initialize();
    EXPECT_EQ(count("KokoroAneModelStore", "Loaded French G2P (3 lexicon entries)"), 1u);
    EXPECT_TRUE(fs::exists(defaultKokoroFolder() / "fr_lexicon_cache.json"));
    EXPECT_FALSE(fs::exists(models() / "kokoro" / "fr_lexicon_cache.json"));
    EXPECT_TRUE(fs::exists(defaultKokoroFolder() / "MultilingualG2PEncoder.mlmodelc" / "model.mil"));
    EXPECT_EQ(manager.phonemize("bonjour les amis"), "bɔ̃ʒˈuʁ lez amˈi");  // the lexicon, then the liaison
    // The generated multilingual model reads a word as its own letters.
    EXPECT_EQ(KokoroAneFrontEnds::frenchFallback("été"), std::optional<std::string>("été"));
    EXPECT_EQ(errorOf([&] { manager.phonemize("?!"); }),
              "KokoroAne input processing failed: G2P produced no phonemes for '?!'.");
    EXPECT_EQ(requestsFor("fr_lexicon_cache.json"), 1u);
}

TEST_F(KokoroAneLanguageRoutesTest, JapaneseReadsThroughItsDictionaryAndPhonemeTextStandsAsItIs) {
    KokoroAneManager manager(KokoroAneVariant::japanese, std::nullopt, models());
    const auto spoken = manager.textToPhonemes("kˈoɴ niʨiwa!");
    EXPECT_EQ(spoken.normalizedText, std::nullopt);
    EXPECT_EQ(spoken.phonemes, "kˈoɴ niʨiwa!");
    EXPECT_EQ(requestsFor("ANE-ja/assets"), 0u);

    const auto result = manager.synthesizeDetailed("東京に行く");
    EXPECT_EQ(count("KokoroAneModelStore", "Loaded Japanese G2P (MeCab + Cutlet)"), 1u);
    EXPECT_TRUE(result.normalizedText.has_value());
    EXPECT_GT(result.samples.size(), 0u);
    EXPECT_EQ(requestsFor("assets/sys.dic"), 1u);
    EXPECT_EQ(requestsFor("assets/ja_words.txt"), 1u);
    EXPECT_EQ(requestsFor("assets/char.bin"), 1u);
    EXPECT_FALSE(fs::exists(models() / "kokoro-82m-coreml" / "ANE-ja" / "assets")) << "kept once, in g2p/";
    // A digit sends otherwise phonetic text through the whole route, where the grammar reads it
    // before the front end does.
    EXPECT_EQ(manager.textToPhonemes("abc 1").normalizedText, std::optional<std::string>("abc 一"));

    // An empty cached word list is fetched again, alone.
    const fs::path assets = models() / "kokoro-82m-coreml" / "ANE-ja" / "g2p";
    foundation::writeFileAtomically(assets / "ja_words.txt", std::string_view(""));
    KokoroAneModelStore fresh(models(), KokoroAneComputeUnits::defaultUnits(), KokoroAneVariant::japanese);
    fresh.frontEnds().loadJapaneseG2P();
    EXPECT_THAT(log.messages("KokoroAneResourceDownloader"),
                Contains("Cached Japanese G2P asset 'ja_words.txt' rejected (modelNotLoaded(\"Japanese G2P asset "
                         "ja_words.txt is empty\")); re-downloading"));
    EXPECT_EQ(requestsFor("assets/ja_words.txt"), 2u);
    EXPECT_EQ(requestsFor("assets/sys.dic"), 1u);
    EXPECT_GT(fs::file_size(assets / "ja_words.txt"), 0u);
}

TEST_F(KokoroAneLanguageRoutesTest, MandarinReadsHanTextWithEveryPartAndOtherTextAsPhonemes) {
    KokoroAneManager manager(KokoroAneVariant::mandarin, std::nullopt, models());
    const auto plain = manager.textToPhonemes("hello");
    EXPECT_EQ(plain.normalizedText, std::nullopt);
    EXPECT_EQ(plain.phonemes, "hello");
    EXPECT_FALSE(fs::exists(models() / "kokoro-82m-coreml" / "ANE-zh" / "g2p"));  // no front end built

    const auto result = manager.synthesizeDetailed("你好世界");
    EXPECT_EQ(count("KokoroAneModelStore", "Loaded Mandarin G2P (phrases=3, singles=7, jieba=true, g2pw=on)"), 1u);
    EXPECT_EQ(result.normalizedText, std::optional<std::string>("你好世界"));
    EXPECT_GT(result.samples.size(), 0u);
    // Numbers reach the front end as the grammar reads them.
    const auto numbers = manager.textToPhonemes("你好2024年5月3日");
    EXPECT_EQ(numbers.normalizedText, std::optional<std::string>("你好二零二四年五月三日"));
    EXPECT_FALSE(numbers.phonemes.empty());
    // The front-end data is kept once, where the front end reads it.
    const fs::path repository = models() / "kokoro-82m-coreml" / "ANE-zh";
    EXPECT_TRUE(fs::exists(repository / "g2p" / "pinyin_phrases.bin"));
    EXPECT_TRUE(fs::exists(repository / "g2p" / "jieba_hmm_emit.bin"));
    EXPECT_FALSE(fs::exists(repository / "assets"));
    EXPECT_EQ(requestsFor("ANE-zh/assets/pinyin_phrases.bin"), 1u);

    // The user's words: set after the G2P is built, the next request reads them.
    const auto before = manager.phonemize("世界");
    manager.setMandarinCustomLexicon(MandarinCustomLexicon::parse("世界 ma1 ma1\n"));
    const auto after = manager.phonemize("世界");
    EXPECT_NE(after, before);
    // Set before the first request, the G2P built then reads them too.
    KokoroAneManager fresh(KokoroAneVariant::mandarin, std::nullopt, models());
    fresh.setMandarinCustomLexicon(MandarinCustomLexicon::parse("世界 ma1 ma1\n"));
    EXPECT_EQ(fresh.phonemize("世界"), after);
}

TEST_F(KokoroAneLanguageRoutesTest, MandarinWithoutItsOptionalPartsRunsOnTheDictionaryAlone) {
    fs::remove(served(Repo::kokoro, "ANE-zh/assets/jieba_hmm_start.bin"));
    const fs::path repo = folder.path() / "zh";
    KokoroAneFrontEnds frontEnds(KokoroAneVariant::mandarin, models(), [&] { return std::optional(repo); });
    EXPECT_FALSE(frontEnds.loadMandarinG2P().phonemize("你好").empty());
    const auto downloads = log.messages("KokoroAneResourceDownloader");
    EXPECT_THAT(downloads, Contains(HasSubstr("Jieba HMM asset 'jieba_hmm_start.bin' unavailable (")));
    EXPECT_THAT(downloads, Contains("g2pW CoreML bundle missing at " + (repo / "g2pw" / "g2pw.mlmodelc").string() +
                                    " — Mandarin G2P will run dict-only"));
    EXPECT_EQ(count("KokoroAneModelStore", "Loaded Mandarin G2P (phrases=3, singles=7, jieba=false, g2pw=off)"), 1u);

    // A bundle that does not load: the store's own line.
    fs::create_directories(repo / "g2pw" / "g2pw.mlmodelc");
    EXPECT_EQ(frontEnds.loadG2pwModel(repo), nullptr);
    const auto lines = log.messages("KokoroAneModelStore");
    ASSERT_FALSE(lines.empty());
    EXPECT_THAT(lines.back(), ::testing::StartsWith("g2pW load failed ("));
    EXPECT_THAT(lines.back(), ::testing::EndsWith(") — Mandarin G2P will run dict-only"));
}

TEST_F(KokoroAneLanguageRoutesTest, AFrontEndOfAnotherLanguageIsRefusedBeforeAnyDownload) {
    KokoroAneModelStore mandarin(models(), KokoroAneComputeUnits::defaultUnits(), KokoroAneVariant::mandarin);
    EXPECT_EQ(errorOf([&] { mandarin.frontEnds().loadMandarinG2P(); }),
              "KokoroAne model 'Mandarin G2P (repo not initialized)' not loaded. Call initialize() first.");
    KokoroAneModelStore store(models());
    EXPECT_EQ(errorOf([&] { store.frontEnds().loadMandarinG2P(); }),
              "KokoroAne input processing failed: Mandarin G2P requested on a non-mandarin store");
    EXPECT_EQ(errorOf([&] { store.frontEnds().loadJapaneseG2P(); }),
              "KokoroAne input processing failed: Japanese G2P requested on a non-japanese store");
    EXPECT_EQ(errorOf([&] { store.frontEnds().loadFrenchG2P(); }),
              "KokoroAne input processing failed: French G2P requested on a non-french store");
    EXPECT_TRUE(hub.requests().empty());
}

}  // namespace
}  // namespace velomir
