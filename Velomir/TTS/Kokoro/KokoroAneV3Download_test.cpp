// The ANE-v3 assets made complete against the generated set on a test hub: the order of the
// requests, a complete folder that asks for nothing, what a bad manifest, file, listing or voice
// ends with and what it leaves on disk.
#include "Velomir/TTS/Kokoro/KokoroAneV3Assets.hpp"

#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneV3Json.hpp"
#include "Velomir/TTS/Kokoro/testdata/KokoroAneTestSet.hpp"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

namespace velomir::v3downloadtest {
namespace {

namespace fs = std::filesystem;
namespace Assets = KokoroAneV3Assets;
using ::testing::Contains;
using ::testing::HasSubstr;
using testhub::errorOf;

// These tests run ensureAssets against a local test hub, then compare the recorded requests and
// the files left on disk. The address constants separate the two pinned revisions, which shows for
// each request where a file was expected to come from. Most tests change one thing on the hub, in
// the pins or on disk and call ensure(), which gives the error text, or "no error" on success. The
// last two exercise voices directly, through ensureVoice, validateVoiceName and englishVoiceData.
const std::string kRepo = "/Tessolin/kokoro-82m-coreml";
// Built from kRepo, which must stay defined above it: constants of one file are initialised in the
// order they are written.
const std::string kManifestAt = kRepo + "/resolve/" + std::string(Assets::manifestRevision) + "/";
const std::string kBaseAt = kRepo + "/resolve/" + std::string(Assets::baseRevision) + "/";
// Holds no query, as recorded request paths are compared without "?recursive=true&limit=1000".
const std::string kListing = "/api/models" + kRepo + "/tree/" + std::string(Assets::baseRevision) + "/ANE";


class KokoroAneV3DownloadTest : public testing::KokoroAneV3SetTest {
protected:
    std::string ensure(KokoroAneVariant variant = KokoroAneVariant::english) {
        return errorOf([&] { Assets::ensureAssets(variant, models()); });
    }
    // Parsed as ordered JSON, so an edited manifest keeps its members in the order in which they
    // were served.
    nlohmann::ordered_json servedManifest() const {
        return nlohmann::ordered_json::parse(foundation::readFileText(served(Repo::kokoro, "ANE-v3/manifest.json")));
    }
};

TEST_F(KokoroAneV3DownloadTest, AFirstRunFetchesEverythingInOrderAndASecondNothing) {
    EXPECT_EQ(Assets::ensureAssets(KokoroAneVariant::english, models()), assets());
    const auto manifestBytes = foundation::readFileBytes(served(Repo::kokoro, "ANE-v3/manifest.json"));
    // The expected list follows ensureAssets step by step: manifest, its kept files, listing, base
    // files, English vocabulary, default voice. Changing the order of work there breaks this
    // comparison.
    std::vector<std::string> expected{kManifestAt + "ANE-v3/manifest.json"};
    for (const auto& file : Assets::requiredFiles(Assets::acceptManifest(manifestBytes, KokoroAneVariant::english)))
        expected.push_back(kManifestAt + "ANE-v3/" + file.path);
    expected.push_back(kListing);
    // The index written by the run itself gives the base files, in the order in which they were
    // listed and fetched.
    const auto index = Assets::v3json::decodeTreeFiles(foundation::readFileBytes(assets() / "base-index-v3.json"));
    for (const auto& entry : index) expected.push_back(kBaseAt + entry.path);
    expected.push_back(kBaseAt + "ANE/vocab.json");
    expected.push_back(kBaseAt + "ANE/af_heart.bin");
    EXPECT_EQ(requestedPaths(), expected);
    EXPECT_EQ(foundation::readFileBytes(assets() / "manifest.json"), manifestBytes);
    EXPECT_TRUE(fs::exists(assets() / "base/KokoroTail_v2.mlmodelc/model.mil"));
    EXPECT_TRUE(fs::exists(assets() / "base/KokoroAlbert.mlpackage/Data/com.apple.CoreML/weights/weight.bin"));
    // 510 rows of 256 four-byte floats: 510 x 256 x 4 = 522240.
    EXPECT_EQ(fs::file_size(assets() / "voices/af_heart.bin"), 522240u);
    EXPECT_FALSE(fs::exists(assets() / "README.md"));

    // Complete: only read and hashed. The kept index makes even the hub unnecessary.
    ModelHub::setOfflineMode(true);
    EXPECT_EQ(ensure(), "no error");
    // The count includes the first run, so an equal number means the second run sent nothing.
    EXPECT_EQ(requestedPaths().size(), expected.size());
    ModelHub::setOfflineMode(false);

    // A local file one byte short is fetched again; a flipped byte of the same size too.
    const auto source = assets() / "fast/native-source.json";
    const auto good = foundation::readFileText(source);
    foundation::writeFileAtomically(source, good.substr(1));
    auto vocab = foundation::readFileText(assets() / "vocab.json");
    // Flips one bit and keeps the length, so only the digest can reveal the change.
    vocab[2] ^= 1;
    foundation::writeFileAtomically(assets() / "vocab.json", vocab);
    // Forces a new listing; the base files themselves are intact and must not be fetched again.
    fs::remove(assets() / "base-index-v3.json");
    EXPECT_EQ(ensure(), "no error");
    EXPECT_EQ(foundation::readFileText(source), good);
    const auto requests = requestedPaths();
    // Skips the requests of the first run, leaving those caused by the three changes above.
    const std::vector<std::string> again(requests.begin() + std::ptrdiff_t(expected.size()), requests.end());
    EXPECT_EQ(again, (std::vector<std::string>{kManifestAt + "ANE-v3/fast/native-source.json", kListing,
                                               kBaseAt + "ANE/vocab.json"}));
}

TEST_F(KokoroAneV3DownloadTest, AFileThatDoesNotVerifyIsNeitherWrittenNorFollowedByTheManifest) {
    const auto source = assets() / "fast/native-source.json";
    foundation::writeFileAtomically(source, std::string("old"));
    // The local variable hides the fixture's served(), hence the explicit this-> here and further
    // down.
    auto served = foundation::readFileText(this->served(Repo::kokoro, "ANE-v3/fast/native-source.json"));
    // Picks a character that surely differs from the one present. The length stays the same, so
    // the checksum is what fails.
    served[5] = served[5] == '1' ? '2' : '1';
    serve(Repo::kokoro, "ANE-v3/fast/native-source.json", served);
    EXPECT_EQ(ensure(), "KokoroAne download failed: Checksum mismatch: fast/native-source.json");
    // The old content survives because the fetched bytes are compared before the write.
    EXPECT_EQ(foundation::readFileText(source), "old");
    EXPECT_FALSE(fs::exists(assets() / "manifest.json"));
    EXPECT_TRUE(fs::exists(assets() / "fast/KokoroAlbert_32.mlpackage/Manifest.json"));  // kept: it verified

    // A base file that does not verify names its full listing path.
    serve(Repo::kokoro, "ANE-v3/fast/native-source.json",
          foundation::readFileText(this->served(Repo::kokoro, "ANE-v3/ja/fast/native-source.json")));
    // The Japanese copy holds the bytes the English manifest lists, so serving it repairs the set
    // and the run completes, leaving an index to edit.
    EXPECT_EQ(ensure(), "no error");
    const std::string weights = "ANE/KokoroVocoder.mlpackage/Data/com.apple.CoreML/weights/weight.bin";
    auto listing = Assets::v3json::decodeTreeFiles(foundation::readFileBytes(assets() / "base-index-v3.json"));
    const auto broken = std::find_if(listing.begin(), listing.end(), [&](const auto& e) { return e.path == weights; });
    ASSERT_NE(broken, listing.end());
    // The next run takes its ids from this kept index and not from the hub, so an intact download
    // no longer matches.
    broken->oid = std::string(40, '0');
    foundation::writeFileAtomically(assets() / "base-index-v3.json", Assets::v3json::encodeTreeFiles(listing));
    fs::remove(assets() / "base/KokoroVocoder.mlpackage/Data/com.apple.CoreML/weights/weight.bin");
    EXPECT_EQ(ensure(), "KokoroAne download failed: Checksum mismatch: " + weights);
}

TEST_F(KokoroAneV3DownloadTest, AManifestOfAnotherCheckpointSchemaOrPathIsRefusedBeforeAnyFile) {
    const auto original = servedManifest();
    // Each change starts from the original manifest and is pinned again; otherwise all of them
    // would end at the checksum and never reach the rule under test.
    const auto withManifest = [&](auto change) {
        auto manifest = original;
        change(manifest);
        repin(manifest.dump(1));
        return ensure();
    };
    EXPECT_EQ(withManifest([](auto& m) { m["base"]["models"].push_back("KokoroProsody_v2"); }),
              "KokoroAne download failed: Unexpected v3 checkpoint dependencies");
    EXPECT_EQ(withManifest([](auto& m) { m["schema_version"] = 2; }), "KokoroAne download failed: Unsupported v3 manifest");
    for (const std::string path : {"", "a//b", "a/../b", "a?b", "a%2Fb"})
        EXPECT_EQ(withManifest([&](auto& m) { m["files"].push_back({{"path", path}, {"bytes", 1}, {"sha256", "0"}}); }),
                  "KokoroAne download failed: Unsafe asset path: " + path);
    // Every refusal came after fetching the manifest alone: no asset and no listing was requested.
    for (const auto& path : requestedPaths()) EXPECT_EQ(path, kManifestAt + "ANE-v3/manifest.json");

    // Even the manifest the hub serves is refused once no digest is pinned for the language.
    Assets::setPinnedValues({});
    EXPECT_EQ(ensure(), "KokoroAne download failed: Invalid pinned v3 manifest checksum");
    EXPECT_FALSE(fs::exists(assets() / "manifest.json"));
}

TEST_F(KokoroAneV3DownloadTest, TheBaseListingIsPagedSafelyAndMustHoldEveryEssentialFile) {
    // Must equal the address listBaseFolder builds, query included, as repeated pages are
    // recognised by comparing whole addresses.
    const std::string first = hub.baseURL() + kListing + "?recursive=true&limit=1000";
    struct Case {
        testhub::Fault fault;
        std::string failure;
    };
    // A page linking to itself, a link to another host, a link to another repository on the same
    // hub, and a failed listing. The third shows that the right host is not enough.
    const std::vector<Case> cases{
        {testhub::Fault::link("<" + first + ">; rel=\"next\""), "Repeated asset listing page"},
        {testhub::Fault::link("<http://127.0.0.2:9/api/models" + kRepo + "/tree/x>; rel=\"next\""), "Invalid pagination URL"},
        {testhub::Fault::link("<" + hub.baseURL() + "/api/models/Tessolin/other/tree/x>; rel=\"next\""),
         "Invalid pagination URL"},
        {testhub::Fault::withStatus(404), "Unable to list pinned base packages"},
    };
    for (const auto& c : cases) {
        hub.script(kListing, {c.fault});
        EXPECT_EQ(ensure(), "KokoroAne download failed: " + c.failure);
        // Also needed for the next round: with an index on disk the hub would not be asked, and
        // the scripted fault would go unseen.
        EXPECT_FALSE(fs::exists(assets() / "base-index-v3.json"));
    }
    // The link to the other repository was refused before it was requested, not after.
    for (const auto& request : hub.requests()) EXPECT_THAT(request.path, ::testing::Not(HasSubstr("/other/")));

    // One of the three files a compiled package must have. The listing itself succeeds, so only
    // the completeness check can notice the gap.
    fs::remove(served(Repo::kokoro, "ANE/KokoroTail_v2.mlmodelc/model.mil"));
    EXPECT_EQ(ensure(), "KokoroAne download failed: Pinned base packages are incomplete");
    EXPECT_FALSE(fs::exists(assets() / "base-index-v3.json"));
}

TEST_F(KokoroAneV3DownloadTest, ManyPagesAndLargeFileIdsVerifyAsWell) {
    // Small pages make the listing follow several links, which the default size may not do.
    hub.setPageSize(7);
    // Gives even the smallest files LFS data, so they are verified by SHA-256 and not by git blob
    // id.
    hub.setLfsThreshold(1);
    EXPECT_EQ(ensure(), "no error");
    EXPECT_GT(hub.requests(kListing).size(), 3u);
    const auto index = Assets::v3json::decodeTreeFiles(foundation::readFileBytes(assets() / "base-index-v3.json"));
    // The LFS data must survive being written to the index, since later runs verify from there.
    // Folder entries have been dropped.
    EXPECT_TRUE(std::all_of(index.begin(), index.end(), [](const auto& e) { return e.lfs && e.type == "file"; }));
    // Written as the hub lists them, the members in their order and no absent one.
    EXPECT_THAT(foundation::readFileText(assets() / "base-index-v3.json"),
                HasSubstr(R"({"type":"file","path":"ANE/KokoroAlbert.mlpackage/Data/com.apple.CoreML/model.mlmodel","size":)"));
}

TEST_F(KokoroAneV3DownloadTest, ACancelledCallKeepsTheFilesDoneAndWritesNoManifest) {
    // Cancelled while the first fast package comes: at the next file's check, or in that
    // transfer itself (the hub session honours the token too).
    foundation::CancellationToken token;
    // Cancels from within the reply to one chosen file, which fixes the point of cancellation
    // without any timing.
    hub.setReplyObserver([&](const testhub::ReplyRecord& reply) {
        if (reply.target.find("fast/KokoroAlbert_32.mlpackage/Manifest.json") != std::string::npos) token.cancel();
    });
    std::string failure;
    {
        // The token applies only inside this block, so the second ensure() below runs uncancelled.
        foundation::CancellationScope scope(token);
        failure = ensure();
    }
    // The observer refers to the local token and would cancel it again during the second run.
    hub.setReplyObserver({});
    // Two texts are possible, depending on whether the check between files or the running transfer
    // notices first.
    EXPECT_TRUE(failure == foundation::CancellationError().what() || failure == "cancelled") << failure;
    // Comes before the Albert package in the served manifest, so it is already verified and
    // written when the cancellation happens.
    const std::string decoderManifest = "decoder/KokoroDecoderPre_120.mlpackage/Manifest.json";
    EXPECT_TRUE(fs::exists(assets() / decoderManifest));
    EXPECT_FALSE(fs::exists(assets() / "fast/native-source.json"));
    EXPECT_FALSE(fs::exists(assets() / "manifest.json"));
    EXPECT_EQ(ensure(), "no error");
    // One request over both runs: the second found the file on disk, verified it and went on.
    EXPECT_EQ(hub.requests(kManifestAt + "ANE-v3/" + decoderManifest).size(), 1u);
}

TEST_F(KokoroAneV3DownloadTest, MandarinAndJapaneseSkipTheEnglishVocabularyAndFetchTheirOwnVoices) {
    struct Case {
        KokoroAneVariant variant;
        std::string baseFile, voice;
    };
    // Mandarin has its own base directory with a compiled Noise model, while Japanese shares ANE
    // with its package form. The voices of both come from a folder of their own language.
    for (const auto& c : {Case{KokoroAneVariant::mandarin, "ANE-zh/KokoroNoise_v2.mlmodelc/model.mil", "ANE-zh/voices/zf_001.bin"},
                          Case{KokoroAneVariant::japanese, "ANE/KokoroNoise_v2.mlpackage/Manifest.json",
                               "ANE-ja/voices/jf_alpha.bin"}}) {
        EXPECT_EQ(ensure(c.variant), "no error");
        EXPECT_EQ(hub.requests(kBaseAt + c.baseFile).size(), 1u) << c.baseFile;
        EXPECT_EQ(hub.requests(kBaseAt + c.voice).size(), 1u);
        // Cuts at the first slash, as ensureAssets does:
        // "ANE-zh/KokoroNoise_v2.mlmodelc/model.mil" is looked for as
        // "KokoroNoise_v2.mlmodelc/model.mil".
        const auto local = c.baseFile.substr(c.baseFile.find('/') + 1);
        EXPECT_TRUE(fs::exists(assets(c.variant) / "base" / local)) << local;
        // The file is there although the base vocabulary is never requested, so it came with the
        // manifest's own files.
        EXPECT_TRUE(fs::exists(assets(c.variant) / "vocab.json"));
    }
    EXPECT_EQ(hub.requests(kBaseAt + "ANE/vocab.json").size(), 0u);
}

TEST_F(KokoroAneV3DownloadTest, VoicesBelongToTheirLanguageAndAreWrittenOnlyWhenValid) {
    const auto folder = assets();
    fs::create_directories(folder);
    EXPECT_EQ(errorOf([&] { Assets::ensureVoice("zf_001", KokoroAneVariant::japanese, folder); }),
              "KokoroAne voice pack is invalid: Voice 'zf_001' does not belong to japanese");
    // The first four have a character that is not allowed; "ef_dora" is well formed but carries a
    // prefix that is not English. Both kinds share one message.
    for (const char* name : {"af_Heart", "af.heart", "af-heart", "af_h\xc3\xa9", "ef_dora"})
        EXPECT_EQ(errorOf([&] { Assets::validateVoiceName(name, KokoroAneVariant::english); }),
                  std::string("KokoroAne voice pack is invalid: Voice '") + name + "' does not belong to english");
    // Nothing is required after the prefix, so the bare "af_" passes the name check.
    EXPECT_NO_THROW(Assets::validateVoiceName("af_", KokoroAneVariant::english));
    // The language is judged before the name, so a Spanish-looking prefix does not help.
    EXPECT_EQ(errorOf([&] { Assets::validateVoiceName("ef_dora", KokoroAneVariant::spanish); }),
              "KokoroAne voice pack is invalid: Unsupported ANE-v3 language");
    // All the names above were refused without asking the hub.
    EXPECT_TRUE(hub.requests().empty());

    // A local file four bytes short or holding a NaN is passed over; the fetched JSON voice
    // is converted and written under voices/.
    foundation::writeFileAtomically(folder / "am_adam.bin", std::string(522236, '\0'));
    std::string notANumber(522240, '\0');
    // Bytes 4 to 7 become 00 00 c0 7f, which read as a little-endian float is 0x7fc00000, a NaN.
    // The size is right, so only looking at the values can reject the file.
    notANumber[6] = '\xc0', notANumber[7] = '\x7f';
    foundation::writeFileAtomically(folder / "voices/am_adam.bin", notANumber);
    EXPECT_EQ(Assets::ensureVoice("am_adam", KokoroAneVariant::english, folder), folder / "voices/am_adam.bin");
    EXPECT_EQ(hub.requests(kBaseAt + "voices/am_adam.json").size(), 1u);
    EXPECT_EQ(fs::file_size(folder / "voices/am_adam.bin"), 522240u);
    // The converted file now satisfies the local check, so the total below stays at one request.
    EXPECT_EQ(Assets::ensureVoice("am_adam", KokoroAneVariant::english, folder), folder / "voices/am_adam.bin");
    EXPECT_EQ(hub.requests().size(), 1u);

    // A valid top-level file wins; a served binary voice of the wrong size is refused.
    foundation::writeFileAtomically(folder / "jf_alpha.bin", std::string(522240, '\0'));
    // The returned path is the top-level one: that place is tried before voices/, and a file of
    // zeros counts as valid.
    EXPECT_EQ(Assets::ensureVoice("jf_alpha", KokoroAneVariant::japanese, folder), folder / "jf_alpha.bin");
    serve(Repo::kokoro, "ANE-ja/voices/jm_kumo.bin", std::string(522236, '\0'));
    EXPECT_EQ(errorOf([&] { Assets::ensureVoice("jm_kumo", KokoroAneVariant::japanese, folder); }),
              "KokoroAne voice pack is invalid: Invalid downloaded voice size");
    // The size is checked before the write, so the refused voice leaves nothing behind.
    EXPECT_FALSE(fs::exists(folder / "voices/jm_kumo.bin"));
}

TEST(KokoroAneV3VoiceDataTest, EveryRowOfAJsonVoiceMustHold256FiniteNumbers) {
    auto voice = nlohmann::json::parse(mlbundle::kokoroVoicePackJSON(1.0f));
    // Rows run from "1" to "510". This one has only two numbers and would fail if it were read.
    voice["511"] = nlohmann::json::array({1, 2});  // beyond the rows: ignored
    // The converted JSON must equal the binary pack byte for byte, so both forms of a voice are
    // interchangeable.
    EXPECT_EQ(Assets::englishVoiceData(voice.dump()), mlbundle::kokoroVoicePackBytes(1.0f));
    const auto failure = [&](auto change) {
        auto edited = voice;
        change(edited);
        return errorOf([&] { Assets::englishVoiceData(edited.dump()); });
    };
    // Leaves 255 numbers in the row; a short row is refused and not padded.
    EXPECT_EQ(failure([](auto& v) { v["17"].erase(0); }), "KokoroAne voice pack is invalid: Invalid English voice row 17");
    EXPECT_EQ(failure([](auto& v) { v.erase("510"); }), "KokoroAne voice pack is invalid: Invalid English voice row 510");
    // 1e39 is finite as a double but exceeds the largest float, about 3.4e38, so finiteness has to
    // hold after narrowing.
    EXPECT_EQ(failure([](auto& v) { v["3"][0] = 1e39; }), "KokoroAne voice pack is invalid: Invalid English voice row 3");
    // Rows are checked upwards from 1, so an empty object names the first row.
    EXPECT_EQ(failure([](auto& v) { v = nlohmann::json::object(); }),
              "KokoroAne voice pack is invalid: Invalid English voice row 1");
    // JSON of the wrong shape ends in the library's type_error, not in a voice pack error; callers
    // have to expect both.
    EXPECT_THROW(Assets::englishVoiceData("[1]"), nlohmann::json::type_error);
    EXPECT_THROW(Assets::englishVoiceData(R"({"1": "x"})"), nlohmann::json::type_error);
}

}  // namespace
}  // namespace velomir::v3downloadtest
