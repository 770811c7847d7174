#pragma once
// Loading the speech model the application dictates with: each load off the main loop, logged
// with its time; a failed load retried with a growing delay (15 s doubling to 300 s) and the
// menu's note saying when; a failed Parakeet Ultra falling back at once to v3 when v3's files
// are on disk; and, for a user who never chose a model and has a mirror of the product's sets,
// Parakeet Ultra fetched in the background 30 s after v3 became ready, retried every 10 to 60
// min, then waiting to be switched to. Main loop only; the loads' results come back there while
// the object lives.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/TimerHandle.hpp"
#include "Velomir/ASR/AsrModelVersion.hpp"

namespace foundation {
class Dispatcher;
class Executor;
}  // namespace foundation

namespace quendra {

class Settings;
class Transcriber;

class SpeechModelLoading {
public:
    struct Services {
        foundation::Dispatcher& dispatcher;
        Settings& settings;  // its modelStatus follows the loads
        std::function<std::shared_ptr<Transcriber>(velomir::AsrModelVersion)> makeTranscriber;
        // The user's explicit choice ("speechModel"), none when the choice is automatic.
        std::function<std::optional<velomir::AsrModelVersion>()> explicitChoice;
        std::function<bool(velomir::AsrModelVersion)> filesPresent;  // every file of the version on disk
        std::function<void()> updateMenu;
        // The model in use loaded (ready); the transcriber in use was replaced.
        std::function<void(const std::shared_ptr<Transcriber>&)> loaded = [](const std::shared_ptr<Transcriber>&) {};
        std::function<void(const std::shared_ptr<Transcriber>&)> switched = [](const std::shared_ptr<Transcriber>&) {};
        // A newer model is loaded and waiting to be switched to.
        std::function<void()> ultraReady = [] {};
        // Whether Parakeet Ultra can be fetched at all: only a mirror of the product's sets
        // serves it (ModelSources::mirrorGiven).
        std::function<bool()> ultraServed = [] { return true; };
    };
    // The key and menu text of a failed background download of the newer model.
    static constexpr const char* upgradeProblem = "speech model upgrade";
    static constexpr const char* voiceDetectorProblem = "voice detector";

    SpeechModelLoading(Services services, std::shared_ptr<Transcriber> first);
    ~SpeechModelLoading();
    SpeechModelLoading(const SpeechModelLoading&) = delete;
    SpeechModelLoading& operator=(const SpeechModelLoading&) = delete;

    // Starts a load of the transcriber in use (a scheduled retry is cancelled first).
    void load();
    // The background fetch of the newer model, when no model was chosen and v3 is in use.
    void startUltraFetch();
    // The menu's Try Download Again: logs the open problems, then starts what failed again.
    void retryDownloads(const std::function<void()>& retryVoiceDetector = {});

    bool ready() const { return ready_; }
    const std::shared_ptr<Transcriber>& transcriber() const { return transcriber_; }
    // Makes the loaded newer model the one in use, when one waits and no other model was chosen;
    // logs the switch. Called while no dictation runs.
    void switchToReadyUltra();
    bool ultraWaiting() const { return readyUltra_ != nullptr; }
    void useTranscriber(std::shared_ptr<Transcriber> transcriber);
    const std::optional<std::string>& statusNote() const { return statusNote_; }
    void clearStatusNote() { statusNote_.reset(); }
    std::map<std::string, std::string>& downloadProblems() { return problems_; }
    const std::map<std::string, std::string>& downloadProblems() const { return problems_; }

    // The delays in seconds for attempt n (counted from 1).
    static double loadRetryDelay(int attempt);
    static double ultraRetryDelay(int attempt);
    static double voiceDetectorRetryDelay(int attempt);

private:
    void loadFinished(const std::shared_ptr<Transcriber>& transcriber, std::exception_ptr error);
    void ultraFinished(const std::shared_ptr<Transcriber>& ultra, int attempt, std::exception_ptr error);

    Services s_;
    std::shared_ptr<Transcriber> transcriber_;
    std::shared_ptr<Transcriber> readyUltra_;
    std::shared_ptr<foundation::Executor> loadQueue_, upgradeQueue_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    foundation::TimerHandle retry_, ultraStart_, ultraRetry_;
    std::optional<std::string> statusNote_;
    std::map<std::string, std::string> problems_;
    bool ready_ = false;
    bool ultraFetching_ = false;
    int attempts_ = 0, ultraAttempts_ = 0;
};

}  // namespace quendra
