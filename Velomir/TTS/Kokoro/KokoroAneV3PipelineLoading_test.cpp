// Loading the ANE-v3 set as the repository ships it (packages, two compiled base models): the
// buckets found by name, packages compiled once and installed beside themselves, missing models,
// and a synthesis through the real bundles on both paths.
#include "Velomir/TTS/Kokoro/KokoroAneV3Pipeline.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneV3Error.hpp"
#include "tools/mlbundle/KokoroV3Bundles.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace velomir::v3pipelineloadingtest {
namespace {

namespace fs = std::filesystem;

// Writes a fresh model set into a temporary folder for each test and loads it through the folder
// constructor. TMPDIR points into the same tree, which lets the tests see whether the compiler's
// output is cleared away. One test loads twice and synthesizes from the installed bundles; the
// other disturbs the folders and checks which name a failed load reports.
class KokoroAneV3PipelineLoadingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder must exist before the first load, since TMPDIR names it and is_empty throws
        // for a path that is not there.
        fs::create_directories(temporary());
        environment.set("TMPDIR", temporary().string());
        mlbundle::writeKokoroV3LanguageFolder(folder.path() / "set");
        mlbundle::writeKokoroV3BaseModels(base());
    }
    fs::path temporary() const { return folder.path() / "tmp"; }
    fs::path base() const { return folder.path() / "set" / "base"; }
    fs::path fast() const { return folder.path() / "set" / "fast"; }
    fs::path decoder() const { return folder.path() / "set" / "decoder"; }
    std::unique_ptr<KokoroAneV3Pipeline> load() const {
        return std::make_unique<KokoroAneV3Pipeline>(base(), fast(), decoder());
    }
    // For a missing model the message is the bare name, which the tests compare. "loaded" stands
    // for a load that did not fail, so the comparison then reports it.
    std::string loadFailure() const {
        try {
            load();
        } catch (const KokoroAneV3Error& error) {
            EXPECT_EQ(error.errorCase(), KokoroAneV3Error::Case::missingModel);
            return error.what();
        }
        return "loaded";
    }
    // Every entry of a folder, recursively, that is neither a package nor inside one.
    static std::vector<std::string> leftovers(const fs::path& where) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(where)) {
            const auto extension = entry.path().extension();
            // A staging folder ends in its UUID and so has none of these three extensions; one
            // left behind would be listed.
            if (extension != ".mlpackage" && extension != ".mlmodelc" && extension != ".json")
                names.push_back(entry.path().filename().string());
        }
        return names;
    }

    // Members are destroyed in reverse order, so the environment goes before the folder that its
    // TMPDIR value points into.
    testhub::TemporaryFolder folder;
    testhub::ScopedEnvironment environment;
};

TEST_F(KokoroAneV3PipelineLoadingTest, PackagesAreCompiledOnceAndInstalledBesideThemselves) {
    // Shows that the bundle checks below see the work of this load and not files written by SetUp.
    EXPECT_FALSE(fs::exists(fast() / "KokoroAlbert_32.mlmodelc"));
    const auto pipeline = load();
    EXPECT_EQ(pipeline->albertBuckets(), (std::vector<int>{32, 64}));
    EXPECT_EQ(pipeline->decoderBuckets(), (std::vector<int>{120, 200}));
    // Looking for a file inside the bundle tells a complete copy from an empty folder.
    for (const auto& [folder, name] : std::vector<std::pair<fs::path, std::string>>{
             {base(), "KokoroAlbert"}, {base(), "KokoroVocoder"}, {fast(), "KokoroAlbert_64"},
             {fast(), "KokoroSourceGenerator"}, {decoder(), "KokoroDecoderPre_200"}})
        EXPECT_TRUE(fs::exists(folder / (name + ".mlmodelc/coremldata.bin"))) << name;
    for (const auto& where : {base(), fast(), decoder()}) EXPECT_TRUE(leftovers(where).empty()) << where;
    // The compiler's own output must be gone as well, not only the staging copies.
    EXPECT_TRUE(fs::is_empty(temporary()));
    EXPECT_EQ(KokoroAneV3Pipeline::scanBuckets(fast(), "KokoroAlbert_"), (std::vector<int>{32, 64}));  // both forms once

    // The installed bundles serve from now on: the packages are not read again.
    for (const auto& where : {base(), fast(), decoder()})
        for (const auto& entry : fs::directory_iterator(where))
            if (entry.path().extension() == ".mlpackage") fs::remove(entry.path() / "Manifest.json");
    // The package folders still exist but have lost their manifest, so this load can succeed only
    // through the bundles.
    const auto again = load();

    // Through the real bundles: (1 + id mod 3) frames a token. 0 5 7 0: 7 frames, bucket 32,
    // decoder 120; 100 ids of 2: the flexible encoder and, at 300 frames, the fallback.
    const std::vector<float> style(256, 0.1f);
    const auto fastResult = again->synthesize(std::vector<std::int32_t>{0, 5, 7, 0}, style, 1.0f);
    // By token: 0 gives 1 + 0, 5 gives 1 + 2, 7 gives 1 + 1 and 0 gives 1 again, 7 frames in
    // total.
    EXPECT_EQ(fastResult.predictedDurations, (std::vector<std::int32_t>{1, 3, 2, 1}));
    EXPECT_TRUE(fastResult.usedFastVocoder);
    EXPECT_EQ(fastResult.samples.size(), 600u * 7);
    EXPECT_TRUE(fastResult.timings.contains("Albert_32") && fastResult.timings.contains("Decoder_120") &&
                fastResult.timings.contains("NativeSource") && fastResult.timings.contains("SourceGenerator"));
    // 100 tokens are more than the largest encoder bucket, 64, and 100 × 3 = 300 frames more than
    // the largest decoder bucket, 200.
    const auto slow = again->synthesize(std::vector<std::int32_t>(100, 2), style, 1.0f);
    EXPECT_FALSE(slow.usedFastVocoder);
    EXPECT_EQ(slow.acousticFrames, 300);
    EXPECT_EQ(slow.samples.size(), 600u * 300);
    EXPECT_TRUE(slow.timings.contains("Albert") && slow.timings.contains("Tail"));
}

TEST_F(KokoroAneV3PipelineLoadingTest, BucketsAreFoundByNameAndAMissingModelIsNamed) {
    // Three names that must not count, each for its own reason: a foreign last extension, a letter
    // where the size belongs, and a text file with a valid size.
    fs::copy(fast() / "KokoroAlbert_32.mlpackage", fast() / "KokoroAlbert_32.mlmodelc.copy", fs::copy_options::recursive);
    fs::copy(fast() / "KokoroAlbert_64.mlpackage", fast() / "KokoroAlbert_x.mlpackage", fs::copy_options::recursive);
    foundation::writeFileAtomically(fast() / "KokoroAlbert_48.txt", std::string("not a model"));
    EXPECT_EQ(KokoroAneV3Pipeline::scanBuckets(fast(), "KokoroAlbert_"), (std::vector<int>{32, 64}));
    // A folder that cannot be listed throws; an empty list would look like a folder without
    // buckets.
    EXPECT_THROW(KokoroAneV3Pipeline::scanBuckets(folder.path() / "none", "KokoroAlbert_"), fs::filesystem_error);

    // This model has no compiled bundle yet, so without its package neither form is left.
    fs::remove_all(base() / "KokoroVocoder.mlpackage");
    EXPECT_EQ(loadFailure(), "KokoroVocoder");
    for (const auto& entry : fs::directory_iterator(decoder())) fs::remove_all(entry.path());
    // The vocoder is still missing too, but the buckets are checked before any model is loaded, so
    // this message comes first.
    EXPECT_EQ(loadFailure(), "Static buckets");
    // Failed loads must also leave nothing behind, including the one that stopped after compiling
    // some base models.
    EXPECT_TRUE(fs::is_empty(temporary()));
}

}  // namespace
}  // namespace velomir::v3pipelineloadingtest
