/*
 * Runs two separate pipelines: one loads the model in use, the other fetches Parakeet Ultra beside
 * a working v3. Each posts its slow work to its own serial queue, carries a failure back as an
 * exception_ptr and finishes on the main loop, where loadFinished or ultraFinished updates the
 * state and sets the next timer. A successful v3 load can start the path to Ultra, and a fetched
 * Ultra waits in readyUltra_ until switchToReadyUltra swaps it in. Posted results and timers test
 * the shared alive_ flag before they touch the object.
 */
#include "Sources/Quendra/Shell/SpeechModelLoading.hpp"

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Transcription/ModelSource.hpp"
#include "Sources/Quendra/Transcription/SpeechModel.hpp"
#include "Sources/Quendra/Transcription/Transcriber.hpp"

#include <algorithm>
#include <cmath>

namespace quendra {
namespace {

using velomir::AsrModelVersion;

// Rounds to the nearest integer so that a note reads "10 min"; std::to_string on the double itself
// would give "10.000000".
std::string wholeNumber(double value) { return std::to_string(static_cast<long long>(std::llround(value))); }

std::string nameOf(const Transcriber& transcriber) { return SpeechModel::displayName(transcriber.version()); }

}  // namespace

// Attempts 1 to 5 give 15, 30, 60, 120 and 240 s; attempt 6 computes 15 * 32 = 480, cut to 300.
// The limit on the exponent keeps the power small however long the failures go on.
double SpeechModelLoading::loadRetryDelay(int attempt) {
    return std::min(15.0 * std::pow(2.0, std::min(attempt - 1, 5)), 300.0);
}

// Attempt 3 gives 600 * 4 = 2400 s; attempt 4 gives 4800, cut to 3600. The inner max makes an
// attempt below 1 count as the first.
double SpeechModelLoading::ultraRetryDelay(int attempt) {
    return std::min(600.0 * std::pow(2.0, std::min(std::max(attempt - 1, 0), 6)), 3600.0);
}

double SpeechModelLoading::voiceDetectorRetryDelay(int attempt) {
    return std::min(15.0 * std::pow(2.0, std::min(attempt, 6) - 1), 300.0);
}

// The queues are made through s_, not the moved-from parameter, which relies on s_ being declared
// first. Having two queues keeps a load from waiting behind a long Ultra download.
SpeechModelLoading::SpeechModelLoading(Services services, std::shared_ptr<Transcriber> first)
    : s_(std::move(services)),
      transcriber_(std::move(first)),
      loadQueue_(s_.dispatcher.makeSerialQueue("Quendra.speech-model")),
      upgradeQueue_(s_.dispatcher.makeSerialQueue("Quendra.speech-model.upgrade")) {}

// A worker may still be running at this point. It holds the transcriber and the flag by
// shared_ptr, and its result finds the flag false on the main loop and is dropped. The flag is a
// plain bool, so it has to be written on the same loop that reads it.
SpeechModelLoading::~SpeechModelLoading() {
    *alive_ = false;
    retry_.invalidate();
    ultraStart_.invalidate();
    ultraRetry_.invalidate();
}

void SpeechModelLoading::load() {
    retry_.invalidate();
    s_.settings.modelStatus.set(ModelStatus::loading());
    ++attempts_;
    // The worker gets its own reference, so it finishes with this transcriber even if
    // useTranscriber replaces the member during the load.
    auto transcriber = transcriber_;
    auto& clock = s_.dispatcher.clock();
    auto& mainLoop = s_.dispatcher.mainLoop();
    loadQueue_->post([this, alive = alive_, transcriber, &clock, &mainLoop] {
        const double start = clock.monotonicSeconds();
        std::exception_ptr error;
        try {
            transcriber->load();
            appLog("speech model ready (" + nameOf(*transcriber) + ") in " +
                   foundation::fixedDecimal(clock.monotonicSeconds() - start, 1) + "s");
            // Reached only when load() did not throw. A failing Ultra must not get here, because
            // loadFinished may still need v3's files for its fallback.
            if (transcriber->version() == AsrModelVersion::ultra)
                SpeechModel::deleteOldModelIfUltraWorks(AsrModelVersion::ultra);
        } catch (...) {
            error = std::current_exception();
        }
        mainLoop.post([this, alive, transcriber, error] {
            if (*alive) loadFinished(transcriber, error);
        });
    });
}

void SpeechModelLoading::loadFinished(const std::shared_ptr<Transcriber>& transcriber, std::exception_ptr error) {
    if (!error) {
        ready_ = true;
        s_.settings.modelStatus.set(ModelStatus::ready());
        statusNote_.reset();
        s_.updateMenu();
        s_.loaded(transcriber);
        // startUltraFetch tests these conditions again when the timer fires, since the user may
        // choose a model during the 30 s.
        if (!s_.explicitChoice() && transcriber->version() == AsrModelVersion::v3 && s_.ultraServed())
            ultraStart_ = s_.dispatcher.mainLoop().postAfter(30.0, [this, alive = alive_] {
                if (*alive) startUltraFetch();
            });
        return;
    }
    const std::string description = describeError(error);
    appLog("model load failed (" + nameOf(*transcriber) + ", attempt " + std::to_string(attempts_) +
           "): " + description);
    // This cannot loop: the replacement is a v3 transcriber, so its own failure goes on to the
    // timed retry below. attempts_ keeps counting across the fallback, so if Ultra fails as
    // attempt 1 and v3 as attempt 2, the wait is 30 s.
    if (!s_.explicitChoice() && transcriber->version() == AsrModelVersion::ultra &&
        s_.filesPresent(AsrModelVersion::v3)) {
        appLog("speech model: Parakeet Ultra didn't load; using Parakeet v3 for now");
        useTranscriber(s_.makeTranscriber(AsrModelVersion::v3));
        load();
        return;
    }
    const double delay = loadRetryDelay(attempts_);
    s_.settings.modelStatus.set(ModelStatus::failed(description, isConnectionFailure(error)));
    statusNote_ = "Couldn't download the speech model. Trying again in " + wholeNumber(delay) + "s.";
    s_.updateMenu();
    retry_ = s_.dispatcher.mainLoop().postAfter(delay, [this, alive = alive_] {
        if (*alive) load();
    });
}

// Loads nothing itself: the fallback calls load() next, and switchToReadyUltra passes a model
// already loaded. The member is replaced before the callback runs, so transcriber() already
// returns the new one there.
void SpeechModelLoading::useTranscriber(std::shared_ptr<Transcriber> transcriber) {
    transcriber_ = std::move(transcriber);
    s_.switched(transcriber_);
}

void SpeechModelLoading::switchToReadyUltra() {
    if (!readyUltra_) return;
    const auto choice = s_.explicitChoice();
    if (choice && *choice != AsrModelVersion::ultra) return;  // the older model chosen: it waits
    // The exchange empties readyUltra_, so ultraWaiting() turns false and a second call returns at
    // the first test.
    useTranscriber(std::exchange(readyUltra_, nullptr));
    appLog("speech model: switched to Parakeet Ultra (v3's files are deleted at a later launch, once Ultra loads there)");
}

void SpeechModelLoading::startUltraFetch() {
    // Callers need not check anything first. If a manual retry and an older timer both lead here,
    // the first two tests stop a second download.
    if (ultraFetching_ || readyUltra_ || s_.explicitChoice() || transcriber_->version() != AsrModelVersion::v3 ||
        !s_.ultraServed())
        return;
    ultraFetching_ = true;
    const int attempt = ++ultraAttempts_;
    appLog("speech model: Parakeet Ultra download started in the background (attempt " + std::to_string(attempt) +
           "); dictating with v3 meanwhile");
    auto ultra = s_.makeTranscriber(AsrModelVersion::ultra);
    auto& clock = s_.dispatcher.clock();
    auto& mainLoop = s_.dispatcher.mainLoop();
    upgradeQueue_->post([this, alive = alive_, ultra, attempt, &clock, &mainLoop] {
        const double start = clock.monotonicSeconds();
        std::exception_ptr error;
        try {
            ultra->load();
            // The inner try keeps a warm-up exception from the outer catch, which would report a
            // loaded model as a failed download.
            try {
                ultra->transcribeScored(std::vector<float>(16000, 0.0f));
            } catch (...) {
                // the warm-up's result does not matter
            }
            appLog("speech model: Parakeet Ultra ready in " + foundation::fixedDecimal(clock.monotonicSeconds() - start, 0) +
                   "s (downloaded and loaded); switching at the next dictation");
        } catch (...) {
            error = std::current_exception();
            appLog("speech model: Parakeet Ultra download failed (attempt " + std::to_string(attempt) +
                   "): " + describeError(error) + "; staying on v3, trying again in " +
                   wholeNumber(ultraRetryDelay(attempt) / 60) + " min");
        }
        mainLoop.post([this, alive, ultra, attempt, error] {
            if (*alive) ultraFinished(ultra, attempt, error);
        });
    });
}

void SpeechModelLoading::ultraFinished(const std::shared_ptr<Transcriber>& ultra, int attempt,
                                       std::exception_ptr error) {
    // Cleared on success and failure alike; otherwise the retry set below would be turned away by
    // startUltraFetch.
    ultraFetching_ = false;
    if (!error) {
        readyUltra_ = ultra;
        if (problems_.erase(upgradeProblem)) s_.updateMenu();
        s_.ultraReady();
        return;
    }
    const double delay = ultraRetryDelay(attempt);
    const std::string note =
        "Parakeet Ultra didn't download; using v3, trying again in " + wholeNumber(delay / 60) + " min";
    // A new entry starts empty and so differs from the note, which makes the first failure update
    // the menu. Once the delay stays at 60 min the text repeats and the menu is left alone.
    auto& entry = problems_[upgradeProblem];
    if (entry != note) {
        entry = note;
        s_.updateMenu();
    }
    ultraRetry_ = s_.dispatcher.mainLoop().postAfter(delay, [this, alive = alive_] {
        if (*alive) startUltraFetch();
    });
}

void SpeechModelLoading::retryDownloads(const std::function<void()>& retryVoiceDetector) {
    std::string keys;
    for (const auto& [key, text] : problems_) keys += (keys.empty() ? "" : ", ") + key;
    appLog("menu: try download again (" + keys + ")");
    if (s_.settings.modelStatus.get().kind == ModelStatus::Kind::failed) load();
    if (problems_.erase(voiceDetectorProblem) && retryVoiceDetector) retryVoiceDetector();
    // The erase doubles as the test that a fetch had failed, and it takes the old note away before
    // the new attempt starts.
    if (problems_.erase(upgradeProblem)) startUltraFetch();
}

}  // namespace quendra
