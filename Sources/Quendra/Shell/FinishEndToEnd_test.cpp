// Whole dictations through the application delegate on the in-memory desktop: the dictation key
// held over the microphone's scripted speech, recognized by the generated recognizer set (fetched
// from the local test hub into the models cache), finished by the rules and pasted into "Notes";
// the privacy command; a kept cancelled recording.
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/FoundationModels/LocalModelAddress.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Dictation/DictationTestDesktop.hpp"
#include "Sources/Quendra/Dictation/OutcomeRecord.hpp"
#include "Sources/Quendra/Finishing/LocalModelSettings.hpp"
#include "Sources/Quendra/Finishing/RulePass.hpp"
#include "Sources/Quendra/History/History.hpp"
#include "Sources/Quendra/Shell/AppDelegate.hpp"
#include "Sources/Quendra/Transcription/ModelSource.hpp"
#include "Sources/Quendra/Transcription/Transcriber.hpp"
#include "Velomir/ASR/Parakeet/AsrModels.hpp"
#include "Velomir/ASR/Parakeet/testdata/ScriptedRecognizerSet.hpp"
#include "Velomir/ModelHub/Repo.hpp"
#include "tools/fakechat/FakeChatServer.hpp"
#include "tools/testhub/TestHub.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>

namespace quendra::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using velomir::testing::Slot;

constexpr int32_t kNotesPid = 730;

class FinishEndToEnd : public DictationFixture {
protected:
    void SetUp() override {
        DictationFixture::SetUp();
        notes = frontApp(kNotesPid, "org.gnome.Notes", "Notes");
        delegate = std::make_unique<AppDelegate>(*settings, desktop.dispatcher().mainLoop(), desktop.languages());
        history = std::make_unique<History>(home.root() / "data" / "Quendra", std::nullopt,
                                            [](const std::string&) {}, desktop.dispatcher().mainLoop());
        records = center.addObserver(dictationHeardNotification, [this](const foundation::Notification& note) {
            outcomes.push_back(*note.value<std::string>("outcome"));
        });
    }
    void TearDown() override {
        delegate.reset();
        history->waitForWrites();
        DictationFixture::TearDown();
    }

    // The microphone says `tokens` (scripted frames) within `seconds`; the delegate's pipeline
    // recognizes with `recognize`, or with the generated recognizer set.
    void startDelegate(double seconds, const std::vector<velomir::testing::ScriptedToken>& tokens,
                       std::function<FinishPipeline::Recognition(const std::vector<float>&)> recognize = {}) {
        coreaudio::MicrophoneFeed feed;
        feed.samples = velomir::testing::scriptedSamples(size_t(seconds * 16000), tokens);
        feed.totalFrames = feed.samples.size();  // then the microphone goes quiet
        add(devices::builtIn, feed);
        hardware().setDefaultInput(devices::builtIn.uid);
        if (!recognize)
            recognize = [this](const std::vector<float>& samples) {
                auto [text, scores] = transcriber.transcribeScored(samples);
                return FinishPipeline::Recognition{text, scores};
            };
        auto& keeper = delegate->cancelKeep(bar, desktop.dispatcher());
        delegate->startDictation(
            ground(&keeper), connecting(),
            FinishPipeline::Services{desktop.pasteboards().general(), center, std::move(recognize), [] { return std::string("ultra"); },
                                     [] { return foundation::SystemProcessInfo::shared().residentBytes(); },
                                     [this](HistoryItem item) { history->append(std::move(item)); },
                                     {}, {}, {}, {}, {}, {}, {}, {}, {}, {}});
        delegate->dictation()->core().setModelReady(true);
    }
    // The dictation key held for `seconds`, then everything the finish does.
    void hold(double seconds) {
        delegate->hotkeyPressed();
        advance(seconds);
        delegate->dictation()->release().hotkeyReleased();
        advance(3);
    }
    // A recording of `seconds` cancelled with Esc; the log lines of the cancel and the keep.
    std::vector<std::string> cancelAfter(double seconds) {
        delegate->hotkeyPressed();
        advance(seconds);
        newLogLines();
        delegate->dictation()->release().cancelRecording("Esc");
        advance(3);
        return newLogLines();
    }
    std::string historyFile() {
        history->waitForWrites();
        const auto file = home.root() / "data" / "Quendra" / "history.jsonl";
        return std::filesystem::exists(file) ? foundation::readFileText(file) : "";
    }
    std::string field() { return desktop.field(notes.field).value; }

    std::unique_ptr<testhub::TestHub> hub = [this] {
        const auto served = home.root() / "hub";
        velomir::testing::writeScriptedRepository(served / velomir::remotePath(velomir::Repo::parakeetUltra),
                                                  velomir::AsrModelVersion::ultra);
        return std::make_unique<testhub::TestHub>(served);
    }();
    Transcriber transcriber{velomir::AsrModelVersion::ultra, [this](velomir::AsrModelVersion version) {
                                return downloadSpeechModel("speech model", version,
                                                           ModelSources{hub->baseURL(), hub->baseURL()});
                            }};
    desktop::MemoryDesktop::LaunchedApp notes;
    std::unique_ptr<AppDelegate> delegate;
    std::unique_ptr<History> history;
    foundation::NotificationCenter center;
    foundation::ObserverToken records;
    std::vector<std::string> outcomes;
};

TEST_F(FinishEndToEnd, HeldTwoSecondsTheWordsArePastedIntoNotes) {
    startDelegate(2, {{10, Slot::hel}, {11, Slot::lo}, {14, Slot::world}, {15, Slot::fullStop}});
    desktop.pasteboards().general().setString("the user's clipboard");
    newLogLines();
    hold(2);
    EXPECT_EQ(field(), "Hello world.");
    EXPECT_FALSE(hub->requests().empty());  // the recognizer set came from the hub
    EXPECT_EQ(desktop.pasteboards().general().string(), "the user's clipboard");
    EXPECT_THAT(historyFile(), HasSubstr("\"raw\":\"Hello world.\""));
    const auto log = newLogLines();
    EXPECT_THAT(log, Contains(MatchesRegex("mic=-?[0-9]+\\.[0-9][0-9]s live=-?[0-9]+\\.[0-9][0-9]s audio=[0-9]+\\.[0-9]s "
                                           "asr=[0-9]+ms cleanup=[0-9]+ms via=rules level=light app=Notes words=2 "
                                           "mem=[0-9]+MB")));
    EXPECT_THAT(log, Contains(MatchesRegex("  mic-levels: .+")));
    EXPECT_THAT(log, Not(Contains(MatchesRegex("  raw: .*"))));
    EXPECT_EQ(std::count(log.begin(), log.end(), "first successful dictation"), 1);
    EXPECT_THAT(outcomes, ElementsAre("pasted"));
    EXPECT_EQ(delegate->state(), DictationState::idle());

    hold(2);  // the same words again: no second first dictation
    EXPECT_THAT(newLogLines(), Not(Contains("first successful dictation")));
    EXPECT_EQ(field(), "Hello world. Hello world.");
}

// At the Smart level with a model server on this computer: the log names its model, the rewrite
// the fact guard lets through is pasted and one that adds a number is not. With no server the
// rules' text is pasted at once.
TEST_F(FinishEndToEnd, AtSmartTheModelServersRewriteIsPastedWhenTheFactGuardTakesIt) {
    settings->cleanup.set(CleanupLevel::smart);
    std::atomic<bool> addNumber = false;  // read on the server's thread
    fakechat::FakeChatServer server([&addNumber](const fakechat::Request& request) {
        if (request.path == "/v1/models") return fakechat::Reply::ollamaModels({"qwen2.5:3b"});
        std::string text = fakechat::userMessage(request);  // empty for the warm-up
        if (auto at = text.find("Dictation:\n"); at != std::string::npos) text.erase(0, at + 11);
        text = unicode::replacingOccurrences(text, "Tuesday, no wait, ", "");
        return fakechat::Reply::ollamaStream(addNumber ? unicode::replacingOccurrences(text, "the cafe", "cafe 12") : text);
    });
    settings->localModelURL.set(server.baseURL());
    const std::string said = "Let's meet on Tuesday, no wait, Thursday at the cafe.";
    const std::string rewrite = "Let's meet on Thursday at the cafe.";
    startDelegate(2, {}, [said](const std::vector<float>&) { return FinishPipeline::Recognition{said, {}}; });
    {
        LocalModelLink link(*settings);
        newLogLines();
        hold(2);
        EXPECT_EQ(field(), rewrite);
        auto log = newLogLines();
        EXPECT_THAT(log, Contains("language model: qwen2.5:3b at " + server.baseURL()));
        EXPECT_THAT(log, Contains(HasSubstr("via=ai for \"no wait\"")));

        addNumber = true;
        hold(2);  // each paste goes after the one before
        EXPECT_EQ(field(), rewrite + " " + applyRules(said));
        EXPECT_THAT(newLogLines(), Contains(HasSubstr("via=rules (ai facts changed (number)) level=smart")));

        settings->localModelURL.set(fakechat::refusingAddress());
        hold(2);
        EXPECT_EQ(field(), rewrite + " " + applyRules(said) + " " + applyRules(said));
        log = newLogLines();
        EXPECT_THAT(log, Contains(MatchesRegex("language model: no model server answers at http://127.0.0.1:[0-9]+")));
        EXPECT_THAT(log, Contains(HasSubstr("via=rules level=smart")));
    }
    useLocalModel(LocalModelChoice::from(foundationmodels::kDefaultLocalModelAddress, ""));
}

// The privacy command said after the command word, switched on: listening goes off, the command
// is logged and recorded, nothing is pasted.
TEST_F(FinishEndToEnd, ThePrivacyCommandTurnsListeningOff) {
    settings->privacyCommandOn.set(true);
    settings->listenTest.set(true);
    const std::string said = settings->wakePhrase.get() + ", privacy on.";
    startDelegate(2, {}, [said](const std::vector<float>&) { return FinishPipeline::Recognition{said, {}}; });
    newLogLines();
    hold(2);
    EXPECT_THAT(lines("privacy:"), ElementsAre("privacy: wake phrase listening off (voice command)"));
    EXPECT_THAT(logText(), HasSubstr("] voice command: privacy: listening off (audio="));
    EXPECT_THAT(logText(), MatchesRegex("(.|\n)*voice command: [^\n]* asr=[0-9]+ms cmd=[0-9]+ms\\)\n(.|\n)*"));
    EXPECT_THAT(outcomes, ElementsAre("command:privacy"));
    EXPECT_FALSE(settings->listenTest);
    EXPECT_EQ(field(), "");
    EXPECT_EQ(delegate->state(), DictationState::idle());
}

// The delegate's own services: the end phrase that finished the dictation is counted in the
// application folder's phrase statistics, and the learner watches the field the words went into.
TEST_F(FinishEndToEnd, TheDelegateCountsTheEndPhraseAndWatchesTheField) {
    const std::string phrase = settings->activeFinishPhrase();
    ASSERT_FALSE(phrase.empty());
    const std::string said = "I use zeta form daily, " + phrase + ".";
    startDelegate(2, {}, [said](const std::vector<float>&) { return FinishPipeline::Recognition{said, {}}; });
    newLogLines();
    hold(2);
    EXPECT_EQ(field(), "I use zeta form daily");
    const auto stats = home.root() / "data" / "Quendra" / "phrase-stats.json";
    ASSERT_TRUE(std::filesystem::exists(stats));
    const auto entries = nlohmann::json::parse(foundation::readFileText(stats));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["kind"], "end");
    EXPECT_EQ(entries[0]["phrase"], phrase);
    EXPECT_EQ(entries[0]["hits"], 1);
    EXPECT_THAT(logText(), HasSubstr("learn: watching the field in Notes"));

    // The next press has the learner look at the field it watches: the fix typed since is learned.
    desktop.field(notes.field).value = "I use ZetaForm daily";
    delegate->hotkeyPressed();
    advance(1);
    EXPECT_THAT(logText(), Not(HasSubstr("learn: typing paused")));
    EXPECT_THAT(logText(), HasSubstr("learn: checked the field in Notes: 1 new"));
}

// A 12 s recording cancelled with Esc is kept: recognized, finished, stored, not pasted; Paste
// anyway pastes it. 10.0 s keeps nothing.
TEST_F(FinishEndToEnd, ALongCancelledRecordingIsKeptForALaterPaste) {
    settings->showOverlay.set(true);
    startDelegate(12, {{100, Slot::hel}, {101, Slot::lo}, {104, Slot::world}, {106, Slot::again}, {107, Slot::fullStop}});
    const auto log = cancelAfter(12.5);  // the microphone gives 12 s
    EXPECT_THAT(log, Contains("recording cancelled (Esc)"));
    EXPECT_THAT(log, Contains("cancelled after 12.0s of audio: kept, transcribing it; nothing pasted"));
    EXPECT_THAT(log, Contains("cancelled (Esc): 3 words kept, not pasted (Paste Last Dictation, History)"));
    EXPECT_EQ(field(), "");
    EXPECT_THAT(historyFile(), HasSubstr("\"cancelled\":true"));
    EXPECT_EQ(delegate->dictation()->core().lastText, "Hello world again.");
    ASSERT_TRUE(bar.cancelledTapped);
    bar.cancelledTapped(CancelledNotice::Button::pasteAnyway);
    advance(1);
    EXPECT_THAT(lines("cancelled: paste anyway"), ElementsAre("cancelled: paste anyway (18 chars)"));
    EXPECT_EQ(field(), "Hello world again.");
}

TEST_F(FinishEndToEnd, TenSecondsCancelledKeepNothing) {
    startDelegate(10, {{100, Slot::hel}, {101, Slot::lo}});
    const auto log = cancelAfter(10.5);
    EXPECT_THAT(log, Contains("recording cancelled (Esc)"));
    EXPECT_THAT(log, Not(Contains(HasSubstr("kept"))));
    EXPECT_FALSE(bar.cancelledTapped);
    EXPECT_FALSE(delegate->dictation()->core().lastText);
}

// The read phrase at the end of a dictation reads the selection aloud, nothing pasted; with Read
// Aloud off it says how to turn it on instead.
TEST_F(FinishEndToEnd, TheReadPhraseReadsTheSelectionOrSaysReadAloudIsOff) {
    auto& text = desktop.field(notes.field);
    text.value = "Hello there";
    text.selectionLength = text.value.size();
    const std::string said = settings->readPhrase.get() + ".";
    startDelegate(2, {}, [said](const std::vector<float>&) { return FinishPipeline::Recognition{said, {}}; });
    settings->readAloud.set(true);
    newLogLines();
    hold(2);
    EXPECT_THAT(lines("read aloud: "), ElementsAre("read aloud: 11 chars from selection"));
    EXPECT_THAT(speaker.spoken, ElementsAre("Reading. Hello there"));
    EXPECT_THAT(outcomes, ElementsAre("read-aloud"));
    EXPECT_EQ(field(), "Hello there");
    speaker.finishReading();

    settings->readAloud.set(false);
    hold(2);
    EXPECT_THAT(lines("read command heard"), ElementsAre("read command heard but Power Read is off: said so"));
    EXPECT_THAT(speaker.spoken, ElementsAre("Reading. Hello there", "Power Read is off. Turn it on in Settings."));
    EXPECT_EQ(field(), "Hello there");
}

}  // namespace
}  // namespace quendra::testing
