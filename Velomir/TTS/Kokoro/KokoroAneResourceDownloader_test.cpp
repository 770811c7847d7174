// Kokoro voice packs from the test hub: the name cleaned, a body of the wrong size never
// written, the JSON form converted; the English lexicon's soft failure; the multilingual G2P
// bundles fetched one by one, only while incomplete.
#include "Velomir/TTS/Kokoro/KokoroAneResourceDownloader.hpp"

#include "Velomir/ModelHub/DownloadError.hpp"
#include "Velomir/TTS/FrontEnd/MultilingualG2PModel.hpp"
#include "Velomir/TTS/Kokoro/testdata/KokoroAneTestSet.hpp"

#include <gmock/gmock.h>

namespace velomir {
namespace {

namespace fs = std::filesystem;
namespace D = KokoroAneResourceDownloader;
using ::testing::Contains;
using ::testing::HasSubstr;
using testhub::errorOf;

// Adds nothing to its base fixture; it only gives these tests their own suite name. The hub, the
// served files, the cache folders and the captured log are all inherited.
class KokoroAneResourceDownloaderTest : public testing::KokoroAneSetTest {};

TEST_F(KokoroAneResourceDownloaderTest, VoiceNamesAreCleanedAndPunctuationAloneRefused) {
    fs::create_directories(repository());
    EXPECT_EQ(errorOf([&] { D::ensureVoicePack("!!!", repository(), KokoroAneVariant::english); }),
              "KokoroAne download failed: Invalid voice name: !!!");
    // The refusal has to come before any fetch, so the hub must have seen nothing.
    EXPECT_TRUE(hub.requests().empty());
    // The "!" is dropped before the file name is built, so the returned path holds the cleaned
    // name, not the one given.
    EXPECT_EQ(D::ensureVoicePack("af_heart!", repository(), KokoroAneVariant::english), repository() / "af_heart.bin");
    EXPECT_EQ(fs::file_size(repository() / "af_heart.bin"), 522240u);
    // A cached file is used whatever its size; a path cannot leave the folder.
    foundation::writeFileAtomically(repository() / "voices" / "zf_001.bin", std::string_view(""));
    // Cleaning removes the dots and the slash, so the name leads to the empty file planted just
    // above, which is returned as it stands.
    EXPECT_EQ(D::ensureVoicePack("../zf_001", repository(), KokoroAneVariant::mandarin),
              repository() / "voices" / "zf_001.bin");
}

TEST_F(KokoroAneResourceDownloaderTest, AShortBinaryIsNotWrittenAndTheJsonFormIsConverted) {
    // One byte short of the 522240 required, so the binary is refused and the code has to turn to
    // the JSON form.
    serve(Repo::kokoroAne, "af_x.bin", std::string(522239, 'x'));
    const auto file = D::ensureVoicePack("af_x", repository(), KokoroAneVariant::english);
    // A size of 522239 here would mean that the refused body had been written after all.
    EXPECT_EQ(fs::file_size(file), 522240u);
    EXPECT_THAT(log.messages("KokoroAneResourceDownloader"),
                Contains(HasSubstr("Converted voice pack 'af_x' from voices/af_x.json (")));
    EXPECT_THAT(log.messages("KokoroAneResourceDownloader"), Contains(HasSubstr(" KB → 510 KB)")));

    // Mandarin has no JSON form; an unknown English voice names the variant's voices.
    EXPECT_THAT(errorOf([&] { D::ensureVoicePack("zf_404", repository(), KokoroAneVariant::mandarin); }),
                HasSubstr("KokoroAne voice 'zf_404' is not available for the mandarin variant. Available: af_maple, "));
    // Shows that a subfolder variant gives up after the binary and does not ask for JSON.
    EXPECT_EQ(requestsFor("zf_404.json"), 0u);
    // French shares the english repository, yet the message lists only ff_siwis: the voices named
    // follow the variant passed, not the repository.
    EXPECT_THAT(errorOf([&] { D::ensureVoicePack("af_none", repository(), KokoroAneVariant::french); }),
                "KokoroAne voice 'af_none' is not available for the french variant. Available: ff_siwis");
    // A file left behind by a failed call would be taken for a cached voice by the next one.
    EXPECT_FALSE(fs::exists(repository() / "af_none.bin"));
}

TEST_F(KokoroAneResourceDownloaderTest, AnUnreachableLexiconGivesNoFolderAndOneWarning) {
    // With the file gone the hub answers 404. The lexicon is optional, so the call gives nullopt
    // and a log line where the other downloads throw.
    fs::remove(served(Repo::kokoro, "us_lexicon_cache.json"));
    EXPECT_EQ(D::ensureEnglishLexicon(models()), std::nullopt);
    EXPECT_THAT(log.messages("KokoroAneResourceDownloader"),
                Contains("English lexicon cache unavailable (Unexpected response (status 404) while downloading "
                         "us_lexicon_cache.json) — falling back to BART G2P only"));
    // Puts the served files back. The same call then succeeds, so the earlier failure is not
    // remembered.
    mlbundle::writeKokoroRepository(served(Repo::kokoro));
    EXPECT_EQ(D::ensureEnglishLexicon(models()), models() / "kokoro");
    EXPECT_TRUE(fs::exists(models() / "kokoro" / "us_lexicon_cache.json"));
}

TEST_F(KokoroAneResourceDownloaderTest, MultilingualG2PBundlesArriveDecoderFirstAndOnlyWhileIncomplete) {
    const fs::path kokoro = models() / "kokoro";
    D::ensureMultilingualG2P(models());
    const auto lines = log.messages("KokoroAneResourceDownloader");
    // Both searches run over one snapshot of the log, so comparing the iterators compares the
    // order in which the lines were written.
    const auto decoderLine = std::find(lines.begin(), lines.end(), "Downloading MultilingualG2PDecoder.mlmodelc from HuggingFace...");
    const auto encoderLine = std::find(lines.begin(), lines.end(), "Downloading MultilingualG2PEncoder.mlmodelc from HuggingFace...");
    ASSERT_NE(decoderLine, lines.end());
    EXPECT_LT(decoderLine, encoderLine);
    EXPECT_FALSE(fs::exists(kokoro / "endless"));  // only the two bundles
    // Goes beyond file presence: the fetched bundles must load and turn a word into phonemes.
    MultilingualG2PModel model([&] { return kokoro; });
    EXPECT_EQ(model.phonemize("été", MultilingualG2PLanguage::french), (std::vector<std::string>{"é", "t", "é"}));

    // Counts taken after the first download, so the checks below measure only what the later calls
    // add.
    const auto before = hub.requests().size();
    const auto decoderRequests = requestsFor("MultilingualG2PDecoder");
    // Narrowed to resolve paths to count file downloads alone, not other requests that name the
    // bundle. The decoder's pattern is broad because no further request at all may name it.
    const auto encoderFiles = requestsFor("resolve/main/MultilingualG2PEncoder");
    D::ensureMultilingualG2P(models());
    EXPECT_EQ(hub.requests().size(), before);  // complete: no request

    // An encoder without its analytics record is fetched again, the decoder left alone.
    fs::remove(kokoro / "MultilingualG2PEncoder.mlmodelc/analytics/coremldata.bin");
    D::ensureMultilingualG2P(models());
    EXPECT_TRUE(fs::exists(kokoro / "MultilingualG2PEncoder.mlmodelc/analytics/coremldata.bin"));
    EXPECT_EQ(requestsFor("MultilingualG2PDecoder"), decoderRequests);
    EXPECT_EQ(requestsFor("resolve/main/MultilingualG2PEncoder"), encoderFiles + 1);  // that one file
}

TEST_F(KokoroAneResourceDownloaderTest, AFailedMultilingualBundleEndsTheCallAndKeepsTheOneBefore) {
    // Scripts a single 404 for the weight file of one bundle, which makes the download fail inside
    // that bundle.
    const auto refuse = [&](const std::string& bundle) {
        hub.script("/Tessolin/kokoro-82m-coreml/resolve/main/" + bundle + "/weights/weight.bin",
                   {testhub::Fault::withStatus(404)});
    };
    refuse("MultilingualG2PDecoder.mlmodelc");
    EXPECT_THROW(D::ensureMultilingualG2P(models()), DownloadError);
    // The decoder comes first, so its failure must end the call before the encoder is asked for.
    EXPECT_EQ(requestsFor("MultilingualG2PEncoder"), 0u);
    EXPECT_FALSE(fs::exists(models() / "kokoro" / "MultilingualG2PDecoder.mlmodelc" / "weights" / "weight.bin"));

    // The decoder's one scripted fault is used up by now, so this second call gets its weights and
    // fails at the encoder instead.
    refuse("MultilingualG2PEncoder.mlmodelc");
    EXPECT_THROW(D::ensureMultilingualG2P(models()), DownloadError);
    // The bundle finished before the failure stays in the cache; only the failing one lacks its
    // weights.
    EXPECT_TRUE(fs::exists(models() / "kokoro" / "MultilingualG2PDecoder.mlmodelc" / "weights" / "weight.bin"));
    EXPECT_FALSE(fs::exists(models() / "kokoro" / "MultilingualG2PEncoder.mlmodelc" / "weights" / "weight.bin"));
}

}  // namespace
}  // namespace velomir
