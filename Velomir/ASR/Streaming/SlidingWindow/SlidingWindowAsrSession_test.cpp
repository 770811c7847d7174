// The session over the generated v3 set the test hub serves: one load for both sources' streams,
// a second request answered with the first object, removal, cleanup and the load after it; and
// engines from a factory of scripted engines, whose loads and resets may fail.
#include "Velomir/ASR/Streaming/SlidingWindow/SlidingWindowAsrSession.hpp"

#include "Velomir/ASR/Parakeet/testdata/ScriptedRecognizerSet.hpp"
#include "Velomir/ASR/Streaming/SlidingWindow/SlidingWindowAsrError.hpp"
#include "Velomir/ASR/Streaming/SlidingWindow/SlidingWindowAsrManager.hpp"
#include "Velomir/ASR/Streaming/StreamingAsrManager.hpp"
#include "Velomir/ModelHub/ModelHubTestFixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

namespace velomir {
namespace {

using V = StreamingModelVariant;

// An engine that counts what it is asked and fails where it is told to.
class ScriptedEngine final : public StreamingAsrManager {
public:
    ScriptedEngine(V variant, bool failLoad, bool failReset)
        : variant_(variant), failLoad_(failLoad), failReset_(failReset) {}
    std::string displayName() const override { return velomir::displayName(variant_); }
    // Counts before it may throw, so a failed load is counted as well.
    void loadModels() override {
        ++loads;
        if (failLoad_) throw std::runtime_error("no models for " + displayName());
    }
    void loadModels(const std::filesystem::path&) override { loadModels(); }
    void appendAudio(const avfoundation::AVAudioPCMBuffer&) override {}
    void processBufferedAudio() override {}
    std::string finish() override { return {}; }
    // The count goes up before the throw, which is why an engine with a broken reset still shows
    // one reset after a cleanup.
    void reset() override {
        ++resets;
        if (failReset_) throw std::runtime_error("the reset broke");
    }
    void cleanup() override { ++cleanups; }
    void setPartialCallback(StreamingTranscriptCallback) override {}
    std::string currentTranscript() const override { return {}; }

    // Public so that tests can read them through `built` or a cast.
    int loads = 0, resets = 0, cleanups = 0;

private:
    V variant_;
    bool failLoad_, failReset_;
};

class SlidingWindowAsrSessionTest : public testing::ModelHubTest {
protected:
    void SetUp() override {
        ModelHubTest::SetUp();
        // Fills the folder the hub serves before each test, so the sessions download a small
        // generated v3 set.
        velomir::testing::writeScriptedRepository(served(Repo::parakeetV3), AsrModelVersion::v3);
    }
    // A session whose engines are scripted; `failing` variants fail to load, `brittle` to reset.
    SlidingWindowAsrSession::EngineFactory scriptedEngines(std::vector<V> failing = {}, std::vector<V> brittle = {}) {
        // The lists are captured by copy because the factory outlives the call's arguments. It
        // also holds the fixture's `this`, so it must not be used after the test ends.
        return [this, failing, brittle](V variant) {
            const auto among = [&](const std::vector<V>& list) {
                return std::find(list.begin(), list.end(), variant) != list.end();
            };
            auto engine = std::make_unique<ScriptedEngine>(variant, among(failing), among(brittle));
            // A plain pointer for looking only; the session gets the ownership. It is valid just
            // as long as the session or the test still holds the engine.
            built.push_back(engine.get());
            return engine;
        };
    }
    std::vector<std::string> lines() const { return log.messages("SlidingWindowSession"); }
    // Matches whole lines, so the expected text must include the source and the final full stop
    // where the session logs them.
    long count(const std::string& line) const {
        const auto all = lines();
        return std::count(all.begin(), all.end(), line);
    }

    // Reads the manager's own log instead of the session's, so it shows that cancel() really
    // reached the streams.
    long cancelledStreams() const {
        const auto all = log.messages("SlidingWindowASR");
        return std::count(all.begin(), all.end(), "SlidingWindowAsrManager cancelled");
    }

    // The served v3 set's largest file trickles out over about 1.5 s; returns its path as requested.
    std::string slowDownload() {
        std::filesystem::path largest;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(served(Repo::parakeetV3)))
            if (entry.is_regular_file() && (largest.empty() || entry.file_size() > std::filesystem::file_size(largest)))
                largest = entry.path();
        const std::string path = "/Tessolin/" + name(Repo::parakeetV3) + "/resolve/main/" +
                                 std::filesystem::relative(largest, served(Repo::parakeetV3)).generic_string();
        // One fifteenth of the file per 0.1 s: 1500 bytes give steps of 101 bytes, so 15 steps and
        // about 1.5 s. The + 1 keeps the step above zero for a file of fewer than 15 bytes.
        hub.script(path, {testhub::Fault::trickle(std::filesystem::file_size(largest) / 15 + 1, 0.1)});
        return path;
    }
    // Waits until the hub was asked for `path`.
    void awaitRequest(const std::string& path) const {
        // Gives up after 2000 waits of 5 ms, about 10 s, so a request that never comes fails the
        // test and does not hang it.
        for (int i = 0; i < 2000 && hub.requests(path).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_FALSE(hub.requests(path).empty());
    }

    std::vector<ScriptedEngine*> built;
};

TEST_F(SlidingWindowAsrSessionTest, TheSessionAnswersWhileTheModelsDownload) {
    const std::string slow = slowDownload();
    SlidingWindowAsrSession session(scriptedEngines());
    // createStream() blocks until the download ends, so it needs its own thread. The future is
    // declared after the session and is therefore destroyed first; its destructor waits for the
    // thread, which still uses the session.
    auto microphone = std::async(std::launch::async, [&] {
        return session.createStream(AudioSource::microphone, SlidingWindowAsrConfig::defaultConfig());
    });
    awaitRequest(slow);
    // None of these needs the downloading models, so none waits for them.
    EXPECT_EQ(session.getStream(AudioSource::microphone), nullptr);
    // The stream being started is not listed, since it enters the map only after start() returns.
    EXPECT_TRUE(session.activeStreams().empty());
    // The scripted engine loads at once, so this call would take long only if it waited for the
    // shared models.
    const auto engine = session.createEngine(AudioSource::system, V::parakeetEou160ms);
    EXPECT_EQ(session.getEngine(AudioSource::system), engine);
    session.removeEngine(AudioSource::system);
    // The success line is logged only after the whole load, so a count of 0 shows that the
    // download was still going when the calls above had returned.
    EXPECT_EQ(count("ASR models loaded successfully"), 0) << "the calls above waited for the download";

    // Waits for the slow download to end and rethrows here whatever createStream() threw on its
    // thread.
    const auto stream = microphone.get();
    EXPECT_EQ(session.getStream(AudioSource::microphone), stream);
    EXPECT_EQ(count("Loading ASR models for session..."), 1);
}

TEST_F(SlidingWindowAsrSessionTest, ACleanupDuringTheDownloadLetsTheModelsGo) {
    const std::string slow = slowDownload();
    SlidingWindowAsrSession session;
    auto microphone = std::async(std::launch::async, [&] {
        return session.createStream(AudioSource::microphone, SlidingWindowAsrConfig::defaultConfig());
    });
    // Without this wait the cleanup could run before the load has read the cleanup count, and the
    // stream would then be created normally.
    awaitRequest(slow);
    session.cleanup();
    EXPECT_EQ(count("SlidingWindowAsrSession cleanup complete"), 1);
    EXPECT_EQ(count("ASR models loaded successfully"), 0) << "the cleanup waited for the download";
    try {
        // The exception arises in initializeModels() on the other thread, passes through
        // createStream() and comes out of the future here.
        microphone.get();
        ADD_FAILURE() << "a stream on models the cleanup let go";
    } catch (const SlidingWindowAsrError& error) {
        EXPECT_EQ(error.kind(), SlidingWindowAsrError::Case::modelsNotLoaded);
    }
    EXPECT_EQ(session.getStream(AudioSource::microphone), nullptr);
    // The next stream loads the models again, from the files already downloaded.
    const auto requests = fileRequests();
    EXPECT_NE(session.createStream(AudioSource::microphone, SlidingWindowAsrConfig::defaultConfig()), nullptr);
    // Two loads: the one whose models were dropped and the one for this stream.
    EXPECT_EQ(count("Loading ASR models for session..."), 2);
    // The count was taken after microphone.get(), when the first load had ended, so an equal count
    // means that the second load asked the hub for no file.
    EXPECT_EQ(fileRequests(), requests);
}

TEST_F(SlidingWindowAsrSessionTest, BothSourcesStreamOnOneLoadAndASecondRequestGetsTheFirstStream) {
    SlidingWindowAsrSession session;
    const auto microphone = session.createStream(AudioSource::microphone, SlidingWindowAsrConfig::defaultConfig());
    const auto requests = fileRequests();
    const auto system = session.createStream(AudioSource::system, SlidingWindowAsrConfig::defaultConfig());
    ASSERT_TRUE(microphone && system);
    EXPECT_NE(microphone, system);
    EXPECT_EQ(microphone->audioSource(), AudioSource::microphone);
    EXPECT_EQ(system->audioSource(), AudioSource::system);
    // Unchanged since the first stream was made, so the second one caused no download.
    EXPECT_EQ(fileRequests(), requests);
    // The loader's own log is checked as well, by prefix because a path follows it. One line means
    // one load from disk, not just one download.
    const auto loads = log.messages("AsrModels");
    EXPECT_EQ(std::count_if(loads.begin(), loads.end(),
                            [](const std::string& line) { return line.starts_with("Loading ASR models from: "); }),
              1);
    const std::vector<std::string> expected = {
        "Created new SlidingWindowAsrSession", "Loading ASR models for session...", "ASR models loaded successfully",
        "Creating new stream for source: microphone", "Creating new stream for source: system"};
    // Compares the whole log in order, so a second load before the system stream would show up as
    // an extra line.
    EXPECT_EQ(lines(), expected);

    auto other = SlidingWindowAsrConfig::defaultConfig();
    other.chunkSeconds = 5.0;
    // The config of a repeated request is dropped: the 5.0 set here never reaches the running
    // stream, as the chunkSeconds check below shows.
    EXPECT_EQ(session.createStream(AudioSource::microphone, other), microphone);
    EXPECT_EQ(count("Stream already exists for source: microphone. Returning existing stream."), 1);
    EXPECT_EQ(microphone->config().chunkSeconds, SlidingWindowAsrConfig::defaultConfig().chunkSeconds);
    session.initializeModels();
    EXPECT_EQ(count("Models already loaded, skipping initialization"), 1);
    EXPECT_EQ(count("Loading ASR models for session..."), 1);
    // The maps compare their shared pointers by address, so this demands the very same stream
    // objects, not equal ones.
    EXPECT_EQ(session.activeStreams(), (SlidingWindowAsrSession::Streams{{AudioSource::microphone, microphone},
                                                                         {AudioSource::system, system}}));
}

TEST_F(SlidingWindowAsrSessionTest, ARemovedStreamIsCancelledAndForgotten) {
    SlidingWindowAsrSession session;
    const auto stream = session.createStream(AudioSource::microphone, SlidingWindowAsrConfig::defaultConfig());
    ASSERT_NE(stream, nullptr);
    session.removeStream(AudioSource::system);  // none: nothing happens
    EXPECT_EQ(count("Removed stream for source: system"), 0);
    session.removeStream(AudioSource::microphone);
    EXPECT_EQ(count("Removed stream for source: microphone"), 1);
    EXPECT_EQ(session.getStream(AudioSource::microphone), nullptr);
    // Exactly one: removing the absent system stream cancelled nothing, and the microphone stream
    // was cancelled once.
    EXPECT_EQ(cancelledStreams(), 1);
}

TEST_F(SlidingWindowAsrSessionTest, ASourceKeepsItsFirstEngineAndAFailedLoadKeepsNone) {
    // Only nemotron560ms fails to load; the other variants load and reset normally.
    SlidingWindowAsrSession session(scriptedEngines({V::nemotron560ms}));
    const auto engine = session.createEngine(AudioSource::system, V::parakeetEou160ms);
    ASSERT_EQ(built.size(), 1u);
    EXPECT_EQ(built[0]->loads, 1);
    EXPECT_EQ(count("Creating Parakeet EOU 120M (160ms) engine for source: system"), 1);
    // The lookup goes by source alone, so asking for another variant still returns the first
    // engine and the factory is not called.
    EXPECT_EQ(session.createEngine(AudioSource::system, V::parakeetUnified640ms), engine);
    EXPECT_EQ(count("Engine already exists for source: system. Returning existing engine."), 1);
    EXPECT_EQ(built.size(), 1u) << "no second engine is built";

    // The engine's own exception comes through unchanged. The throw comes before the map is
    // written, so the microphone has no engine and the system's one stays.
    EXPECT_THROW(session.createEngine(AudioSource::microphone, V::nemotron560ms), std::runtime_error);
    EXPECT_EQ(session.getEngine(AudioSource::microphone), nullptr);
    EXPECT_EQ(session.getEngine(AudioSource::system), engine);
    EXPECT_TRUE(session.activeStreams().empty()) << "engines are not streams";

    session.removeEngine(AudioSource::system);
    EXPECT_EQ(count("Removed engine for source: system"), 1);
    EXPECT_EQ(session.getEngine(AudioSource::system), nullptr);
    // built[0] can still be read because `engine` holds it after the removal. built[1], the engine
    // that failed to load, was destroyed with the failed call and must not be touched.
    EXPECT_EQ(built[0]->resets + built[0]->cleanups, 0) << "a removed engine is only let go";
    EXPECT_EQ(log.messages("AsrModels").size(), 0u) << "engines need no shared models";
}

TEST_F(SlidingWindowAsrSessionTest, CleanupStopsEverythingEvenABrokenEngineAndTheNextStreamLoadsAgain) {
    {
        SlidingWindowAsrSession empty;
        // With nothing to cancel or reset, a cleanup still logs its first and last line and
        // nothing between.
        empty.cleanup();
        const std::vector<std::string> expected = {"Created new SlidingWindowAsrSession",
                                                   "Cleaning up SlidingWindowAsrSession...",
                                                   "SlidingWindowAsrSession cleanup complete"};
        EXPECT_EQ(lines(), expected);
    }
    SlidingWindowAsrSession session(scriptedEngines({}, {V::nemotron1120ms}));
    const auto stream = session.createStream(AudioSource::system, SlidingWindowAsrConfig::defaultConfig());
    // The returned pointer is not kept, as the session's map holds the stream until the cleanup.
    session.createStream(AudioSource::microphone, SlidingWindowAsrConfig::defaultConfig());
    // Held here, so the engines outlive the session's hold on them.
    const auto engines = {session.createEngine(AudioSource::microphone, V::nemotron1120ms),
                          session.createEngine(AudioSource::system, V::parakeetEou320ms)};
    // Marks where the log stands, so that only the lines of the cleanup are compared below.
    const auto before = lines().size();
    session.cleanup();
    const auto all = lines();
    const std::vector<std::string> tail(all.begin() + std::ptrdiff_t(before), all.end());
    // Streams come before engines, and each map runs in key order: microphone comes first although
    // the system stream was created first. The system engine's line after the failure shows that a
    // broken reset does not end the loop.
    const std::vector<std::string> expected = {
        "Cleaning up SlidingWindowAsrSession...", "Cancelled stream for source: microphone",
        "Cancelled stream for source: system",
        "Failed to reset engine for source: microphone: the reset broke",  // and no "Reset engine" for it
        "Reset engine for source: system", "SlidingWindowAsrSession cleanup complete"};
    EXPECT_EQ(tail, expected);
    // Both engines count one reset, the broken one included. The cast to a reference throws
    // std::bad_cast if the session held some other engine type.
    for (const auto& engine : engines) EXPECT_EQ(dynamic_cast<const ScriptedEngine&>(*engine).resets, 1);
    for (const auto source : {AudioSource::microphone, AudioSource::system}) {
        EXPECT_EQ(session.getStream(source), nullptr);
        EXPECT_EQ(session.getEngine(source), nullptr);
    }
    EXPECT_EQ(cancelledStreams(), 2);

    const auto again = session.createStream(AudioSource::system, SlidingWindowAsrConfig::defaultConfig());
    // `stream` still holds the cancelled object, so its address cannot be reused and different
    // pointers do mean a new stream.
    EXPECT_NE(again, stream);
    // One load served both streams before the cleanup, and one more served the stream after it.
    EXPECT_EQ(count("Loading ASR models for session..."), 2);
}

TEST_F(SlidingWindowAsrSessionTest, AFailedLoadStoresNothingAndTheNextRequestTriesAgain) {
    // The switch is static, not part of a session, so it also holds for the session created next.
    // With no files downloaded yet, the load has to fail.
    ModelHub::setOfflineMode(true);
    SlidingWindowAsrSession session;
    EXPECT_ANY_THROW(session.createStream(AudioSource::microphone, SlidingWindowAsrConfig::defaultConfig()));
    EXPECT_EQ(session.getStream(AudioSource::microphone), nullptr);
    EXPECT_EQ(count("ASR models loaded successfully"), 0);
    // The checks above are EXPECT_ ones, so a failed check does not skip this line and leave
    // offline mode on.
    ModelHub::setOfflineMode(false);
    // Returns only if the failed attempt gave up both its claim on the microphone and
    // modelsLoading_; with either left set, this call would wait forever.
    EXPECT_NE(session.createStream(AudioSource::microphone, SlidingWindowAsrConfig::defaultConfig()), nullptr);
    EXPECT_EQ(count("Loading ASR models for session..."), 2);
    // Two attempts but one success, so the failed load never logged that it had loaded.
    EXPECT_EQ(count("ASR models loaded successfully"), 1);
}

}  // namespace
}  // namespace velomir
