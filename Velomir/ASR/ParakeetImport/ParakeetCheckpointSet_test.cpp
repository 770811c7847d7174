/*
 * Runs the making of a set end to end against a local test hub that serves a tiny checkpoint, and
 * checks the files left behind, the progress reported, the requests the hub received and the error
 * texts. Each test starts from its own temporary folder, with hub and models folder inside it.
 * Failures are produced either by scripting the hub's replies or by rewriting the served files,
 * and the request log shows what was fetched, resumed or not asked for at all.
 */
#include "Velomir/ASR/ParakeetImport/ParakeetCheckpointSet.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/ASR/ASRConstants.hpp"
#include "Velomir/ASR/ParakeetImport/ParakeetSetMaking.hpp"
#include "Velomir/ASR/ParakeetImport/testdata/TinyParakeetCheckpoint.hpp"
#include "Velomir/ModelHub/ContentIdentity.hpp"
#include "Velomir/ModelHub/ModelRegistry.hpp"
#include "Velomir/ModelHub/RetryPolicy.hpp"
#include "tools/testhub/TestHub.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using testhub::Fault;

// These paths spell out the default repository and revision of ParakeetCheckpointSource; were
// those defaults changed, the scripted faults would no longer be met.
constexpr const char* kListing = "/api/models/nvidia/parakeet-tdt-0.6b-v3/tree/main";
constexpr const char* kWeights = "/nvidia/parakeet-tdt-0.6b-v3/resolve/main/model.safetensors";

// The maker's repository on a test hub, and a models folder to make the set in.
class ParakeetCheckpointSetTest : public ::testing::Test {
protected:
    ParakeetCheckpointSetTest() : hub_(folder_.path() / "hub"), base_(hub_.baseURL()) {
        testing::writeTinyParakeetCheckpoint(repository());
        hub_.setLfsThreshold(1024);
        RetryPolicy::setDelayScale(0);
    }
    // The scale is set through a static call and would outlast the fixture, so the normal delays
    // are put back for tests that run after it.
    ~ParakeetCheckpointSetTest() override { RetryPolicy::setDelayScale(1); }

    fs::path repository() const { return folder_.path() / "hub" / "nvidia" / "parakeet-tdt-0.6b-v3"; }
    fs::path set() const { return folder_.path() / "Models" / "parakeet-tdt-0.6b-v3"; }
    // Two files are looked at for the whole set: the encoder's weights and the vocabulary.
    bool setMade() const {
        return fs::exists(set() / "Encoder.mlmodelc" / "weights" / "weight.bin") && fs::exists(set() / "parakeet_vocab.json");
    }
    // The size check is off unless asked for, because the tiny checkpoint's encoder is 16 wide and
    // would be refused. The precision stays at the default int8.
    void import(const DownloadProgressHandler& progress = {}, bool recognizerSizes = false) {
        ParakeetCheckpointSet::ensure(set(), {.progress = progress, .source = {.recognizerSizes = recognizerSizes}});
    }
    // The listing as the hub gives it, with the weights' digest replaced.
    std::string listingWithWeightsDigest(const std::string& digest) const {
        nlohmann::json entries = nlohmann::json::array();
        for (const char* name : {ParakeetCheckpoint::configFile, ParakeetCheckpoint::weightsFile, ParakeetCheckpoint::tokenizerFile}) {
            const auto size = fs::file_size(repository() / name);
            nlohmann::json entry = {{"type", "file"}, {"path", name}, {"size", size}};
            // Only the weights' entry carries a digest, so a wrong one can fail only that file.
            if (std::string(name) == ParakeetCheckpoint::weightsFile) entry["lfs"] = {{"oid", digest}, {"size", size}};
            entries.push_back(entry);
        }
        return entries.dump();
    }

    // The order matters: the hub serves from the folder and the base URL comes from the hub, so
    // they are built in this order and torn down in reverse.
    testhub::TemporaryFolder folder_;
    testhub::TestHub hub_;
    ModelRegistry::ScopedBaseURL base_;
};

TEST_F(ParakeetCheckpointSetTest, TheSetIsMadeThroughTheHubAndTheSecondRunAsksNothing) {
    std::mutex mutex;
    std::vector<DownloadProgress> reports;
    import([&](const DownloadProgress& progress) {
        // The handler may be called from another thread than the test's, so the list is guarded.
        std::lock_guard lock(mutex);
        reports.push_back(progress);
    });
    EXPECT_TRUE(setMade());
    EXPECT_FALSE(fs::exists(ParakeetCheckpointSet::checkpointFolder(set())));  // the checkpoint's bytes are gone
    std::int64_t total = 0;
    for (const char* name : {ParakeetCheckpoint::configFile, ParakeetCheckpoint::weightsFile, ParakeetCheckpoint::tokenizerFile})
        total += std::int64_t(fs::file_size(repository() / name));
    ASSERT_FALSE(reports.empty());
    // The fraction may stand still but not fall, and it ends at 0.5 because loading the models
    // fills the rest.
    double fraction = 0;
    bool allBytes = false;
    for (const auto& report : reports) {
        EXPECT_GE(report.fractionCompleted, fraction);
        EXPECT_LE(report.fractionCompleted, 0.5);
        fraction = report.fractionCompleted;
        if (report.phase.kind() == DownloadPhase::Kind::downloading) {
            // Each downloading report counts against the sum of all three files, not the one in
            // transfer.
            EXPECT_EQ(report.totalBytes, total);
            allBytes = allBytes || report.completedBytes == total;
        }
    }
    EXPECT_TRUE(allBytes);
    EXPECT_EQ(reports.back().phase, DownloadPhase::compiling("Encoder.mlmodelc"));
    EXPECT_DOUBLE_EQ(reports.back().fractionCompleted, 0.5);

    // An unchanged count proves the second run returned at the presence check, before even the
    // listing was asked for.
    const auto asked = hub_.requests().size();
    import();
    EXPECT_EQ(hub_.requests().size(), asked);
}

// A set an earlier version made asked for a quarter second of silence before a recording; the
// next run raises its preprocessor's entry to today's, asks the hub nothing and keeps the rest of
// the bundle's metadata. A set that asks for as much or more is not rewritten.
TEST_F(ParakeetCheckpointSetTest, ASetMadeWithLessSilenceBeforeARecordingIsRaisedInPlace) {
    import();
    const fs::path metadataFile = set() / "Preprocessor.mlmodelc" / "metadata.json";
    const auto readMetadata = [&] {
        const auto bytes = foundation::readFileBytes(metadataFile);
        return nlohmann::json::parse(bytes.begin(), bytes.end());
    };
    // The metadata is an array with the bundle's entry first, and the value is stored as text, so
    // the comparisons below are between strings.
    const auto silenceAsked = [&] {
        return readMetadata()[0]["userDefinedMetadata"][std::string(ASRConstants::leadingSilenceMetadataKey)].get<std::string>();
    };
    // Read from a freshly made set instead of written out, so the test follows a change of
    // kLeadingSilenceFrames; at six frames it is 0.48 s.
    const std::string today = silenceAsked();
    const auto asked = hub_.requests().size();
    struct Case {
        // Less silence, none and an unreadable value are all raised to today's; 0.64 is more than
        // 0.48 and stays. That case must come last, as the loading check below relies on it.
        const char* stored;
        const char* afterwards;
    } cases[] = {{"0.25", today.c_str()}, {"0", today.c_str()}, {"not a number", today.c_str()}, {"0.64", "0.64"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        auto metadata = readMetadata();
        metadata[0]["userDefinedMetadata"][std::string(ASRConstants::leadingSilenceMetadataKey)] = c.stored;
        foundation::writeFileAtomically(metadataFile, metadata.dump(2));
        import();
        EXPECT_EQ(silenceAsked(), c.afterwards);
        // Built from the metadata as it was written, with just the one entry replaced, so a lost
        // or altered neighbour shows up as a difference.
        auto expected = metadata;
        expected[0]["userDefinedMetadata"][std::string(ASRConstants::leadingSilenceMetadataKey)] = c.afterwards;
        EXPECT_EQ(readMetadata(), expected);  // nothing else in the file changed
    }
    EXPECT_EQ(hub_.requests().size(), asked);
    // The bundle still loads, with what its metadata now says.
    const auto preprocessor = coreml::MLModel::load(set() / "Preprocessor.mlmodelc");
    // The last case left 0.64 s in the file. Multiplying before dividing keeps the expected sample
    // count in whole numbers.
    EXPECT_EQ(ASRConstants::leadingSilenceSamples(preprocessor->modelDescription().creatorDefinedMetadata),
              ASRConstants::sampleRate * 64 / 100);
}

TEST_F(ParakeetCheckpointSetTest, TwoMakingsAtOnceFetchTheCheckpointOnce) {
    std::thread other([&] {
        const ModelRegistry::ScopedBaseURL base(hub_.baseURL());  // a thread's own base
        import();
    });
    import();
    other.join();
    EXPECT_TRUE(setMade());
    // Whichever run gets the lock fetches the weights; the other finds the set at one of ensure's
    // two presence checks, so a second request would mean the lock did not hold.
    EXPECT_EQ(hub_.requests(kWeights).size(), 1u);
}

// Each failure is named, leaves no half-made set, and the next good run makes the set.
TEST_F(ParakeetCheckpointSetTest, EveryFailureIsNamedAndTheNextRunSucceeds) {
    // As long as a SHA-256 digest in hex, so it is the comparison with the content that fails.
    const std::string wrongDigest(64, 'a');
    struct Case {
        const char* name;
        std::string path;
        std::vector<Fault> faults;
        testing::TinyCheckpointChanges served;  // the repository's files during the failing run
        // True when the served files themselves are unusable and the transfer succeeds. It decides
        // what the repository holds and whether the download folder must be gone afterwards.
        bool damaged = false;
        std::string message;
    } cases[] = {
        // The hub's refusals and a reply that is not the listing, as the transport says them.
        {"403 with a text body", kListing, {Fault::withBody(403, "Access denied by the proxy\nContact your admin", "text/plain")}, {}, false,
         "refused nvidia/parakeet-tdt-0.6b-v3 (HTTP 403: Access denied by the proxy)"},
        {"404 with JSON", kListing, {Fault::withStatus(404)}, {}, false, "refused nvidia/parakeet-tdt-0.6b-v3 (HTTP 404"},
        {"200 with a body that is not JSON", kListing, {Fault::withBody(200, "Welcome to the network", "text/html")}, {}, false,
         "(HTTP 200: Welcome to the network)"},
        {"a cut transfer", kWeights, std::vector<Fault>(4, Fault::closeMidBody(3000)), {}, false,
         "The network connection was lost"},
        {"a wrong sha256", kListing, {Fault::listingBody("")}, {}, false,
         "Downloaded artifact for model.safetensors is invalid (content does not match the listed digest)"},
        {"a truncated tensor", "", {}, {.cutWeightsTo = 40000}, true,
         "nvidia/parakeet-tdt-0.6b-v3: model.safetensors: safetensors tensor"},
        {"a checkpoint whose shapes differ", "", {}, {.shapes = {{"joint.head.weight", {18, 4}}}}, true,
         "nvidia/parakeet-tdt-0.6b-v3: model.safetensors: tensor 'joint.head.weight' is [18, 4], not the [18, 8] config.json gives it"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The listing is built at this case's turn because it states the sizes the repository's
        // files have at that moment.
        if (c.faults.size() == 1 && c.faults[0].kind == Fault::Kind::listingBody && c.faults[0].text->empty())
            c.faults[0] = Fault::listingBody(listingWithWeightsDigest(wrongDigest));
        if (c.damaged) testing::writeTinyParakeetCheckpoint(repository(), c.served);
        if (!c.path.empty()) hub_.script(c.path, c.faults);
        const std::string error = testhub::errorOf([&] { import(); });
        EXPECT_NE(error, "no error");
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_FALSE(setMade());
        EXPECT_EQ(testing::stagingFoldersBeside(set()), 0);
        // Only these cases reach the handlers in ensure that delete the download; a failed
        // transfer leaves its folder for resuming.
        if (c.damaged) {
            EXPECT_FALSE(fs::exists(ParakeetCheckpointSet::checkpointFolder(set())));  // fetched anew next time
        }

        // Puts the good files back after a damaged case. The second import also shows that nothing
        // the failure left on disk stands in the way.
        testing::writeTinyParakeetCheckpoint(repository());
        EXPECT_EQ(testhub::errorOf([&] { import(); }), "no error");
        EXPECT_TRUE(setMade());
        // Without this the next case would find the set present and return before meeting its
        // fault.
        fs::remove_all(set());
    }
}

// A cut transfer's bytes are kept: the next run asks only for the rest.
TEST_F(ParakeetCheckpointSetTest, ACutTransferIsResumed) {
    // Four cuts use up all the tries of one run, so the first import fails and the second meets a
    // hub without faults.
    hub_.script(kWeights, std::vector<Fault>(4, Fault::closeMidBody(3000)));
    EXPECT_NE(testhub::errorOf([&] { import(); }), "no error");
    import();
    const auto asked = hub_.requests(kWeights);
    // Four cut requests and one that completes. Each cut one added 3000 bytes, so the last starts
    // at 4 * 3000 = 12000.
    ASSERT_EQ(asked.size(), 5u);
    EXPECT_EQ(asked.back().range, "bytes=12000-");
}

TEST_F(ParakeetCheckpointSetTest, TheRecognizersRoadRefusesACheckpointOfOtherSizes) {
    // The whole text is compared: ensure puts the repository in front, and requireSize gives the
    // file, the field and both numbers. The width is the first size checked, so it is the one
    // named.
    EXPECT_EQ(testhub::errorOf([&] { import({}, true); }),
              "nvidia/parakeet-tdt-0.6b-v3: config.json: encoder_config.hidden_size is 16; the v3 recognizer runs 1024");
    EXPECT_FALSE(setMade());
}

}  // namespace
}  // namespace velomir
