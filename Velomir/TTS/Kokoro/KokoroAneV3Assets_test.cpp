// The ANE-v3 manifest rules on manifests written as the repository publishes them: the pinned
// digest, the checkpoint, the schema, the safe-path rule, the kept files and the digests' text.
#include "Velomir/TTS/Kokoro/KokoroAneV3Assets.hpp"

#include "Velomir/ModelHub/ContentIdentity.hpp"
#include "Velomir/TTS/Kokoro/testdata/KokoroAneTestSet.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace velomir::v3assetstest {
namespace {

namespace Assets = KokoroAneV3Assets;
using testhub::errorOf;

// These tests build a manifest in memory, pin the digest of its exact bytes and pass it through
// acceptManifest and requiredFiles, comparing the kept paths or the error text. The digest is
// checked first, so an edited manifest has to be pinned again before a later rule can be reached.
// The pins are shared state, set through the fixture and cleared after each of its tests. The last
// three tests call the path, digest, file-matching and pin-reading functions directly, without a
// manifest run.
std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// The position of each entry matters, because later tests edit files by index: 0 to 4 are the
// package manifests, 5 is the native source, 6 is vocab.json. Insert new entries at the end or
// adjust those tests.
nlohmann::ordered_json manifestJSON() {
    nlohmann::ordered_json files = nlohmann::ordered_json::array();
    for (const std::string prefix : {"fast/KokoroAlbert_32", "fast/KokoroAlbert_64", "fast/KokoroSourceGenerator",
                                     "decoder/KokoroDecoderPre_120", "decoder/KokoroDecoderPre_200"})
        files.push_back({{"path", prefix + ".mlpackage/Manifest.json"}, {"bytes", 10}, {"sha256", std::string(64, 'a')}});
    // Entries 5 to 11. The first four are kept by requiredFiles; the compiled Albert file, the
    // voices/ file and the README are dropped. The extra "note" member shows that unknown members
    // do not make an entry fail.
    for (const char* path : {"fast/native-source.json", "vocab.json", "af_heart.bin",
                             "decoder/KokoroDecoderPre_120.mlpackage/Data/com.apple.CoreML/weights/weight.bin",
                             "fast/KokoroAlbert_32.mlmodelc/model.mil", "voices/af_bella.bin", "README.md"})
        files.push_back({{"path", path}, {"bytes", 3}, {"sha256", std::string(64, 'b')}, {"note", "kept or not"}});
    // KokoroAlbert is listed twice and the manifest is still accepted, so a repeated model name
    // does no harm. KokoroTail, at index 0, occurs once, so erasing it really leaves a model out.
    return {{"schema_version", 1},
            {"language", "en"},
            {"base",
             {{"repo_id", "Tessolin/kokoro-82m-coreml"},
              {"revision", std::string(Assets::baseRevision)},
              {"directory", "ANE"},
              {"models", {"KokoroTail", "KokoroAlbert", "KokoroPostAlbert", "KokoroAlignment", "KokoroProsody",
                          "KokoroNoise_v2", "KokoroVocoder", "KokoroAlbert"}}}},
            {"files", files}};
}

class KokoroAneV3ManifestTest : public ::testing::Test {
protected:
    // Pins outlive a single test, so they are emptied here; otherwise the next test could pass on
    // a digest it never set.
    void TearDown() override { Assets::setPinnedValues({}); }
    // The manifest's bytes, pinned for `variant`.
    std::vector<std::uint8_t> pinned(const nlohmann::ordered_json& manifest,
                                     KokoroAneVariant variant = KokoroAneVariant::english) {
        // The digest covers the text and not the JSON value, so the bytes that were hashed are the
        // ones returned. Dumping again with another indent would give a different digest.
        const auto bytes = bytesOf(manifest.dump(1));
        // Starts from empty pins, so each call replaces the previous ones and leaves a digest for
        // this variant alone.
        Assets::PinnedValues values;
        values.manifestDigests[variant] = Assets::sha256Hex(bytes);
        Assets::setPinnedValues(values);
        return bytes;
    }
};

TEST_F(KokoroAneV3ManifestTest, APinnedManifestIsAcceptedAndKeepsOnlyTheFilesTheSetNeeds) {
    // pinned() is an argument here, so the digest is in place before acceptManifest runs.
    const auto manifest = Assets::acceptManifest(pinned(manifestJSON()), KokoroAneVariant::english);
    std::vector<std::string> kept;
    for (const auto& file : Assets::requiredFiles(manifest)) kept.push_back(file.path);
    // Nine of the twelve entries remain, in the order of the manifest; ensureAssets fetches them
    // in this same order.
    EXPECT_EQ(kept, (std::vector<std::string>{
                        "fast/KokoroAlbert_32.mlpackage/Manifest.json", "fast/KokoroAlbert_64.mlpackage/Manifest.json",
                        "fast/KokoroSourceGenerator.mlpackage/Manifest.json",
                        "decoder/KokoroDecoderPre_120.mlpackage/Manifest.json",
                        "decoder/KokoroDecoderPre_200.mlpackage/Manifest.json", "fast/native-source.json", "vocab.json",
                        "af_heart.bin", "decoder/KokoroDecoderPre_120.mlpackage/Data/com.apple.CoreML/weights/weight.bin"}));

    // One byte more (the same JSON, another layout) is no longer the pinned manifest; nothing
    // pinned at all trusts no manifest.
    auto reformatted = pinned(manifestJSON());
    // Added after pinned() has hashed the text, so the pin still belongs to the shorter bytes.
    reformatted.push_back('\n');
    EXPECT_EQ(errorOf([&] { Assets::acceptManifest(reformatted, KokoroAneVariant::english); }),
              "KokoroAne download failed: Invalid pinned v3 manifest checksum");
    // A variant without a pin gives the same error as a wrong digest, so there is no way to run
    // unpinned.
    Assets::setPinnedValues({});
    EXPECT_EQ(errorOf([&] { Assets::acceptManifest(bytesOf(manifestJSON().dump(1)), KokoroAneVariant::english); }),
              "KokoroAne download failed: Invalid pinned v3 manifest checksum");
}

TEST_F(KokoroAneV3ManifestTest, AnotherCheckpointIsRefused) {
    // Every edit works on a fresh manifest, so the cases do not build on each other.
    const auto edited = [](auto change) {
        auto manifest = manifestJSON();
        change(manifest);
        return manifest;
    };
    struct Case {
        nlohmann::ordered_json manifest;
        KokoroAneVariant variant;
    };
    // Each manifest is pinned under the variant it is tried with. The digest therefore matches,
    // and the refusal comes from comparing models, revision, repository, language and directory.
    // The fifth case shows that Japanese does not go with the ANE-zh directory, the last that an
    // English manifest does not serve another language.
    const std::vector<Case> cases{
        {edited([](auto& m) { m["base"]["models"].push_back("KokoroProsody_v2"); }), KokoroAneVariant::english},
        {edited([](auto& m) { m["base"]["models"].erase(0); }), KokoroAneVariant::english},
        {edited([](auto& m) { m["base"]["revision"] = std::string(Assets::manifestRevision); }), KokoroAneVariant::english},
        {edited([](auto& m) { m["base"]["repo_id"] = "Tessolin/kokoro-82m"; }), KokoroAneVariant::english},
        {edited([](auto& m) { m["language"] = "ja", m["base"]["directory"] = "ANE-zh"; }), KokoroAneVariant::japanese},
        {edited([](auto& m) { m["language"] = "zh"; }), KokoroAneVariant::mandarin},
        {manifestJSON(), KokoroAneVariant::japanese},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf([&] { Assets::acceptManifest(pinned(c.manifest, c.variant), c.variant); }),
                  "KokoroAne download failed: Unexpected v3 checkpoint dependencies")
            << c.manifest.dump();

    // nlohmann's plain conversion to an integer would cut 10.5 down to 10, so the type has to be
    // checked for this to throw. The library's own exception comes through instead of a KokoroAne
    // error.
    auto fraction = manifestJSON();
    fraction["files"][0]["bytes"] = 10.5;
    EXPECT_THROW(Assets::acceptManifest(pinned(fraction), KokoroAneVariant::english), nlohmann::json::type_error);
    // An absent member also surfaces as the library's exception and is not replaced by a default.
    auto missing = manifestJSON();
    missing["base"].erase("directory");
    EXPECT_THROW(Assets::acceptManifest(pinned(missing), KokoroAneVariant::english), nlohmann::json::out_of_range);
    EXPECT_EQ(errorOf([] { Assets::validateVariant(KokoroAneVariant::spanish); }),
              "KokoroAne input processing failed: ANE-v3 currently supports English, Japanese and Mandarin");
}

TEST_F(KokoroAneV3ManifestTest, SchemaPathsAndCompletenessAreCheckedOverEveryEntry) {
    // Runs both steps, since some rules belong to accepting the manifest and others to choosing
    // its files; the error of whichever step fails first is returned.
    const auto requiredOf = [&](auto change) {
        auto json = manifestJSON();
        change(json);
        return errorOf([&] { Assets::requiredFiles(Assets::acceptManifest(pinned(json), KokoroAneVariant::english)); });
    };
    // The schema before any path: an unsafe path does not speak first.
    EXPECT_EQ(requiredOf([](auto& m) {
                  m["schema_version"] = 2;
                  m["files"][0]["path"] = "../x";
              }),
              "KokoroAne download failed: Unsupported v3 manifest");
    // Unsafe in an entry that would be dropped still fails.
    for (const std::string path : {"", "/fast/a", "a//b", "a/", "./a", "a/../b", "..", "a\\b", "a?b", "a#b", "a%2Fb"})
        EXPECT_EQ(requiredOf([&](auto& m) { m["files"].push_back({{"path", path}, {"bytes", 1}, {"sha256", "x"}}); }),
                  "KokoroAne download failed: Unsafe asset path: " + path);
    // One message covers a duplicate path, a missing required file and an empty list. Each edit
    // starts from a fresh manifest, so the indices below are those of manifestJSON().
    const auto incomplete = "KokoroAne download failed: Incomplete v3 manifest";
    EXPECT_EQ(requiredOf([](auto& m) { m["files"].push_back(m["files"][6]); }), incomplete);  // vocab.json twice
    EXPECT_EQ(requiredOf([](auto& m) { m["files"].erase(4); }), incomplete);  // no DecoderPre_200 Manifest.json
    EXPECT_EQ(requiredOf([](auto& m) { m["files"].erase(5); }), incomplete);  // no native source
    EXPECT_EQ(requiredOf([](auto& m) { m["files"] = nlohmann::ordered_json::array(); }), incomplete);
}

TEST(KokoroAneV3BasePackagesTest, EachBaseModelHasItsPackageFolder) {
    // Only the directory is filled in, because the prefix depends on nothing but the model name
    // and that directory.
    Assets::Manifest manifest;
    manifest.base.directory = "ANE";
    EXPECT_EQ(Assets::basePackagePrefix("KokoroAlbert", manifest), "ANE/KokoroAlbert.mlpackage/");
    // Prosody and Tail gain "_v2" and are compiled folders. Noise already carries the suffix in
    // its model name and must not get it twice.
    EXPECT_EQ(Assets::basePackagePrefix("KokoroProsody", manifest), "ANE/KokoroProsody_v2.mlmodelc/");
    EXPECT_EQ(Assets::basePackagePrefix("KokoroTail", manifest), "ANE/KokoroTail_v2.mlmodelc/");
    EXPECT_EQ(Assets::basePackagePrefix("KokoroNoise_v2", manifest), "ANE/KokoroNoise_v2.mlpackage/");
    manifest.base.directory = "ANE-zh";
    // The one model whose form depends on the directory: compiled under ANE-zh, a package under
    // ANE.
    EXPECT_EQ(Assets::basePackagePrefix("KokoroNoise_v2", manifest), "ANE-zh/KokoroNoise_v2.mlmodelc/");
    EXPECT_EQ(Assets::basePackagePrefix("KokoroVocoder", manifest), "ANE-zh/KokoroVocoder.mlpackage/");
    EXPECT_EQ(Assets::remoteFolder(KokoroAneVariant::mandarin), "ANE-v3/zh");
    // The revision is part of the path, so assets of another pinned revision land in a separate
    // folder.
    EXPECT_EQ(Assets::assetDirectory(KokoroAneVariant::mandarin, std::filesystem::path("/m")),
              "/m/kokoro-82m-coreml/ANE-v3/6c0750dd02ef9d981fb82f147d784a3f171755ee/zh");
}

TEST(KokoroAneV3AssetTextTest, DigestsAndNamesAreWrittenAndCheckedByteByByte) {
    // 0x00 and 0x0f need their leading zero; without padding, 0x0f would be written as "f" and
    // digests would lose characters.
    const std::vector<std::uint8_t> digest{0x00, 0x0f, 0xa0};
    EXPECT_EQ(Assets::hexPairs(digest), (std::vector<std::string>{"00", "0f", "a0"}));
    // Git hashes the header "blob 3" and a zero byte before the content, so this is not the plain
    // SHA-1 of "abc".
    EXPECT_EQ(gitBlobSHA1OfBytes(bytesOf("abc")), "f2ba8f84ab5c1bce84a7b441cb1959cfc7093b7f");
    EXPECT_EQ(Assets::sha256Hex(bytesOf("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // The empty name passes, since this check looks at characters only and says nothing about
    // length.
    for (const char* allowed : {"af_heart", "jf_alpha2", ""}) EXPECT_FALSE(Assets::hasDisallowedNameCharacter(allowed));
    for (const char* refused : {"Af_heart", "af-heart", "af.heart", "../x", "af_h\xc3\xa9"})
        EXPECT_TRUE(Assets::hasDisallowedNameCharacter(refused)) << refused;

    // Without LFS data the size and the git blob id decide; "abd" has the right size and fails on
    // the id alone.
    Assets::TreeFile entry{"file", "ANE/x", 3, "f2ba8f84ab5c1bce84a7b441cb1959cfc7093b7f", std::nullopt};
    EXPECT_TRUE(Assets::matches(entry, bytesOf("abc")));
    EXPECT_FALSE(Assets::matches(entry, bytesOf("abd")));
    // Once LFS data is present its SHA-256 decides, and the oid, made useless on the next line, is
    // no longer compared.
    entry.lfs = Assets::TreeFile::LFS{Assets::sha256Hex(bytesOf("abc"))};
    entry.oid = "0";
    EXPECT_TRUE(Assets::matches(entry, bytesOf("abc")));
    // An entry without a size never matches here, even though its digest is right.
    entry.size.reset();
    EXPECT_FALSE(Assets::matches(entry, bytesOf("abc")));
}

TEST(KokoroAneV3AssetTextTest, PinsAreReadStrictly) {
    const std::string digest(64, 'c');
    const auto pins = Assets::pinnedValuesFromJSON(R"({"manifests": {"en": ")" + digest +
                                                   R"("}, "english_vocab": {"bytes": 12, "sha256": ")" + digest + "\"}}");
    EXPECT_EQ(pins.manifestDigests.at(KokoroAneVariant::english), digest);
    // A language absent from the JSON has no entry at all, which acceptManifest then refuses.
    EXPECT_FALSE(pins.manifestDigests.contains(KokoroAneVariant::japanese));
    EXPECT_EQ(pins.englishVocabBytes, 12);
    // An array in place of the object, a digest that is not 64 lowercase hex digits, a negative
    // size and cut-off JSON. Only the start of the message is compared, because the rest varies
    // with the cause.
    for (const char* bad : {"[]", R"({"manifests": {"en": "ABC"}})", R"({"english_vocab": {"bytes": -1}})", "{"})
        EXPECT_EQ(errorOf([&] { Assets::pinnedValuesFromJSON(bad); }).rfind("KokoroAne input processing failed: "
                                                                                  "Invalid v3 pins: ",
                                                                                  0),
                  0u)
            << bad;
}

}  // namespace
}  // namespace velomir::v3assetstest
