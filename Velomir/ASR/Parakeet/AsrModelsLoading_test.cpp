// Loading and downloading model sets through the local test hub.
#include "Velomir/ASR/Parakeet/AsrModels.hpp"
#include "Velomir/ASR/AsrModelsError.hpp"

#include "Velomir/ASR/Parakeet/testdata/ScriptedRecognizerSet.hpp"
#include "Velomir/ASR/ParakeetImport/testdata/TinyParakeetCheckpoint.hpp"
#include "Velomir/ModelHub/DamagedModel.hpp"
#include "Velomir/ModelHub/ErrorChain.hpp"
#include "Velomir/ModelHub/ModelHubTestFixture.hpp"
#include "Velomir/ModelHub/ModelNames.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/Foundation/AsciiText.hpp"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;

// Runs downloading and loading against a local test hub and judges them by the loaded models, the
// log lines, the files left on disk and the requests the hub received. Comparing request counts
// before and after a call shows whether something was fetched or the cache was used. One group of
// tests covers fetched sets and their recovery, another replaces files by pipes and device links
// without a hub, and the last serves only a checkpoint from which the v3 set is made. This helper
// writes a JSON array of count distinct tokens, the position being the ID.
std::string vocabularyOf(int count) {
    nlohmann::json pieces = nlohmann::json::array();
    for (int id = 0; id < count; ++id) pieces.push_back("\u2581t" + std::to_string(id));
    return pieces.dump();
}

// Serves whole versions from the test hub. A test picks what is missing by what it does not serve.
class AsrModelsHubTest : public testing::ModelHubTest {
protected:
    // The vocabulary gets exactly blankId tokens, IDs 0 to 1023 for v2, which is the least that
    // the completeness check accepts. Without it, the bundles are all there and the vocabulary
    // request fails.
    void serveVersion(AsrModelVersion version, bool withVocabulary = true) {
        for (const auto& bundle : AsrModels::requiredModels(version)) serveBundle(repo(version), bundle);
        if (withVocabulary)
            serve(repo(version), AsrModels::fileNames(version).vocabulary, vocabularyOf(blankId(version)));
    }
    std::vector<std::string> lines() const { return log.messages("AsrModels"); }
};

TEST_F(AsrModelsHubTest, DownloadThenLoadTheWholeSet) {
    serveVersion(AsrModelVersion::v2);
    auto models = AsrModels::downloadAndLoad(std::nullopt, std::nullopt, AsrModelVersion::v2);
    EXPECT_TRUE(models.encoder && models.preprocessor && models.decoder && models.joint);
    // v2 has no CTC head, and its absence is no failure.
    EXPECT_EQ(models.ctcHead, nullptr);
    EXPECT_EQ(models.vocabulary.size(), 1024u);
    EXPECT_EQ(models.configuration, AsrModels::fallbackConfiguration());
    // The configuration asks for the neural engine, yet the split preprocessor must stay on the
    // CPU.
    EXPECT_EQ(models.preprocessor->configuration().computeUnits, coreml::MLComputeUnits::cpuOnly);
    const fs::path folder = AsrModels::defaultCacheDirectory(AsrModelVersion::v2);
    EXPECT_THAT(lines(), Contains("Downloading ASR models to: " + folder.string()));
    EXPECT_THAT(lines(), Contains("Loaded Encoder.mlmodelc with compute units: cpuAndNeuralEngine"));
    EXPECT_THAT(lines(), Contains("Loaded JointDecision.mlmodelc"));
    EXPECT_THAT(lines(), Contains("Successfully loaded all ASR models with optimized compute units"));

    // Counted after the first load, so that any rise comes from the second download call alone.
    const auto requests = fileRequests();
    EXPECT_EQ(AsrModels::download(std::nullopt, false, AsrModelVersion::v2), folder);
    EXPECT_THAT(lines(), Contains("ASR models already present at: " + folder.string()));
    EXPECT_EQ(fileRequests(), requests);  // nothing fetched again
}

TEST_F(AsrModelsHubTest, MissingVocabularyIsFetchedDirectly) {
    // 10000 spaces and "[]" make 10002 bytes, which the log must show as 9 KB. An empty list is
    // good enough here since ensureVocabulary stores the bytes without parsing them.
    serve(Repo::parakeetV2, "parakeet_vocab.json", std::string(10000, ' ') + "[]");
    const fs::path folder = AsrModels::defaultCacheDirectory(AsrModelVersion::v2);
    // Called with no download before it, so the set's folder has to be created along the way.
    AsrModels::ensureVocabulary(AsrModelVersion::v2, ParakeetEncoderPrecision::int8, folder);
    EXPECT_THAT(lines(), Contains("Vocabulary parakeet_vocab.json missing after model download; "
                                  "fetching directly"));
    EXPECT_THAT(lines(), Contains("Downloaded vocabulary parakeet_vocab.json (9 KB)"));
    EXPECT_EQ(fs::file_size(folder / "parakeet_vocab.json"), 10002u);
    // The second call finds the file and must send no request.
    const auto requests = fileRequests();
    AsrModels::ensureVocabulary(AsrModelVersion::v2, ParakeetEncoderPrecision::int8, folder);
    EXPECT_EQ(fileRequests(), requests);
}

TEST_F(AsrModelsHubTest, FusedFrontEndLoadsWithoutEncoderAndAHubCtcHead) {
    serveVersion(AsrModelVersion::tdtCtc110m);
    for (const auto& bundle : ModelNames::requiredModels(Repo::parakeetCtc110m))
        serveBundle(Repo::parakeetCtc110m, bundle);
    // The head is served from the CTC repository and not from the TDT one, so it can only arrive
    // through the hub branch of loadCtcHead.
    serveBundle(Repo::parakeetCtc110m, "CtcHead.mlmodelc");
    auto models = AsrModels::downloadAndLoad(std::nullopt, std::nullopt, AsrModelVersion::tdtCtc110m);
    EXPECT_EQ(models.encoder, nullptr);
    EXPECT_FALSE(models.usesSplitFrontend());
    ASSERT_NE(models.ctcHead, nullptr);
    EXPECT_THAT(lines(), Contains("[Beta] Loaded CTC head model from HF repo"));
    // The encoder bundle must not even be fetched for a fused version, not merely left unloaded.
    EXPECT_FALSE(fs::exists(cached(Repo::parakeetTdtCtc110m, "Encoder.mlmodelc")));
}

TEST_F(AsrModelsHubTest, MissingCtcHeadCostsOnlyAWarning) {
    // Nothing of the CTC repository is served, so the request for the head fails while the set
    // itself is complete.
    serveVersion(AsrModelVersion::tdtCtc110m);
    auto models = AsrModels::downloadAndLoad(std::nullopt, std::nullopt, AsrModelVersion::tdtCtc110m);
    EXPECT_EQ(models.ctcHead, nullptr);
    EXPECT_THAT(lines(), Contains(HasSubstr("CTC head model not available: ")));
}

TEST_F(AsrModelsHubTest, FailedVocabularyFetchFailsTheDownload) {
    // All bundles are served and download well; the vocabulary is the one thing missing, so the
    // exception comes from ensureVocabulary at the end.
    serveVersion(AsrModelVersion::ultra, false);
    EXPECT_ANY_THROW(AsrModels::download(std::nullopt, false, AsrModelVersion::ultra));
    // The bundles alone must not count as a present set, or the next download call would return
    // early and never ask for the vocabulary.
    EXPECT_FALSE(AsrModels::modelsExist(AsrModels::defaultCacheDirectory(AsrModelVersion::ultra),
                                        AsrModelVersion::ultra));
}

TEST_F(AsrModelsHubTest, LocalLoadNeedsTheWholeVocabulary) {
    serveVersion(AsrModelVersion::v2);
    const fs::path folder = AsrModels::download(std::nullopt, false, AsrModelVersion::v2);
    // Shows that the folder loads while whole, so the failure below can be laid to the vocabulary.
    EXPECT_NO_THROW(AsrModels::loadLocal(folder, std::nullopt, AsrModelVersion::v2));
    // One token short of v2's 1024: IDs 0 to 1022 are there and 1023, the last before the blank,
    // is not.
    foundation::writeFileAtomically(folder / "parakeet_vocab.json", vocabularyOf(1023));
    try {
        AsrModels::loadLocal(folder, std::nullopt, AsrModelVersion::v2);
        FAIL() << "expected a failure";
    } catch (const AsrModelsError& error) {
        EXPECT_STREQ(error.what(), "Failed to load ASR models: Local vocabulary must contain every "
                                   "token before the blank ID");
    }
    try {
        // The folder exists and the bundle does not, which must give the not-found error with the
        // full path rather than an error of the platform loader.
        AsrModels::loadModel("Nothing.mlmodelc", coreml::MLComputeUnits::cpuOnly, folder, {});
        FAIL() << "expected a failure";
    } catch (const AsrModelsError& error) {
        EXPECT_EQ(error.what(), "ASR model 'Nothing.mlmodelc' not found at: " +
                                    (folder / "Nothing.mlmodelc").string());
    }
    // The 1023-token vocabulary is still in place at this point, and validate answers true all the
    // same.
    EXPECT_TRUE(AsrModels::validate(AsrModelVersion::v2));
}

// What stands in for a file of a set: a pipe no one writes, or a link to an endless device.
using Replacement = std::function<void(const fs::path&)>;
// Each form pairs a label for the trace with a function that creates the replacement at a path.
// The path must be free by then, since neither mkfifo nor create_symlink overwrites an existing
// entry.
const std::vector<std::pair<std::string, Replacement>>& hostileFiles() {
    static const std::vector<std::pair<std::string, Replacement>> forms = {
        {"a pipe", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
        {"a link to /dev/zero", [](const fs::path& at) { fs::create_symlink("/dev/zero", at); }},
    };
    return forms;
}

// The files a recognizer set reads, each replaced in turn: the load is refused at once, never
// waiting on the pipe or reading the device.
TEST(AsrModelFilesAsDoors, EveryFileOfTheSetThatIsNoRegularFileIsRefusedAtOnce) {
    testhub::TemporaryFolder folder;
    const fs::path set = folder.path() / "parakeet-tdt-0.6b-v2";
    // The set is written straight to disk and read by loadLocal, so no hub takes part.
    testing::writeScriptedRepository(set, AsrModelVersion::v2);
    for (const std::string file : {"Encoder.mlmodelc/weights/weight.bin", "Encoder.mlmodelc/model.mil",
                                   "Encoder.mlmodelc/coremldata.bin", "Encoder.mlmodelc/metadata.json",
                                   "parakeet_vocab.json"}) {
        // The real file waits beside the set, in the same temporary folder, so it can be moved out
        // and back by a rename without copying.
        const fs::path path = set / file, kept = folder.path() / "kept";
        for (const auto& [form, replace] : hostileFiles()) {
            SCOPED_TRACE(file + " as " + form);
            fs::rename(path, kept);
            replace(path);
            // The load runs on its own thread because a blocking open of a pipe without a writer
            // would otherwise hang the test. Its outcome comes back as text; "loaded" stands for a
            // load that was wrongly accepted and fails the match below.
            auto load = std::async(std::launch::async, [&] {
                try {
                    AsrModels::loadLocal(set, std::nullopt, AsrModelVersion::v2);
                    return std::string("loaded");
                } catch (const std::exception& error) {
                    return std::string(error.what());
                }
            });
            // A reader stuck on the pipe is let go (a writer comes and goes) before the test fails.
            if (load.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
                ::close(::open(path.c_str(), O_WRONLY | O_NONBLOCK));
                // Recorded without ending the test, so that the original file is still put back
                // for the next form.
                ADD_FAILURE() << "the load waited on " << form;
            }
            // Compared in lower case, so the capitals of the different messages do not matter.
            EXPECT_THAT(foundation::asciiLowercased(load.get()), HasSubstr("not a regular file"));
            // Removes the pipe or the link itself; the device behind the link is not touched.
            fs::remove(path);
            fs::rename(kept, path);
        }
    }
    // With every file back in place the set loads, so the refusals came from the replacements and
    // not from a set broken along the way.
    EXPECT_NO_THROW(AsrModels::loadLocal(set, std::nullopt, AsrModelVersion::v2));
}

// A downloaded set whose vocabulary or program is damaged, missing or no file at all, with the
// hub up: fetched again and loaded, as damaged weights are.
TEST_F(AsrModelsHubTest, ADamagedVocabularyOrProgramIsFetchedAgainAndLoads) {
    const auto version = AsrModelVersion::v2;
    // Written into the folder the hub serves from, so the hub keeps a whole copy however the
    // cached one is damaged.
    testing::writeScriptedRepository(served(repo(version)), version);
    const fs::path set = AsrModels::defaultCacheDirectory(version);
    // The damages run one after another on the same cached set. Each starts from a whole set
    // because the load before it has mended the last one. The vocabulary cases differ in kind:
    // broken JSON, valid but empty, valid but without IDs, and not a file at all.
    const std::vector<std::pair<std::string, std::function<void(const fs::path&)>>> damages = {
        {"a vocabulary that is not JSON", [](const fs::path& s) { foundation::writeFileAtomically(s / "parakeet_vocab.json", std::string_view("[\"a\"")); }},
        {"an empty vocabulary", [](const fs::path& s) { foundation::writeFileAtomically(s / "parakeet_vocab.json", std::string_view("[]")); }},
        {"a vocabulary without usable ids", [](const fs::path& s) { foundation::writeFileAtomically(s / "parakeet_vocab.json", std::string_view(R"({"a": "b"})")); }},
        {"a vocabulary that is a pipe", [](const fs::path& s) { fs::remove(s / "parakeet_vocab.json"); ASSERT_EQ(::mkfifo((s / "parakeet_vocab.json").c_str(), 0600), 0); }},
        {"a missing program", [](const fs::path& s) { fs::remove(s / "Decoder.mlmodelc/model.mil"); }},
        {"a program that is a pipe", [](const fs::path& s) { fs::remove(s / "Decoder.mlmodelc/model.mil"); ASSERT_EQ(::mkfifo((s / "Decoder.mlmodelc/model.mil").c_str(), 0600), 0); }},
    };
    // The first load fills the cache undamaged, and the text kept next is what each repair has to
    // bring back.
    AsrModels::downloadAndLoad(std::nullopt, std::nullopt, version);
    const std::string vocabulary = foundation::readFileText(set / "parakeet_vocab.json");
    for (const auto& [name, damage] : damages) {
        SCOPED_TRACE(name);
        damage(set);
        // Taken after the damage and before the load, so a higher count afterwards proves that
        // something was fetched again.
        const auto before = fileRequests();
        const auto models = AsrModels::downloadAndLoad(std::nullopt, std::nullopt, version);
        EXPECT_EQ(models.vocabulary.size(), size_t(blankId(version)));
        EXPECT_GT(fileRequests(), before);
        // The same text as at first, which shows the file was replaced by the hub's copy and not
        // just accepted as damaged.
        EXPECT_EQ(foundation::readFileText(set / "parakeet_vocab.json"), vocabulary);
        // Checked after each damage, though it matters most for the last two, where the program
        // was removed or became a pipe.
        EXPECT_TRUE(fs::is_regular_file(set / "Decoder.mlmodelc/model.mil"));
    }
}

// Every address closed and a file of the set damaged: the failure is the damage of this
// machine's folder, with the download that was to mend it after it.
TEST_F(AsrModelsHubTest, ADamagedSetThatCannotBeFetchedAgainFailsAsDamage) {
    const auto version = AsrModelVersion::v2;
    testing::writeScriptedRepository(served(repo(version)), version);
    // The cache is filled while the hub can still be reached; the address is changed only after
    // that.
    AsrModels::downloadAndLoad(std::nullopt, std::nullopt, version);
    const fs::path set = AsrModels::defaultCacheDirectory(version);
    // Five bytes, fewer than the 64 of the header, so the damage is found from the file's length.
    foundation::writeFileAtomically(set / "Encoder.mlmodelc/weights/weight.bin", std::string_view("short"));
    // Port 1 on this machine, where no hub listens, so the fetch meant to mend the set gets no
    // answer.
    ModelRegistry::setBaseURL("http://127.0.0.1:1");
    try {
        AsrModels::downloadAndLoad(std::nullopt, std::nullopt, version);
        FAIL() << "loaded a damaged set";
    } catch (const DamagedModelError& error) {
        // The error names the local set first, with the reason it was found damaged. The failed
        // fetch is carried beside it and does not take its place.
        EXPECT_EQ(error.folder(), set);
        EXPECT_TRUE(error.removed());
        EXPECT_THAT(error.reason(), HasSubstr("weight.bin is damaged: it is shorter than its 64-byte header."));
        EXPECT_TRUE(isNoAnswerFailure(error.downloadFailure()));
    }
}

// A hub that holds the maker's checkpoint alone, as the public hub does: a small one of the
// checkpoint's layout, with v3's 8192 tokens so that the set made of it loads as v3's.
class AsrModelsMadeSetTest : public testing::ModelHubTest {
protected:
    void SetUp() override {
        ModelHubTest::SetUp();
        auto sizes = testing::tinyParakeetSizes();
        // The tiny sizes would give a vocabulary too short for v3, which loadSet refuses; only the
        // blank ID is raised, the rest stays small.
        sizes.blank = blankId(AsrModelVersion::v3);
        // The path under the hub folder mirrors the maker's repository name, which is how the
        // request paths checked below come to contain it.
        testing::writeTinyParakeetCheckpoint(folder.path() / "hub" / "nvidia" / "parakeet-tdt-0.6b-v3", {.sizes = sizes});
    }
    // The checkpoint options go through downloadAndLoad to both download and load, so they hold
    // for a first making and for a repair during the load.
    static AsrModels loadV3(ParakeetEncoderPrecision precision) {
        return AsrModels::downloadAndLoad(std::nullopt, std::nullopt, AsrModelVersion::v3, precision, std::nullopt, {},
                                          {.recognizerSizes = false});
    }
    // Every request the hub had was for the maker's repository.
    bool askedOnlyForTheCheckpoint() const {
        const auto all = hub.requests();
        // The test for emptiness is needed because all_of is true for an empty list: a load that
        // asked for nothing would otherwise pass.
        return !all.empty() && std::all_of(all.begin(), all.end(), [](const testhub::RecordedRequest& request) {
            return request.path.find("/nvidia/parakeet-tdt-0.6b-v3/") != std::string::npos;
        });
    }
    // One request for the weights stands for one making from the checkpoint, so this counts how
    // often a set was made.
    size_t weightRequests() const { return hub.requests("/nvidia/parakeet-tdt-0.6b-v3/resolve/main/model.safetensors").size(); }
    fs::path set() const { return AsrModels::defaultCacheDirectory(AsrModelVersion::v3); }
};

// The mirror held in the public hub's place: the first load makes the set of the precision asked,
// which reaches the making as it was given; the next load asks nothing.
TEST_F(AsrModelsMadeSetTest, TheFirstLoadMakesTheSetOfThePrecisionFromTheCheckpoint) {
    // Gives the local hub the public hub's role, which the making depends on. The override lasts
    // as long as this object, to the end of the test.
    const ModelRegistry::ScopedBaseURL publicHub(hub.baseURL(), ModelRegistry::HubRole::publicHub);
    // Both precisions share one folder and differ in the encoder's file name. The second round
    // therefore starts with the int8 set already there, which must not pass for a complete fp16
    // one.
    for (const auto& [precision, encoder] : {std::pair{ParakeetEncoderPrecision::int8, "Encoder.mlmodelc"},
                                            std::pair{ParakeetEncoderPrecision::fp16, "EncoderFp16.mlmodelc"}}) {
        SCOPED_TRACE(encoder);
        const auto models = loadV3(precision);
        EXPECT_TRUE(models.encoder && models.preprocessor && models.decoder && models.joint);
        EXPECT_EQ(models.version, AsrModelVersion::v3);
        EXPECT_EQ(models.vocabulary.size(), size_t(blankId(AsrModelVersion::v3)));
        EXPECT_TRUE(fs::is_regular_file(set() / encoder / "model.mil"));
        // The downloaded checkpoint must be gone once the set is made.
        EXPECT_FALSE(fs::exists(ParakeetCheckpointSet::checkpointFolder(set())));
        EXPECT_TRUE(askedOnlyForTheCheckpoint());
        // Counted after the first load; the second load of the same precision must leave the
        // number as it is.
        const auto asked = hub.requests().size();
        loadV3(precision);
        EXPECT_EQ(hub.requests().size(), asked);
    }
    EXPECT_EQ(weightRequests(), 2u);  // once per precision
}

// A program of the made set damaged: the set is made once more from the checkpoint and loads.
TEST_F(AsrModelsMadeSetTest, ADamagedMadeSetIsMadeAnew) {
    const ModelRegistry::ScopedBaseURL publicHub(hub.baseURL(), ModelRegistry::HubRole::publicHub);
    loadV3(ParakeetEncoderPrecision::int8);
    // Only the decoder's weights are cut short. The file still exists, so the damage shows up when
    // the set is loaded and not in the check for presence.
    foundation::writeFileAtomically(set() / "Decoder.mlmodelc/weights/weight.bin", std::string_view("short"));
    const auto models = loadV3(ParakeetEncoderPrecision::int8);
    EXPECT_TRUE(models.decoder);
    // One request from the first making and one from the repair. A third would mean the set was
    // made more often than once after the failure.
    EXPECT_EQ(weightRequests(), 2u);
    EXPECT_TRUE(askedOnlyForTheCheckpoint());
}

// A hub that is, by its address, not the public hub serves the package's own sets: the set is
// asked for as a repository, and nothing is made.
TEST_F(AsrModelsMadeSetTest, AnotherHubIsAskedForTheRepository) {
    // No scoped address is set here, so the hub keeps its ordinary role and the set is requested
    // as a repository. This hub holds the checkpoint alone, and the load has to fail.
    EXPECT_ANY_THROW(loadV3(ParakeetEncoderPrecision::int8));
    // Zero shows that the failed repository request did not fall back to making the set.
    EXPECT_EQ(weightRequests(), 0u);
    EXPECT_FALSE(fs::exists(set() / "Encoder.mlmodelc"));
}

}  // namespace
}  // namespace velomir
