// The reading voice's download state over a scripted downloader, a manual main loop and clock,
// and in-memory alerts.
#include "Sources/Quendra/ReadAloud/ReadingVoice.hpp"

#include "Platform/Desktop/MemoryAppKit.hpp"
#include "Platform/Foundation/Cancellation.hpp"
#include "Sources/Quendra/ReadAloud/KokoroPacks.hpp"
#include "Sources/Quendra/ReadAloud/PercentGate.hpp"
#include "Sources/Quendra/ReadAloud/ScriptedReadingVoice.hpp"
#include "Sources/Quendra/Settings/SettingsFixture.hpp"
#include "Sources/Quendra/ReadAloud/ReplyClips.hpp"
#include "Sources/Quendra/Transcription/ModelSource.hpp"
#include "Velomir/ModelHub/Repo.hpp"
#include "tools/mlbundle/PocketBundles.hpp"
#include "tools/testhub/TestHub.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>

namespace quendra {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Kind = ReadingVoice::Kind;
using State = ReadingVoice::State;

// Drives one ReadingVoice by hand. Requests put work on a held queue and a manual clock, and
// nothing moves until a test runs the queue or advances the loop, so the state between two steps
// can be checked.
class ReadingVoiceTest : public testing::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        // Clears what the surrounding shell may have set, so the packs, clips and voice don't
        // depend on the machine that runs the tests.
        for (const char* name : {"QUENDRA_POCKET_DIR", "QUENDRA_CLIP_DIR", "QUENDRA_POCKET_VOICE"})
            environment.set(name, std::nullopt);
        environment.set("QUENDRA_KEEP_VOICE_READY", "0");
        make();
    }

    // Stands for a fresh start of the program over the same settings. Set `alerts`, `installed`
    // and the settings before the call. The former voice is destroyed, so a reference from an
    // earlier call must not be used afterwards.
    ReadingVoice& makeVoice() {
        voice = std::make_unique<ReadingVoice>(fake.services(*settings, alerts));
        return *voice;
    }
    testing::HeldQueue& downloadQueue() { return fake.downloadQueue(); }
    void runDownload() { fake.runDownload(); }
    void settle() { fake.settle(); }
    void settleAll() { fake.settleAll(); }
    // Returns the answers so far, as a copy. An answer that comes later is found in `answers`, not
    // in the returned list.
    std::vector<bool> waitForVoice() {
        voice->addWaiter([this](bool ready) { answers.push_back(ready); });
        return answers;
    }

    testhub::ScopedEnvironment environment;
    testing::ScriptedReadingVoice fake;
    // This and the references below are other names for members of `fake`, so writing to
    // `installed` or `scripts` changes what the voice sees. `fake` must stay declared above them.
    testing::HeldDispatcher& dispatcher = fake.dispatcher;
    desktop::MemoryPanels panels;
    // Where the next voice shows its alerts. The launch tests point it at a panel of their own for
    // each case, so that alerts of one case are not counted in the next.
    desktop::MemoryPanels* alerts = &panels;
    std::unique_ptr<ReadingVoice> voice;
    bool& installed = fake.installed;
    bool& allowed = fake.allowed;
    std::optional<std::string>& deleteError = fake.deleteError;
    size_t& downloads = fake.downloads;
    int& stops = fake.stops;
    int& clipRemovals = fake.clipRemovals;
    std::vector<testing::ScriptedReadingVoice::Script>& scripts = fake.scripts;
    std::vector<std::string>& lines = fake.lines;
    // One entry for each waiter answered: true when the voice became ready, false when the
    // download failed or was cancelled.
    std::vector<bool> answers;
};

TEST(ReadingVoiceTexts, StatusAndBarTextsWithTheRoundedSize) {
    // Megabytes are millions of bytes: 371,548,535 is 371.5 and rounds up to 372.
    EXPECT_EQ(ReadingVoice::megabytes(371'548'535), 372);
    EXPECT_EQ(ReadingVoice::megabytes(1'500'000), 2);   // halves away from zero
    EXPECT_EQ(ReadingVoice::megabytes(1'499'999), 1);
    EXPECT_EQ(ReadingVoice::megabytes(-1'500'000), -2);
    // Covers all five kinds. The flag adds its sentence for a voice that is not installed, and the
    // failed state with the flag set shows that it changes nothing there.
    const struct {
        State state;
        bool systemVoice;
        const char* text;
    } cases[] = {
        {State::installed(), false, "English (default), installed, 372 MB"},
        {State::downloading(0.42), false, "Downloading\u2026 42% of 372 MB"},
        {State::downloading(0.29), false, "Downloading\u2026 29% of 372 MB"},
        {State::notInstalled(), false, "Not downloaded yet, 372 MB"},
        {State::notInstalled(), true, "Not downloaded yet, 372 MB. Read Aloud uses the basic voice until then."},
        {State::queued(), false, "Downloads after the speech model, 372 MB"},
        {State::failed(), true, "Couldn't download the reading voice. Check your connection."},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadingVoice::statusText(c.state, 372, c.systemVoice), c.text);
    EXPECT_EQ(ReadingVoice::readyText(0.42), "Getting the reading voice ready\u2026 42%");
    EXPECT_EQ(ReadingVoice::readyText(0.4299), "Getting the reading voice ready\u2026 42%");
    EXPECT_EQ(ReadingVoice::missingText(372, true),
              "The reading voice is no longer on this computer, so Read Aloud has been switched off. Download it again "
              "(372 MB) to switch Read Aloud back on.");
    EXPECT_EQ(ReadingVoice::missingText(372, false),
              "The reading voice hasn't been downloaded yet, so Read Aloud has been switched off. Download it (372 MB) "
              "to switch Read Aloud on, now or later with the Read Aloud switch in Settings \u203A General.");
    EXPECT_THAT(ReadingVoice::offerText(372), HasSubstr("372 MB, one-time download."));
    EXPECT_EQ(State::downloading(0.42), State::downloading(0.42));
    // The fraction is part of a state's value, so two downloads at different points are not equal.
    EXPECT_NE(State::downloading(0.42), State::downloading(0.43));
    EXPECT_NE(State::queued(), State::notInstalled());
}

TEST(PercentGateTest, OneReportPerWholePercent) {
    PercentGate gate;
    std::vector<double> passed;
    for (double x : {0.42, 0.425, 0.4299, 0.43, 0.43, 0.999, std::nan(""), 1.0})
        if (gate.pass(x)) passed.push_back(x);
    EXPECT_THAT(passed, ElementsAre(0.42, 0.43, 0.999, 1.0));
    PercentGate fresh;
    EXPECT_TRUE(fresh.pass(0));  // the first report always passes
}

// Five reports reach the watcher as three, after a 0 that the script never sent. The watcher reads
// the status line itself, so the state must be updated before the watchers are told.
TEST_F(ReadingVoiceTest, ProgressReachesTheMainLoopOncePerPercentAndStopsShortOfTheEnd) {
    ReadingVoice& reading = makeVoice();
    std::vector<std::pair<double, std::string>> seen;
    reading.addProgressWatcher(foundation::UUID(), [&](double fraction) {
        seen.emplace_back(fraction, reading.statusLine());
    });
    waitForVoice();
    scripts = {[&](const std::function<void(double)>& progress) {
        for (double x : {0.42, 0.425, 0.4299, 0.43, 0.999}) progress(x);
    }};
    reading.requestDownload(false, "a read");
    EXPECT_EQ(reading.state(), State::downloading(0));
    runDownload();
    // The 0.999 arrives as 0.99. The end is not shown by progress but by the state turning to
    // installed, once the download has returned.
    EXPECT_THAT(seen, ElementsAre(std::pair{0.0, std::string("Downloading\u2026 0% of 372 MB")},
                                  std::pair{0.42, std::string("Downloading\u2026 42% of 372 MB")},
                                  std::pair{0.43, std::string("Downloading\u2026 43% of 372 MB")},
                                  std::pair{0.99, std::string("Downloading\u2026 99% of 372 MB")}));
    EXPECT_EQ(reading.state(), State::installed());
    EXPECT_THAT(answers, ElementsAre(true));
    EXPECT_TRUE(settings->naturalVoice.get());
    EXPECT_THAT(lines, Contains("reading voice: download asked for (a read)"));
    // The new voice is loaded for its clips afterwards; the fake pack does not load.
    downloadQueue().runNext();
    settle();
    EXPECT_THAT(lines, Contains(HasSubstr("reading voice: downloaded but didn't load for its clip (")));
}

// The wish and the setting are kept apart: the switch shows on and `readAloudPending` is stored,
// while `readAloud` stays false until there is a voice to read with.
TEST_F(ReadingVoiceTest, SwitchedOnWithoutTheVoiceTurnsOnWhenItIsReady) {
    ReadingVoice& reading = makeVoice();
    reading.applyReadAloudSwitch(true, "Settings \u203A General");
    EXPECT_EQ(lines.at(0), "read aloud: turns on when the reading voice is ready (Settings \u203A General)");
    // Stored rather than only held in memory, so that a later launch can pick the download up
    // again.
    EXPECT_EQ(store.boolValue("readAloudPending"), true);
    EXPECT_FALSE(settings->readAloud.get());
    EXPECT_TRUE(reading.isSwitchOn());
    EXPECT_EQ(reading.readAloudHint(), "Turns on when the reading voice is ready");
    EXPECT_EQ(reading.state(), State::downloading(0));

    // Switched on again while it downloads: no second download.
    reading.applyReadAloudSwitch(true, "Settings \u203A Voice commands");
    runDownload();
    EXPECT_EQ(downloads, 1);
    // Had the second switch asked for its own download, that work would be waiting here too.
    EXPECT_EQ(downloadQueue().waiting(), 1u);  // only the voice's preparation
    EXPECT_TRUE(settings->readAloud.get());
    EXPECT_EQ(store.boolValue("readAloudPending"), false);
    EXPECT_EQ(lines.back(), "read aloud on (the reading voice is ready)");
}

// Two rounds: first the voice is installed, then it is missing but the system voice is allowed in
// its place. Either is enough to turn Read Aloud on without a download.
TEST_F(ReadingVoiceTest, SwitchedOnWithTheVoiceOrTheSystemVoiceTurnsOnAtOnce) {
    for (const bool systemVoice : {false, true}) {
        installed = !systemVoice;
        settings->readAloud = false;
        settings->appleVoiceUntilDownload = systemVoice;
        lines.clear();
        ReadingVoice& reading = makeVoice();
        reading.applyReadAloudSwitch(true, "here");
        EXPECT_TRUE(settings->readAloud.get());
        EXPECT_THAT(lines, ElementsAre("read aloud on (here)"));
        EXPECT_EQ(reading.state().is(Kind::installed), !systemVoice);
    }
    // Lets whatever the switch may have started run before the downloads are counted. Otherwise a
    // zero would prove little.
    settle();
    EXPECT_EQ(downloads, 0);
}

// Goes from the natural voice to the system voice and back. Cancelled requests along the way must
// leave no download behind, so that the single one at the end is the one asked for by
// chooseNaturalVoice(true).
TEST_F(ReadingVoiceTest, TheVoiceChosenInSettingsFetchesTheNaturalOneOrReadsWithTheSystemOne) {
    ReadingVoice& reading = makeVoice();
    reading.applyReadAloudSwitch(true, "Settings \u203A General");
    EXPECT_TRUE(reading.turnOnWhenReady());
    reading.cancelDownload("test");
    // Switched on again after the cancel, so that Read Aloud is waiting once more when the system
    // voice is chosen.
    reading.applyReadAloudSwitch(true, "Settings \u203A General");
    reading.chooseNaturalVoice(false, "Settings \u203A General");
    EXPECT_TRUE(settings->systemVoiceChosen.get());
    EXPECT_TRUE(settings->readAloud.get());  // what waited for the natural voice reads now
    EXPECT_FALSE(reading.turnOnWhenReady());
    EXPECT_THAT(lines, Contains("reading voice: the system voice chosen (Settings \u203A General)"));
    // With the system voice chosen, switching Read Aloud on asks for no download.
    reading.cancelDownload("test");
    settings->readAloud = false;
    reading.applyReadAloudSwitch(true, "here");
    EXPECT_TRUE(settings->readAloud.get());
    EXPECT_EQ(reading.state(), State::notInstalled());

    // Chosen the first time, the natural voice downloads with its progress.
    fake.scripts = {[](const std::function<void(double)>& progress) { progress(0.5); }};
    reading.chooseNaturalVoice(true, "Settings \u203A General");
    EXPECT_FALSE(settings->systemVoiceChosen.get());
    EXPECT_EQ(reading.state(), State::downloading(0));
    runDownload();
    EXPECT_EQ(reading.state(), State::installed());
    EXPECT_EQ(downloads, 1u);
}

// takeVoiceFile returns nothing when the file is accepted and the reason when it is refused. An
// accepted file is kept by its name without the ending; a refused one leaves the former name in
// place and shows an alert.
TEST_F(ReadingVoiceTest, AKokoroVoiceFileBecomesTheReadingVoiceOrIsRefusedInAnAlert) {
    // Set before makeVoice, so the voice is built for the set that takes voice files. The size
    // then follows the pack: 326 MB instead of 372.
    fake.readingPack = KokoroPacks::english();
    installed = true;
    ReadingVoice& reading = makeVoice();
    EXPECT_TRUE(reading.takesVoiceFiles());
    EXPECT_EQ(reading.megabytes(), 326);
    EXPECT_EQ(reading.takeVoiceFile("/voices/af_bella.bin"), std::nullopt);
    EXPECT_EQ(settings->naturalVoiceName.get(), "af_bella");
    EXPECT_EQ(lines.back(), "reading voice: voice af_bella taken from af_bella.bin");
    // The clips were spoken by the former voice, so a change of voice removes them.
    EXPECT_EQ(clipRemovals, 1);
    // The maker's own af_heart is the set's voice: no name to keep.
    EXPECT_EQ(reading.takeVoiceFile("/voices/af_heart.bin"), std::nullopt);
    // An empty name stands for the set's own voice.
    EXPECT_EQ(settings->naturalVoiceName.get(), "");

    // A name is put back first, so that the check after the refusal can tell an unchanged name
    // from a cleared one.
    settings->naturalVoiceName = "af_bella";
    panels.scriptAnswer(0);
    EXPECT_EQ(reading.takeVoiceFile("/voices/af_sky.pt"), "not a voice");
    EXPECT_EQ(settings->naturalVoiceName.get(), "af_bella");
    ASSERT_EQ(panels.alertsShown().size(), 1u);
    EXPECT_EQ(panels.alertsShown()[0].messageText, ReadingVoice::kVoiceFileRefusedTitle);
    EXPECT_EQ(panels.alertsShown()[0].informativeText, "not a voice");

    // Removing the set takes the given voice with it.
    reading.remove();
    // The deletion waits on the queue, so the files and the name are looked at after it has run.
    settleAll();
    EXPECT_EQ(settings->naturalVoiceName.get(), "");
    EXPECT_FALSE(installed);
}

// Switching off ends the wait at once: the waiter hears false and the state goes back before the
// queue has moved. The log shows the order, with the cancel ahead of the switch-off.
TEST_F(ReadingVoiceTest, SwitchedOffWhileWaitingCancelsTheDownload) {
    ReadingVoice& reading = makeVoice();
    reading.applyReadAloudSwitch(true, "Settings \u203A General");
    waitForVoice();
    reading.applyReadAloudSwitch(false, "Settings \u203A General");
    EXPECT_THAT(lines, ElementsAre(HasSubstr("turns on when"), HasSubstr("download asked for"),
                                   "reading voice: download cancelled (Settings \u203A General)",
                                   "read aloud off (Settings \u203A General)"));
    EXPECT_THAT(answers, ElementsAre(false));
    EXPECT_EQ(reading.state(), State::notInstalled());
    EXPECT_FALSE(reading.isSwitchOn());
    // The cancelled request's work finds its token cancelled and downloads nothing.
    settle();
    // An empty queue together with zero downloads shows that the work did run and ended by itself,
    // rather than still waiting to start.
    EXPECT_EQ(downloadQueue().waiting(), 0u);
    EXPECT_EQ(downloads, 0);
    EXPECT_EQ(reading.state(), State::notInstalled());
}

TEST_F(ReadingVoiceTest, AQueuedDownloadWaitsForTheSpeechModelAndCancelsWithoutASound) {
    ReadingVoice& reading = makeVoice();
    reading.cancelDownload("nothing to cancel");  // notInstalled: no line, no answer
    // Added after the cancel above, which had nothing to stop. The waiter stays unanswered until a
    // real request ends.
    waitForVoice();
    EXPECT_THAT(lines, IsEmpty());
    EXPECT_THAT(answers, IsEmpty());

    settings->modelStatus = ModelStatus::loading();
    reading.requestDownload(true, "setup");
    EXPECT_EQ(reading.state(), State::queued());
    EXPECT_EQ(reading.statusLine(), "Downloads after the speech model, 372 MB");
    EXPECT_EQ(lines.back(), "reading voice: download asked for (setup), after the speech model");
    // Time alone must not start the download while the model is still loading, however often the
    // wait looks again.
    dispatcher.loop().advance(3.5);
    EXPECT_EQ(downloadQueue().waiting(), 0u);
    reading.cancelDownload("Settings \u203A General");
    EXPECT_EQ(lines.back(), "reading voice: download cancelled (Settings \u203A General)");
    EXPECT_THAT(answers, ElementsAre(false));
    // The model becoming ready after the cancel must not bring the cancelled request back to life.
    settings->modelStatus = ModelStatus::ready();
    dispatcher.loop().advance(3);
    EXPECT_EQ(downloadQueue().waiting(), 0u);

    // Queued again, the download starts within a second of the model being ready.
    settings->modelStatus = ModelStatus::failed("offline");
    reading.requestDownload(true, "launch, resumed");
    dispatcher.loop().advance(2);
    EXPECT_EQ(reading.state(), State::queued());
    settings->modelStatus = ModelStatus::ready();
    dispatcher.loop().advance(1);
    EXPECT_EQ(reading.state(), State::downloading(0));
    EXPECT_EQ(downloadQueue().waiting(), 1u);
}

// A request can arrive while an earlier download is still running. The earlier one is told to stop
// but may go on reporting and even finish, and neither may touch the state that now belongs to the
// second request.
TEST_F(ReadingVoiceTest, ASecondRequestIgnoresWhatTheFirstDownloadStillReports) {
    ReadingVoice& reading = makeVoice();
    bool firstCancelled = false;
    std::vector<double> seen;
    // The first script asks again from inside its own download, which puts the second request
    // exactly in the middle of the first without threads.
    scripts = {[&](const std::function<void(double)>& progress) {
                   reading.requestDownload(false, "again");  // arrives while the first one runs
                   // Read inside the script, because the current token is that of the work being
                   // run. Outside, it would not tell about this download.
                   firstCancelled = foundation::CancellationToken::current().isCancelled();
                   progress(0.5);  // and the first one still finishes
               },
               [&](const std::function<void(double)>& progress) { progress(0.3); }};
    reading.requestDownload(false, "first");
    runDownload();
    reading.addProgressWatcher(foundation::UUID(), [&](double x) { seen.push_back(x); });
    EXPECT_TRUE(firstCancelled);
    // Still 0 and not installed: the late 0.5 and the first download's normal end were both
    // ignored.
    EXPECT_EQ(reading.state(), State::downloading(0));
    runDownload();
    EXPECT_THAT(seen, ElementsAre(0.3));
    EXPECT_EQ(reading.state(), State::installed());
    EXPECT_EQ(downloads, 2);
}

// Read Aloud is on with the Apple voice and the natural voice is on its way. The failure must give
// up the wait and answer the waiter, but leave Read Aloud reading as before.
TEST_F(ReadingVoiceTest, AFailedDownloadLeavesReadAloudAsItWas) {
    settings->readAloud = true;
    settings->appleVoiceUntilDownload = true;
    ReadingVoice& reading = makeVoice();
    reading.applySetupChoice(true);
    // The setup choice queues behind the speech model, so the model has to be ready or runDownload
    // would have nothing to run.
    settings->modelStatus = ModelStatus::ready();
    EXPECT_TRUE(reading.turnOnWhenReady());
    waitForVoice();
    scripts = {[](const std::function<void(double)>&) { throw std::runtime_error("The network connection was lost."); }};
    runDownload();
    EXPECT_EQ(lines.back(),
              "reading voice: download failed (The network connection was lost.); Read Aloud stays as it was");
    EXPECT_EQ(reading.state(), State::failed());
    EXPECT_FALSE(reading.turnOnWhenReady());
    EXPECT_THAT(answers, ElementsAre(false));
    EXPECT_TRUE(settings->readAloud.get());
    EXPECT_EQ(reading.statusLine(), "Couldn't download the reading voice. Check your connection.");
    // Try Again downloads at once.
    reading.fetch("Settings \u203A General, Try Again");
    runDownload();
    EXPECT_EQ(reading.state(), State::installed());
    // Once the natural voice is here, the stopgap with the Apple voice ends.
    EXPECT_FALSE(settings->appleVoiceUntilDownload.get());
}

// Yes stores the choice, queues the download and lets Read Aloud wait for it. No takes back all
// three.
TEST_F(ReadingVoiceTest, SetupChoiceStoresItAndWaitsOrCancels) {
    ReadingVoice& reading = makeVoice();
    reading.applySetupChoice(true);
    EXPECT_EQ(store.boolValue("readingVoiceAtSetup"), true);
    EXPECT_EQ(reading.state(), State::queued());
    EXPECT_EQ(store.boolValue("readAloudPending"), true);
    reading.applySetupChoice(false);
    EXPECT_EQ(store.boolValue("readingVoiceAtSetup"), false);
    EXPECT_EQ(store.boolValue("readAloudPending"), false);
    EXPECT_EQ(reading.state(), State::notInstalled());
    EXPECT_EQ(lines.back(), "reading voice: download cancelled (setup)");
    // The voice was built while nothing was installed, so reaching the installed state shows that
    // the choice looks at the disk again. With the voice there, nothing is left to wait for.
    installed = true;
    reading.applySetupChoice(true);
    EXPECT_EQ(reading.state(), State::installed());
    EXPECT_FALSE(reading.turnOnWhenReady());
}

// Reading stops, the switch goes off and the state changes before remove returns, while the files
// and clips go later on the queue. That keeps a read from starting on a voice that is about to
// vanish.
TEST_F(ReadingVoiceTest, RemoveDeletesTheVoiceAndItsClipsAndSwitchesReadAloudOff) {
    installed = true;
    settings->readAloud = true;
    ReadingVoice& reading = makeVoice();
    reading.remove();
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(settings->readAloud.get());
    EXPECT_EQ(reading.state(), State::notInstalled());
    settleAll();
    EXPECT_FALSE(installed);
    EXPECT_EQ(clipRemovals, 1);
    EXPECT_EQ(lines.back(), "reading voice: removed (372 MB freed), Read Aloud off");

    installed = true;
    // The files were put back behind the voice's back, so it has to look at the disk before there
    // is something to remove.
    reading.refreshInstalled();
    deleteError = "refusing to delete /somewhere";
    reading.remove();
    settleAll();
    EXPECT_EQ(lines.back(), "reading voice: remove failed (refusing to delete /somewhere)");
    // Still one, from the first removal: when the voice can't be deleted, its clips are kept with
    // it.
    EXPECT_EQ(clipRemovals, 1);
    EXPECT_EQ(reading.state(), State::installed());  // taken from the disk again
}

// Removing the voice while it downloads cancels the download first: it never finishes into a
// voice that was just deleted, and the deletion runs after it has stopped.
TEST_F(ReadingVoiceTest, RemoveCancelsARunningDownloadBeforeDeleting) {
    ReadingVoice& reading = makeVoice();
    waitForVoice();
    reading.requestDownload(false, "a read");
    ASSERT_EQ(reading.state(), State::downloading(0));
    reading.remove();
    EXPECT_EQ(reading.state(), State::notInstalled());
    EXPECT_THAT(lines, Contains("reading voice: download cancelled (the voice removed)"));
    EXPECT_THAT(answers, ElementsAre(false));
    settleAll();
    EXPECT_EQ(downloads, 0u);  // the cancelled download stopped before fetching anything
    EXPECT_EQ(reading.state(), State::notInstalled());
    // The removal still runs to its end although no voice had been installed yet.
    EXPECT_EQ(clipRemovals, 1);
    EXPECT_EQ(lines.back(), "reading voice: removed (372 MB freed), Read Aloud off");
}

// Each row is one launch, with the settings and disk as found and what must follow. Apart from the
// missing voice, the rows show the situations that keep Read Aloud on or have nothing to switch
// off.
TEST_F(ReadingVoiceTest, LaunchSettlesReadAloudWithTheVoiceOnDisk) {
    const struct {
        const char* name;
        bool readAloud, installed, allowed, pending, systemVoice, offered, onboarded;
        bool readAloudAfter;
        const char* alert;  // shown 1 s after the launch; empty: none
        const char* line;   // the reconcile's own line; empty: none
    } cases[] = {
        {"voice gone", true, false, true, false, false, true, true, false, "Read Aloud is off",
         "reading voice: missing at launch with Read Aloud on; Read Aloud switched off, warning shown"},
        {"voice installed", true, true, true, false, false, true, true, true, "", ""},
        {"read aloud off", false, false, true, false, false, true, true, false, "", ""},
        {"download waited for", true, false, true, true, false, true, true, true, "",
         "reading voice: picking up the download that Read Aloud waits for"},
        {"system voice until the download", true, false, true, false, true, true, true, true, "", ""},
        {"first launch after the update", true, false, true, false, false, false, true, true,
         "A better reading voice is here",
         "reading voice: updated with Read Aloud on and no reading voice; keeps the Apple voice, offering the "
         "download"},
        {"not onboarded yet", true, false, true, false, false, false, false, true, "", ""},
        {"natural voice switched off", true, false, false, false, false, true, true, true, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings->readAloud = c.readAloud;
        settings->readAloudPending = c.pending;
        settings->appleVoiceUntilDownload = c.systemVoice;
        settings->hasOfferedDownload = c.offered;
        settings->onboarded = c.onboarded;
        settings->modelStatus = ModelStatus::ready();
        installed = c.installed;
        allowed = c.allowed;
        lines.clear();
        desktop::MemoryPanels shown;
        // Answers the second button, "Not now", so no row starts a download from its alert.
        shown.scriptAnswer(1);
        alerts = &shown;
        ReadingVoice& reading = makeVoice();
        reading.reconcileAtLaunch();
        EXPECT_EQ(settings->readAloud.get(), c.readAloudAfter);
        // Holds for every row, including the launch before onboarding, which had not made the
        // offer: after one launch the update offer is no longer due.
        EXPECT_TRUE(settings->hasOfferedDownload.get());
        if (*c.line) EXPECT_THAT(lines, Contains(c.line));
        else EXPECT_THAT(lines, IsEmpty());
        // The two steps stand on either side of the one second delay: nothing at 0.9 s, and the
        // alert at 1.1 s.
        dispatcher.loop().advance(0.9);
        EXPECT_THAT(shown.alertsShown(), IsEmpty());
        dispatcher.loop().advance(0.2);
        std::vector<std::string> titles;
        for (const auto& alert : shown.alertsShown()) titles.push_back(alert.messageText);
        if (*c.alert) EXPECT_THAT(titles, ElementsAre(c.alert));
        else EXPECT_THAT(titles, IsEmpty());
        // The voice goes before `shown`, whose address it was given. The queue is then emptied, so
        // that the download picked up by one row can't run into the next.
        voice.reset();
        while (downloadQueue().waiting()) downloadQueue().runNext();
        settle();
    }
}

// The warning tells a voice that went missing from one that never came, from what earlier starts
// and downloads saw, not from the launch that finds it absent.
TEST_F(ReadingVoiceTest, TheMissingVoiceWarningSaysWhetherTheVoiceWasEverHere) {
    const struct {
        const char* name;
        bool installedAtAnEarlierStart, downloadedThenRemovedByHand;
        const char* says;
    } cases[] = {
        {"never downloaded", false, false, "hasn't been downloaded yet"},
        {"installed at an earlier start, files gone", true, false, "no longer on this computer"},
        {"downloaded, files gone", false, true, "no longer on this computer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, since the settings are shared and the mark left by one case would
        // change the wording in the next.
        settings->readingVoiceDownloaded = false;
        installed = c.installedAtAnEarlierStart;
        if (c.downloadedThenRemovedByHand) {
            makeVoice().requestDownload(false, "a read");
            runDownload();
        } else {
            // Building the voice is enough: a start that finds it installed leaves the mark that
            // it was here.
            makeVoice();
        }
        // The files disappear between two starts, without remove, which is what the warning is
        // about.
        installed = false;
        settings->readAloud = true;
        settings->hasOfferedDownload = true;
        settings->modelStatus = ModelStatus::ready();
        desktop::MemoryPanels shown;
        shown.scriptAnswer(1);
        alerts = &shown;
        // A second voice over the same settings plays the next launch. Only what the first one
        // stored can tell it that the voice was ever here.
        makeVoice().reconcileAtLaunch();
        dispatcher.loop().advance(1);
        ASSERT_EQ(shown.alertsShown().size(), 1u);
        EXPECT_THAT(shown.alertsShown()[0].informativeText, HasSubstr(c.says));
        // `shown` ends with this round, so the pointer goes back to the fixture's own panels.
        alerts = &panels;
        voice.reset();
        settle();
    }
}

// Accepting the download from the warning has to undo the switch-off: Read Aloud is off when the
// alert appears, waits while the voice downloads and is on again at the end.
TEST_F(ReadingVoiceTest, TheMissingVoiceWarningOffersTheDownload) {
    settings->readAloud = true;
    settings->hasOfferedDownload = true;
    settings->modelStatus = ModelStatus::ready();
    ReadingVoice& reading = makeVoice();
    // Answers the first button, "Download". The answer is scripted before the clock moves, because
    // the alert is shown and answered within advance.
    panels.scriptAnswer(0);
    reading.reconcileAtLaunch();
    dispatcher.loop().advance(1);
    ASSERT_EQ(panels.alertsShown().size(), 1u);
    const appkit::Alert& alert = panels.alertsShown()[0];
    EXPECT_EQ(alert.informativeText, reading.missingText());
    EXPECT_THAT(alert.buttons, ElementsAre("Download", "Not now"));
    EXPECT_THAT(lines, Contains("reading voice missing warning: Download"));
    EXPECT_TRUE(reading.turnOnWhenReady());
    EXPECT_EQ(reading.state(), State::downloading(0));
    runDownload();
    EXPECT_TRUE(settings->readAloud.get());
}

// With onboarding done, Read Aloud on and no offer made yet, this is the first launch after the
// update. Declining keeps Read Aloud on with the system voice, and the status line says so until
// the voice is downloaded.
TEST_F(ReadingVoiceTest, TheUpdateOfferAnsweredNotNowKeepsTheSystemVoice) {
    settings->readAloud = true;
    settings->onboarded = true;
    settings->modelStatus = ModelStatus::ready();
    ReadingVoice& reading = makeVoice();
    panels.scriptAnswer(1);
    reading.reconcileAtLaunch();
    dispatcher.loop().advance(1);
    ASSERT_EQ(panels.alertsShown().size(), 1u);
    EXPECT_EQ(panels.alertsShown()[0].informativeText, reading.offerText());
    EXPECT_THAT(lines, Contains("reading voice offer: Not now"));
    EXPECT_TRUE(settings->readAloud.get());
    EXPECT_TRUE(settings->appleVoiceUntilDownload.get());
    EXPECT_EQ(reading.statusLine(), "Not downloaded yet, 372 MB. Read Aloud uses the basic voice until then.");
    EXPECT_EQ(reading.state(), State::notInstalled());
}

// The hint is built from the stored phrases, not from fixed words. While Read Aloud is on, the
// wake phrase is followed by "stop", so "Hey Quendra" gives "Hey Quendra stop".
TEST_F(ReadingVoiceTest, TheHintNamesTheUsersPhrases) {
    settings->readPhrase = "Quendra read";
    settings->wakePhrase = "Hey Quendra";
    ReadingVoice& reading = makeVoice();
    EXPECT_EQ(reading.readAloudHint(), "Say \u201CQuendra read\u201D to hear the selected text or the newest reply.");
    settings->readAloud = true;
    EXPECT_EQ(reading.readAloudHint(), "Press the shortcut or Esc to stop, or say \u201CHey Quendra stop\u201D.");
    for (const std::string& text : {reading.readAloudHint(), reading.offerText(), reading.missingText(),
                                    ReadingVoice::readyText(0.5), ReadingVoice::statusText(State::installed(), 372, false)}) {
        EXPECT_THAT(text, ::testing::Not(HasSubstr(NaturalVoice::english().voice)));
        EXPECT_THAT(text, ::testing::Not(HasSubstr("\u2014")));
    }
}

}  // namespace
}  // namespace quendra

namespace quendra {
namespace {

// The real pack download from the generated pack on a local test hub, on the held queue.
class ReadingVoiceDownload : public testing::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        make();
        // Written to the path the repository has on the real hub, so the download code asks the
        // local hub for the same path it would use online.
        mlbundle::writePocketBundles(folder.path() / "hub" / velomir::remotePath(velomir::Repo::pocketTts));
        hub = std::make_unique<testhub::TestHub>(folder.path() / "hub");
        // Packs and clips go to the test's temporary folder, so an installed voice of the user is
        // neither found nor overwritten.
        environment.set("QUENDRA_POCKET_DIR", (folder.path() / "packs").string());
        environment.set("QUENDRA_CLIP_DIR", (folder.path() / "clips").string());
        environment.set("QUENDRA_POCKET_VOICE", std::nullopt);
        // Starts from the scripted services and replaces two of them, the installed check and the
        // download, with the real ones. The queue, clock and log stay under the test's control.
        auto services = fake.services(*settings);
        services.isInstalled = &NaturalVoice::isInstalled;
        services.download = [this](const NaturalVoice::Pack& pack, const std::function<void(double)>& progress) {
            // Both sources are the local hub, so falling back from one to the other still does not
            // reach the network.
            const ModelSources sources{hub->baseURL(), hub->baseURL()};
            const std::function<void(double)> report = [&](double fraction) {
                // The voice hears of the progress before the hook runs, so a cancel from the hook
                // comes after that report.
                progress(fraction);
                if (duringDownload) duringDownload();
            };
            NaturalVoice::download(pack, report, sources);
        };
        voice = std::make_unique<ReadingVoice>(services);
    }

    // Declared first and so destroyed last, after the hub that serves from it.
    testhub::TemporaryFolder folder;
    testhub::ScopedEnvironment environment;
    std::unique_ptr<testhub::TestHub> hub;
    testing::ScriptedReadingVoice fake;
    std::unique_ptr<ReadingVoice> voice;
    std::function<void()> duringDownload;  // after each progress report
};

// The whole way with a real pack: the switch asks for it, the pack is fetched and installed, Read
// Aloud turns on, and a second piece of queued work loads the voice to make its clips.
TEST_F(ReadingVoiceDownload, TheSwitchDownloadsThePackTurnsReadAloudOnAndMakesItsClips) {
    voice->applyReadAloudSwitch(true, "Settings \u203A General");
    std::vector<double> seen;
    voice->addProgressWatcher(foundation::UUID(), [&](double fraction) { seen.push_back(fraction); });
    fake.runDownload();
    EXPECT_EQ(voice->state(), ReadingVoice::State::installed());
    EXPECT_TRUE(NaturalVoice::isInstalled(NaturalVoice::english()));
    EXPECT_TRUE(settings->readAloud.get());
    // One report per whole percent allows at most 101 values, 0 to 100, however many the download
    // sends. They may not go backwards, and the last stays at or below 0.99.
    EXPECT_LE(seen.size(), 101u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_LE(seen.back(), 0.99);
    // Loaded once for its ready-made clips.
    fake.downloadQueue().runNext();
    fake.settle();
    EXPECT_THAT(fake.lines, ::testing::Not(Contains(HasSubstr("didn't load"))));
    EXPECT_THAT(PocketRead::missingClips(NaturalVoice::english()), IsEmpty());
    // The pack was really loaded for its clips, so it is released before the fixture and its
    // folder go away.
    fake.pocket.unload("en", "test over");
}

// A cancel also ends the real download early, and that end must not be logged as a failed
// download: the state goes to not installed, not to failed.
TEST_F(ReadingVoiceDownload, ACancelDuringTheDownloadStopsItWithoutAFailure) {
    voice->requestDownload(false, "a read");
    std::vector<bool> answers;
    voice->addWaiter([&](bool ready) { answers.push_back(ready); });
    // The cancel comes in the middle of the download's reports, as the main loop would run it.
    bool cancelled = false;
    duringDownload = [&] {
        // exchange returns the old value, so the first report cancels and later ones do nothing.
        // Without it, each further report would ask for another cancel.
        if (!std::exchange(cancelled, true)) voice->cancelDownload("Settings \u203A General");
    };
    fake.runDownload();
    EXPECT_TRUE(cancelled);
    EXPECT_THAT(answers, ElementsAre(false));
    EXPECT_EQ(voice->state(), ReadingVoice::State::notInstalled());
    EXPECT_FALSE(NaturalVoice::isInstalled(NaturalVoice::english()));
    EXPECT_THAT(fake.lines, ::testing::Not(Contains(HasSubstr("download failed"))));
    EXPECT_EQ(fake.lines.back(), "reading voice: download cancelled (Settings \u203A General)");
}

}  // namespace
}  // namespace quendra
