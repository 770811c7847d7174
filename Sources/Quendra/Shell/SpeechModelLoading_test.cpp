/*
 * Drives SpeechModelLoading through whole sequences of loads, failures and retries under a clock
 * that moves only when a test advances it. begin() builds the object with callbacks that read the
 * fixture's fields, so a test steers later behaviour by changing `failing`, `choice`, `v3OnDisk`
 * or `mirror`. Results are checked through the object's getters, the model status and the log
 * lines, whose exact wording matters here.
 */
#include "Sources/Quendra/Shell/SpeechModelLoading.hpp"

#include "Sources/Quendra/Capture/CaptureFixture.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Transcription/Transcriber.hpp"
#include "Velomir/ASR/Parakeet/AsrModels.hpp"
#include "Velomir/ASR/Parakeet/testdata/ScriptedRecognizerSet.hpp"

#include <gmock/gmock.h>

#include <set>

namespace quendra::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using velomir::AsrModelVersion;

// The loads run on the in-memory desktop's queues under its clock; a version in `failing` does
// not load.
class SpeechModelLoadingTest : public CaptureFixture {
protected:
    // The inner function looks at `failing` when it is invoked, not when the transcriber is made.
    // That is why clearing the set lets a transcriber that has already failed load at its next
    // retry.
    std::shared_ptr<Transcriber> make(AsrModelVersion version) {
        return std::make_shared<Transcriber>(version, [this](AsrModelVersion loading) {
            if (failing.count(loading)) throw std::runtime_error("Couldn't download the speech model files");
            return velomir::testing::makeScriptedModelSet(home.root() / "set", loading);
        });
    }
    // Can be called twice in one test: assigning the new object destroys the earlier one, whose
    // destructor cancels its timers. Set `choice` and `mirror` beforehand if they should affect
    // the first load, as they are read when it finishes.
    void begin(AsrModelVersion version) {
        SpeechModelLoading::Services services{desktop.dispatcher(), *settings,
                                              [this](AsrModelVersion v) { return make(v); },
                                              [this] { return choice; },
                                              [this](AsrModelVersion v) { return v3OnDisk && v == AsrModelVersion::v3; },
                                              [this] { ++menuUpdates; },
                                              [this](const std::shared_ptr<Transcriber>& t) { loaded.push_back(t->version()); }};
        // Set by name because the list above stops at `loaded`; the members between, `switched`
        // and `ultraReady`, keep their empty defaults.
        services.ultraServed = [this] { return mirror; };
        loading = std::make_unique<SpeechModelLoading>(std::move(services), make(version));
        loading->load();
    }
    void advance(double seconds) { desktop.advance(seconds); }
    // Takes the whole batch of new log lines, so lines without the prefix are consumed too and a
    // later call will not see them.
    std::vector<std::string> lines(const std::string& prefix) {
        std::vector<std::string> found;
        for (auto& line : newLogLines())
            if (line.rfind(prefix, 0) == 0) found.push_back(line);
        return found;
    }
    std::set<AsrModelVersion> failing;
    std::optional<AsrModelVersion> choice;
    bool v3OnDisk = false;
    bool mirror = true;  // a mirror of the product's sets serves Ultra
    int menuUpdates = 0;
    std::vector<AsrModelVersion> loaded;
    // Declared last and therefore destroyed first, while the fields its callbacks read still
    // exist.
    std::unique_ptr<SpeechModelLoading> loading;
};

// Seven attempts reach beyond each cap: the load and detector delays meet theirs at the sixth
// attempt and Ultra's at the fourth, so the repeated values show that the delay stays there.
TEST_F(SpeechModelLoadingTest, TheDelaysGrowToTheirCaps) {
    std::vector<double> load, ultra, detector;
    for (int n = 1; n <= 7; ++n) {
        load.push_back(SpeechModelLoading::loadRetryDelay(n));
        ultra.push_back(SpeechModelLoading::ultraRetryDelay(n));
        detector.push_back(SpeechModelLoading::voiceDetectorRetryDelay(n));
    }
    EXPECT_THAT(load, ElementsAre(15, 30, 60, 120, 240, 300, 300));
    EXPECT_THAT(ultra, ElementsAre(600, 1200, 2400, 3600, 3600, 3600, 3600));
    EXPECT_THAT(detector, ElementsAre(15, 30, 60, 120, 240, 300, 300));
}

TEST_F(SpeechModelLoadingTest, V3ReadyThenUltraFetchedInTheBackgroundThirtySecondsLater) {
    begin(AsrModelVersion::v3);
    // Runs the work already posted without moving the clock, which is why the load is logged as
    // taking 0.0s.
    advance(0);
    EXPECT_TRUE(loading->ready());
    EXPECT_EQ(settings->modelStatus.get(), ModelStatus::ready());
    EXPECT_THAT(loaded, ElementsAre(AsrModelVersion::v3));
    EXPECT_THAT(lines("speech model"), ElementsAre("speech model ready (Parakeet v3) in 0.0s"));
    // 29.9 s and then 0.2 s more bracket the 30 s timer: nothing may start at 29.9, and the fetch
    // must have run by 30.1.
    advance(29.9);
    EXPECT_THAT(lines("speech model: Parakeet Ultra download"), ::testing::IsEmpty());
    advance(0.2);
    auto upgrade = newLogLines();
    EXPECT_THAT(upgrade, ::testing::Contains("speech model: Parakeet Ultra download started in the background "
                                             "(attempt 1); dictating with v3 meanwhile"));
    EXPECT_THAT(upgrade, ::testing::Contains("speech model: Parakeet Ultra ready in 0s (downloaded and loaded); "
                                             "switching at the next dictation"));
    EXPECT_TRUE(loading->ultraWaiting());
    EXPECT_EQ(loading->transcriber()->version(), AsrModelVersion::v3);  // until the switch
}

// The refused switch must leave the model waiting, so that the same call succeeds once the choice
// is withdrawn.
TEST_F(SpeechModelLoadingTest, TheWaitingUltraIsSwitchedInUnlessTheOlderModelWasChosen) {
    begin(AsrModelVersion::v3);
    advance(31);
    ASSERT_TRUE(loading->ultraWaiting());
    // Drops the lines of the load and the fetch. The exact match at the end then also shows that
    // the refused switch logged nothing.
    newLogLines();
    choice = AsrModelVersion::v3;  // chosen meanwhile in Settings
    loading->switchToReadyUltra();
    EXPECT_EQ(loading->transcriber()->version(), AsrModelVersion::v3);
    EXPECT_TRUE(loading->ultraWaiting());
    choice.reset();
    loading->switchToReadyUltra();
    EXPECT_EQ(loading->transcriber()->version(), AsrModelVersion::ultra);
    EXPECT_FALSE(loading->ultraWaiting());
    EXPECT_THAT(lines("speech model"), ElementsAre("speech model: switched to Parakeet Ultra (v3's files are deleted at "
                                                   "a later launch, once Ultra loads there)"));
}

// An hour is far beyond the 30 s start, so a timer set despite the choice would show up in the
// log.
TEST_F(SpeechModelLoadingTest, AnExplicitV3ChoiceNeverFetchesUltra) {
    choice = AsrModelVersion::v3;
    begin(AsrModelVersion::v3);
    advance(3600);
    EXPECT_THAT(lines("speech model: Parakeet Ultra"), ::testing::IsEmpty());
}

TEST_F(SpeechModelLoadingTest, WithoutAMirrorUltraIsNeverFetched) {
    mirror = false;
    begin(AsrModelVersion::v3);
    advance(3600);
    EXPECT_TRUE(loading->ready());
    EXPECT_THAT(lines("speech model: Parakeet Ultra"), ::testing::IsEmpty());
    // Calling it directly tests the guard inside startUltraFetch; until here only the check in
    // loadFinished had kept the fetch from starting.
    loading->startUltraFetch();
    advance(60);
    EXPECT_FALSE(loading->ultraWaiting());
    // A fetch that is turned away is no failure, so it leaves no entry for the menu.
    EXPECT_TRUE(loading->downloadProblems().empty());
}

TEST_F(SpeechModelLoadingTest, FailuresRetryWithTheNoteAndTheCap) {
    failing = {AsrModelVersion::v3};
    begin(AsrModelVersion::v3);
    std::vector<std::string> notes;
    // Each step equals the delay set by the failure before it, so it fires one retry. The step of
    // 120 s runs attempt 5, whose note announces 240 s, and the step of 240 s runs attempt 6,
    // which announces the capped 300 s.
    for (double delay : {0.0, 15.0, 30.0, 60.0, 120.0, 240.0}) {
        advance(delay);
        notes.push_back(loading->statusNote().value_or("-"));
    }
    EXPECT_EQ(notes[4], "Couldn't download the speech model. Trying again in 240s.");
    EXPECT_EQ(notes[5], "Couldn't download the speech model. Trying again in 300s.");
    EXPECT_EQ(settings->modelStatus.get().kind, ModelStatus::Kind::failed);
    EXPECT_THAT(lines("model load failed"),
                ::testing::Each(HasSubstr("Couldn't download the speech model files")));
    // Back on line: the next retry loads it and clears the note.
    failing.clear();
    // Exactly the wait announced by the sixth failure, so this runs attempt 7.
    advance(300);
    EXPECT_TRUE(loading->ready());
    EXPECT_FALSE(loading->statusNote());
}

TEST_F(SpeechModelLoadingTest, UltraFailingFallsBackToV3OnDiskAtOnceUnlessChosen) {
    failing = {AsrModelVersion::ultra};
    v3OnDisk = true;
    begin(AsrModelVersion::ultra);
    advance(0);
    // The failure itself is logged as "model load failed", which lacks this prefix, so only the
    // fallback and the v3 load appear. A single advance(0) covers both loads because the fallback
    // sets no timer.
    EXPECT_THAT(lines("speech model"), ElementsAre("speech model: Parakeet Ultra didn't load; using Parakeet v3 for now",
                                                   "speech model ready (Parakeet v3) in 0.0s"));
    EXPECT_EQ(loading->transcriber()->version(), AsrModelVersion::v3);

    // With Ultra chosen explicitly, v3 on disk is no longer a way out. The new object counts from
    // attempt 1 again, hence the 15 s in its note.
    choice = AsrModelVersion::ultra;
    begin(AsrModelVersion::ultra);
    advance(0);
    EXPECT_FALSE(loading->ready());
    EXPECT_EQ(loading->statusNote(), "Couldn't download the speech model. Trying again in 15s.");
}

TEST_F(SpeechModelLoadingTest, BackgroundFailuresShowTheProblemAndTryDownloadAgainRestartsIt) {
    failing = {AsrModelVersion::ultra};
    begin(AsrModelVersion::v3);
    advance(30);
    EXPECT_EQ(loading->downloadProblems().at(SpeechModelLoading::upgradeProblem),
              "Parakeet Ultra didn't download; using v3, trying again in 10 min");
    // These two steps match the waits after attempts 1 and 2. Attempt 3 then fails with a delay of
    // 2400 s, the 40 min expected below.
    advance(600);
    advance(1200);
    EXPECT_EQ(loading->downloadProblems().at(SpeechModelLoading::upgradeProblem),
              "Parakeet Ultra didn't download; using v3, trying again in 40 min");
    // Empties the log so that front() is the line written by retryDownloads.
    newLogLines();
    failing.clear();
    loading->retryDownloads();
    advance(0);
    auto log = newLogLines();
    EXPECT_EQ(log.front(), "menu: try download again (speech model upgrade)");
    EXPECT_THAT(log, ::testing::Contains(HasSubstr("download started in the background (attempt 4)")));
    EXPECT_TRUE(loading->downloadProblems().empty());
    // With the model ready and no problem left, nothing is started: the list of keys is empty and
    // no other line follows.
    loading->retryDownloads();
    EXPECT_THAT(newLogLines(), ElementsAre("menu: try download again ()"));
}

}  // namespace
}  // namespace quendra::testing
