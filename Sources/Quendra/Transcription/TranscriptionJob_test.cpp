/*
 * Exercises the job with fake transcribers on real threads, while the test's own thread plays the
 * main loop by pumping a manual run loop. Nothing a worker posts takes effect until a test pumps,
 * so state can be checked both before and after delivery. The fixture supplies the in-memory
 * settings, the log capture and the pumping helpers. The later tests put the real window over such
 * a job, on an offscreen Qt application.
 */
#include "Sources/Quendra/Transcription/TranscriptionJob.hpp"

#include "Platform/AppKit/Pasteboard.hpp"
#include "Platform/Desktop/MemoryAppKit.hpp"
#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/Foundation/ManualRunLoop.hpp"
#include "Sources/Quendra/Basics/OffscreenQtApplication.hpp"
#include "Sources/Quendra/Basics/WrappingCheck.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Transcription/TranscribeWindow.hpp"

#include <QApplication>
#include <QLabel>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace quendra {
namespace {

using Stage = FileTranscription::Stage;

// Words start 0.3 s apart and take speakers in turn: with 3 speakers they get 1, 2, 3, 1 and so
// on, with 0 they get none. The default figures are chosen to show rounding: 75.4 is logged as 75s
// and 9.87 as 9.9s.
Transcript transcriptOf(int words, int speakers, double duration = 75.4, double seconds = 9.87) {
    Transcript transcript;
    transcript.source = "/files/talk.M4A";
    transcript.duration = duration;
    transcript.processingTime = seconds;
    transcript.speakerCount = speakers;
    for (int i = 0; i < words; ++i)
        transcript.words.push_back({"word", i * 0.3, i * 0.3 + 0.2, speakers > 0 ? std::optional<int>(i % speakers + 1) : std::nullopt});
    return transcript;
}

class TranscriptionJobTest : public ::testing::Test {
protected:
    // The job refers to the fixture's store, loop and log, so it must be destroyed before the
    // fixture; a local in the test body is. `logged` needs no lock, because the job logs only from
    // start() and from closures the test's thread pumps.
    std::unique_ptr<TranscriptionJob> make(TranscriptionJob::Transcribe transcribe) {
        return std::make_unique<TranscriptionJob>(defaults, loop, std::move(transcribe),
                                                  [this](const std::string& line) { logged.push_back(line); });
    }
    // Runs what the job's thread posts to the main loop until `done` holds (5 s at most, in
    // real time: the transcription runs on a thread of its own).
    void pumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Running out of time is not reported here, so callers check the state they waited for
        // afterwards.
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            loop.runPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Delivers what was posted after the last pass, and pumps once even when `done` held from
        // the start.
        loop.runPending();
    }
    void settle(TranscriptionJob& job) { pumpUntil([&job] { return !job.isRunning(); }); }
    // The window over `job`, opened.
    QWidget* openWindow(TranscriptionJob& job) {
        // Qt needs its application object before the first widget is made.
        testing::offscreenQtApplication();
        TranscribeWindow::configure({job, pasteboard, panels});
        TranscribeWindow::showWindow();
        return TranscribeWindow::window();
    }
    // Gives late posts time to arrive, for tests which show that nothing changes. It goes through
    // pumpUntil, so it cannot last longer than that helper's 5 s.
    void pumpFor(double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        pumpUntil([until] { return std::chrono::steady_clock::now() >= until; });
    }
    bool transcribing(const TranscriptionJob& job) const {
        const auto* running = std::get_if<TranscriptionJob::Running>(&job.state());
        return running && running->stage == Stage::transcribing;
    }

    MemoryStore defaults;
    foundation::ManualClock clock;
    // Built from `clock`, so it has to be declared after it.
    foundation::ManualRunLoop loop{clock};
    std::vector<std::string> logged;
    appkit::MemoryPasteboard pasteboard;
    desktop::MemoryPanels panels;
};

// A transcription that reports a stage, then waits until it is cancelled.
Transcript waitForCancel(const std::filesystem::path&, bool, const FileTranscription::Progress& progress) {
    progress(Stage::transcribing, 0.25);
    for (;;) {
        // The only way out of the loop is the exception thrown here once the run's token is
        // cancelled, which is why no transcript is returned.
        foundation::checkCancellation();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

TEST_F(TranscriptionJobTest, AFinishedFileLogsItsFiguresAndShowsTheTranscript) {
    auto job = make([](const std::filesystem::path&, bool speakers, const FileTranscription::Progress&) {
        EXPECT_FALSE(speakers);
        return transcriptOf(210, 3);
    });
    job->start("/files/talk.M4A");
    // Checked before any pumping: start() itself sets this state.
    EXPECT_EQ(std::get<TranscriptionJob::Running>(job->state()), (TranscriptionJob::Running{"talk.M4A", Stage::reading, 0}));
    settle(*job);
    const auto* done = std::get_if<TranscriptionJob::Done>(&job->state());
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(logged, (std::vector<std::string>{"transcribe file: M4A speakers=false",
                                                 "transcribed 75s of audio in 9.9s, 210 words, 3 speakers"}));
    EXPECT_EQ(transcriptSummary(*done->transcript), "01:15 of audio \u00B7 transcribed in 9.9s \u00B7 210 words \u00B7 3 speakers");
    // One speaker is left out of the summary, and 0.24 s rounds down to 0.2s.
    EXPECT_EQ(transcriptSummary(transcriptOf(4, 1, 5, 0.24)), "00:05 of audio \u00B7 transcribed in 0.2s \u00B7 4 words");
    job->clear();
    EXPECT_TRUE(std::holds_alternative<TranscriptionJob::Empty>(job->state()));
}

TEST_F(TranscriptionJobTest, NoWordsAndFailuresEndInTheirSentences) {
    auto silent = make([](const std::filesystem::path&, bool, const FileTranscription::Progress&) { return transcriptOf(0, 0); });
    // Has to be set before start(), which reads the setting once.
    defaults.set(DefaultsValue(true), "labelSpeakers");
    silent->start("/files/talk.M4A");
    settle(*silent);
    EXPECT_EQ(std::get<TranscriptionJob::Failed>(silent->state()).message, "No speech was found in talk.M4A.");
    EXPECT_EQ(logged.front(), "transcribe file: M4A speakers=true");
    // A transcript without words still logs its figures; only the state turns into a failure.
    EXPECT_EQ(logged.back(), "transcribed 75s of audio in 9.9s, 0 words, 0 speakers");

    // Both jobs write to the same log, so the first one's lines are dropped.
    logged.clear();
    auto broken = make([](const std::filesystem::path&, bool, const FileTranscription::Progress&) -> Transcript {
        throw FileTranscription::Failure::noAudio();
    });
    broken->start("/files/clip.mov");
    settle(*broken);
    // Taken from the failure itself, so the test holds whatever its wording.
    const std::string sentence = FileTranscription::Failure::noAudio().errorDescription();
    EXPECT_EQ(std::get<TranscriptionJob::Failed>(broken->state()).message, sentence);
    EXPECT_EQ(logged.back(), "transcribe file failed: " + sentence);
}

TEST_F(TranscriptionJobTest, CancelReturnsAtOnceAndLateReportsAreDropped) {
    auto job = make(waitForCancel);
    job->start("/files/long.wav");
    // Waits for the first report, so that the cancel meets a thread already inside the
    // transcriber.
    pumpUntil([&] { return transcribing(*job); });
    EXPECT_EQ(std::get<TranscriptionJob::Running>(job->state()).fraction, 0.25);
    job->cancel();
    // No pumping since cancel(), so the state must have changed within the call.
    EXPECT_TRUE(std::holds_alternative<TranscriptionJob::Empty>(job->state()));
    // 50 ms covers many of the transcriber's 2 ms polls. The cancelled thread ends in that time,
    // and the log must still hold just the starting line.
    pumpFor(0.05);
    EXPECT_TRUE(std::holds_alternative<TranscriptionJob::Empty>(job->state()));
    EXPECT_EQ(logged, std::vector<std::string>{"transcribe file: wav speakers=false"});
}

TEST_F(TranscriptionJobTest, ANewStartCancelsTheOneBefore) {
    // Atomic because two workers may count at once, and declared before the job so that it
    // outlives the threads the job's destructor joins.
    std::atomic<int> calls = 0;
    auto job = make([&calls](const std::filesystem::path& file, bool speakers, const FileTranscription::Progress& progress) {
        ++calls;
        if (file.filename() == "first.wav") return waitForCancel(file, speakers, progress);
        return transcriptOf(3, 0);
    });
    job->start("/files/first.wav");
    // Nothing is pumped between the two starts, so the second replaces a run that is still
    // current.
    job->start("/files/second.wav");
    settle(*job);
    ASSERT_TRUE(std::holds_alternative<TranscriptionJob::Done>(job->state()));
    // The first run's leftover reports get their chance to arrive here and must not displace the
    // second's result.
    pumpFor(0.05);
    EXPECT_TRUE(std::holds_alternative<TranscriptionJob::Done>(job->state()));
    EXPECT_EQ(calls, 2);
}

TEST(TranscriptionLooks, SpeakerColoursRepeatEverySixAndTheFormatsAreListed) {
    EXPECT_EQ(speakerColour(7), speakerColour(1));
    // Zero is below the 1-based range and is treated as speaker 1.
    EXPECT_EQ(speakerColour(0), speakerColour(1));
    EXPECT_NE(speakerColour(2), speakerColour(1));
    EXPECT_EQ(speakerColour(1), (SpeakerColour{0, 122, 255}));
    EXPECT_THAT(acceptedTranscribeExtensions(),
                ::testing::ElementsAre("mp4", "mkv", "webm", "mov", "m4v", "m4a", "mp3", "wav", "flac", "ogg", "opus",
                                       "aac", "aiff", "aif"));
}

TEST_F(TranscriptionJobTest, TheWindowIsMadeOnceAndDropsStartOnlyTheFirstLocalFile) {
    testing::offscreenQtApplication();
    std::vector<std::string> started;
    std::mutex lock;
    auto job = make([&](const std::filesystem::path& file, bool speakers, const FileTranscription::Progress& progress) {
        {
            // This runs on the job's worker thread, hence the lock.
            std::lock_guard guard(lock);
            started.push_back(file.filename().string());
        }
        // Keeps the job running, which the refused third drop and the window checks below depend
        // on.
        return waitForCancel(file, speakers, progress);
    });
    QWidget* window = openWindow(*job);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Transcribe a File");

    // True here does not mean that a file started: the web address is accepted as a drop, yet the
    // job stays idle.
    EXPECT_TRUE(TranscribeWindow::handleDrop(*job, {"https://example.com/a.mp3"}));
    EXPECT_FALSE(job->isRunning());
    EXPECT_TRUE(TranscribeWindow::handleDrop(*job, {"file:///files/one.wav", "file:///files/two.wav"}));
    ASSERT_TRUE(job->isRunning());
    EXPECT_FALSE(TranscribeWindow::handleDrop(*job, {"file:///files/three.wav"}));  // refused while running
    pumpUntil([&] { return transcribing(*job); });

    window->close();
    TranscribeWindow::showWindow();
    // Closing only hides the window: showing it again gives the same object, with labels that
    // still follow the running job.
    EXPECT_EQ(TranscribeWindow::window(), window);
    auto* stage = window->findChild<QLabel*>("stage");
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->text().toStdString(), FileTranscription::label(Stage::transcribing));
    EXPECT_EQ(window->findChild<QLabel*>("runningFile")->text(), "one.wav");
    // The order counts: cancelling ends the endless transcriber, the window goes before the job it
    // was configured with, and destroying the job joins the thread, after which `started` can be
    // read without the lock.
    job->cancel();
    TranscribeWindow::reset();
    job.reset();
    EXPECT_EQ(started, std::vector<std::string>{"one.wav"});
}

// The failure shows its whole sentence, a long file name (one word that wrapping cannot break)
// included, in the window at its narrowest.
TEST_F(TranscriptionJobTest, TheWindowShowsTheWholeFailureForALongFileName) {
    // An empty transcript is the simplest way to a failure whose sentence contains the file name.
    auto job = make([](const std::filesystem::path&, bool, const FileTranscription::Progress&) { return transcriptOf(0, 0); });
    QWidget* window = openWindow(*job);
    ASSERT_NE(window, nullptr);
    window->resize(window->minimumSize());
    for (const char* name : {"talk.wav", "Recording_2026_10_24_board_meeting_quarterly_review_final_take_two_of_three.m4a",
                             "Interview with the head of the regional planning office about the new tram line.mp3"}) {
        // The same job and window serve every name; start() replaces the previous round's failure.
        job->start(std::filesystem::path("/files") / name);
        settle(*job);
        // Lets Qt handle the pending layout and paint events before the labels are measured.
        QApplication::processEvents();
        ASSERT_TRUE(std::holds_alternative<TranscriptionJob::Failed>(job->state())) << name;
        const auto texts = [&] {
            // Collects only labels that would show with the window, leaving out those on hidden
            // pages. Zero-width spaces (U+200B) are removed, so the text compares equal to the
            // plain sentence.
            std::vector<std::string> shown;
            for (auto* label : window->findChildren<QLabel*>())
                if (label->isVisibleTo(window)) shown.push_back(label->text().remove(QChar(0x200B)).toStdString());
            return shown;
        }();
        EXPECT_THAT(texts, ::testing::Contains("No speech was found in " + std::string(name) + ".")) << name;
        EXPECT_THAT(testing::cutLabels(*window), ::testing::IsEmpty()) << name;
    }
    TranscribeWindow::reset();
    job.reset();
}

}  // namespace
}  // namespace quendra
