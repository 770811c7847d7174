// The Mandarin front end's data downloads: a required pinyin file's failure reaches the caller,
// the optional jieba tables and g2pW texts end in one line and no folder, and a cached g2pW set
// without its bundle asks nothing of the hub.
#include "Velomir/TTS/Kokoro/KokoroAneFrontEndAssets.hpp"

#include "Velomir/TTS/Kokoro/testdata/KokoroAneTestSet.hpp"

#include <gmock/gmock.h>

namespace velomir {
namespace {

namespace fs = std::filesystem;
namespace D = KokoroAneResourceDownloader;
using ::testing::Contains;
using testhub::errorOf;

// Fixture that aims the calls at the Mandarin folder inside the test set's models folder and reads
// back what the downloader's logger wrote.
class KokoroAneFrontEndAssetsTest : public testing::KokoroAneSetTest {
protected:
    fs::path zh() const { return models() / "kokoro-82m-coreml" / "ANE-zh"; }
    std::vector<std::string> lines() const { return log.messages("KokoroAneResourceDownloader"); }
};

// Serving just the phrases file lets the loop finish its first round and meet a 404 in the second,
// which shows that the error escapes and that the finished file is left in place.
TEST_F(KokoroAneFrontEndAssetsTest, AMissingPinyinFileFailsTheCallAndTheOneFetchedBeforeStays) {
    serve(Repo::kokoro, "ANE-zh/assets/pinyin_phrases.bin", "phrases");
    EXPECT_EQ(errorOf([&] { D::ensureMandarinPinyin(zh()); }),
              "Unexpected response (status 404) while downloading Mandarin G2P asset pinyin_single.bin");
    EXPECT_THAT(lines(), Contains("Downloading Mandarin G2P asset 'pinyin_single.bin' from "
                                  "Tessolin/kokoro-82m-coreml/ANE-zh/assets/..."));
    EXPECT_TRUE(fs::exists(zh() / "g2p" / "pinyin_phrases.bin"));
    EXPECT_FALSE(fs::exists(zh() / "g2p" / "pinyin_single.bin"));

    // With the second file now served, the repeated call completes. The request count for the
    // first file stays at 1 across both calls.
    serve(Repo::kokoro, "ANE-zh/assets/pinyin_single.bin", "singles");
    EXPECT_EQ(D::ensureMandarinPinyin(zh()), zh() / "g2p");
    EXPECT_EQ(requestsFor("pinyin_phrases.bin"), 1u);  // present: not fetched again
}

TEST_F(KokoroAneFrontEndAssetsTest, UnavailableJiebaTablesGiveNoFolderAndTheNextCallTriesAgain) {
    EXPECT_EQ(D::ensureJiebaHmm(zh()), std::nullopt);
    EXPECT_THAT(lines(), Contains("Jieba HMM asset 'jieba_hmm_start.bin' unavailable (Unexpected response (status 404) "
                                  "while downloading jieba HMM asset jieba_hmm_start.bin); HMM segmentation disabled."));
    EXPECT_EQ(requestsFor("jieba_hmm_trans.bin"), 0u);  // the first failure ends the call
    // Each file's body is its own name, so jieba_hmm_emit.bin holds 18 bytes and is logged as 0
    // KB.
    for (const char* name : {"jieba_hmm_start.bin", "jieba_hmm_trans.bin", "jieba_hmm_emit.bin"})
        serve(Repo::kokoro, std::string("ANE-zh/assets/") + name, name);
    EXPECT_EQ(D::ensureJiebaHmm(zh()), zh() / "g2p");
    // One request met the 404 and one succeeded.
    EXPECT_EQ(requestsFor("jieba_hmm_start.bin"), 2u);
    EXPECT_THAT(lines(), Contains("Cached jieba_hmm_emit.bin (0 KB)"));
}

TEST_F(KokoroAneFrontEndAssetsTest, TheG2pwTextsWithoutTheirBundleGiveNoFolderAndNoRequest) {
    // 3000 bytes divided by 1024 rounds down to the 2 KB expected below.
    for (const char* name : {"vocab.txt", "POLYPHONIC_CHARS.txt"})
        serve(Repo::kokoro, std::string("ANE-zh/g2pw/") + name, std::string(3000, 'x'));
    EXPECT_EQ(D::ensureG2pw(zh()), std::nullopt);
    EXPECT_THAT(lines(), Contains("Cached vocab.txt (2 KB)"));
    // Both counts are taken after the call that cached the texts, so the comparisons below measure
    // the second call alone.
    const auto fetched = hub.requests().size();
    const auto logged = lines().size();
    EXPECT_EQ(D::ensureG2pw(zh()), std::nullopt);
    EXPECT_EQ(hub.requests().size(), fetched);
    const fs::path bundle = zh() / "g2pw" / "g2pw.mlmodelc";
    // An assertion rather than an expectation, so back() is read only if exactly one line was
    // added.
    ASSERT_EQ(lines().size(), logged + 1);
    EXPECT_EQ(lines().back(), "g2pW CoreML bundle missing at " + bundle.string() + " — Mandarin G2P will run dict-only");
    // An empty directory is enough, since ensureG2pw checks that the bundle exists and does not
    // open it.
    fs::create_directories(bundle);
    EXPECT_EQ(D::ensureG2pw(zh()), zh() / "g2pw");

    // Clearing the folder drops the cached texts along with the bundle, so both are requested
    // again. vocab.txt is still served, which moves the failure to the second text.
    fs::remove_all(zh() / "g2pw");
    fs::remove(served(Repo::kokoro, "ANE-zh/g2pw/POLYPHONIC_CHARS.txt"));
    EXPECT_EQ(D::ensureG2pw(zh()), std::nullopt);
    EXPECT_THAT(lines(), Contains("g2pW asset 'POLYPHONIC_CHARS.txt' unavailable (Unexpected response (status 404) "
                                  "while downloading Mandarin g2pW asset POLYPHONIC_CHARS.txt) — Mandarin G2P will "
                                  "run dict-only"));
}

}  // namespace
}  // namespace velomir
