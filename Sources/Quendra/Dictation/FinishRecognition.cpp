// The start of a finish: the pipeline's queues, the recognition (again without the wake
// listener's audio when the text does not open with the wake phrase) and a spoken cancel at the
// end of the final text.
#include "Sources/Quendra/Dictation/FinishRun.hpp"

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Dictation/DictationSession.hpp"
#include "Sources/Quendra/Hotkey/DictationCancel.hpp"
#include "Sources/Quendra/Vocabulary/DictionaryReplacement.hpp"
#include "Sources/Quendra/Vocabulary/PhraseSpotter.hpp"

#include <algorithm>

namespace quendra {

// self_ is a shared cell holding this pointer. Tasks posted to a queue capture it weakly, so a
// queued task does not extend the pipeline's life and can tell when it is gone.
FinishPipeline::FinishPipeline(DictationSession& session, Services services)
    : session_(session),
      s_(std::move(services)),
      queue_(session.core().services().dispatcher.makeSerialQueue("Quendra.dictation.finish")),
      compareQueue_(session.core().services().dispatcher.makeSerialQueue("Quendra.dictation.compare")),
      self_(std::make_shared<FinishPipeline*>(this)) {}

// A task that starts after this finds either an expired weak pointer or a null cell, and drops its
// work.
FinishPipeline::~FinishPipeline() { *self_ = nullptr; }

FinishPipeline::Date FinishPipeline::now() const { return session_.core().services().dispatcher.clock().now(); }

double FinishPipeline::secondsBetween(Date from, Date to) { return std::chrono::duration<double>(to - from).count(); }

void FinishPipeline::onMain(std::function<void(FinishPipeline&)> work) {
    session_.core().services().dispatcher.mainLoop().post([weak = std::weak_ptr(self_), work = std::move(work)] {
        auto self = weak.lock();
        if (self && *self) work(**self);
    });
}

void FinishPipeline::offMain(std::function<void(FinishPipeline&)> work) {
    queue_->post([weak = std::weak_ptr(self_), work = std::move(work)] {
        auto self = weak.lock();
        if (self && *self) work(**self);
    });
}

// givenUp is read when the task runs on the main loop, not when it is posted. A run given up while
// its task was still queued therefore goes to keepLateArrival, and its work is dropped.
void FinishPipeline::onMainForRun(const RunPtr& run, std::function<void(FinishPipeline&)> work) {
    onMain([run, work = std::move(work)](FinishPipeline& self) {
        if (run->givenUp) self.keepLateArrival(run);
        else work(self);
    });
}

void FinishPipeline::finishDictation(FinishRequest request) {
    auto run = std::make_shared<Run>();
    // Copied before the request is moved from on the next line.
    run->profile = request.appProfile;
    run->request = std::move(request);
    run->requestedAt = now();
    latest_ = run;
    watchDeadline(run);
    offMain([run](FinishPipeline& self) { self.recognize(run); });
}

// Turns any exception into text and posts it to fail on the main loop, so a caller that gets false
// just returns. A throw leaves run->recognition as it was, because the assignment is never
// reached.
bool FinishPipeline::recognizeOnce(const RunPtr& run, const std::vector<float>& samples) {
    std::string failure;
    try {
        // A missing recognizer takes the same path as one that throws.
        if (!s_.transcribe) throw std::runtime_error("no speech recognizer");
        run->recognition = s_.transcribe(samples);
        run->recognized = true;
        return true;
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        failure = "unknown error";
    }
    onMainForRun(run, [run, failure](FinishPipeline& self) { self.fail(run, failure); });
    return false;
}

void FinishPipeline::recognize(const RunPtr& run) {
    auto& r = *run;
    const auto& q = r.request;
    // requestedAt was taken at the hand-over, so the gap between the two is the time spent waiting
    // for the finish queue.
    r.start = now();
    if (q.givenText) {
        r.recognition = {*q.givenText, std::nullopt};
        r.recognized = true;
        r.asrLabel = s_.modelLabel() + " (live text)";
    } else {
        if (!recognizeOnce(run, q.samples)) return;
        // The wake phrase is looked for after the dictionary has been applied, so a spelling that
        // the dictionary corrects still counts as the phrase.
        if (q.startedByWake && q.wakeAudioCount > 0 &&
            spotPhrase(applyDictionary(r.recognition.text, q.dictionary), q.wakePhrase, 2).empty()) {
            appLog("wake: the final text doesn't start with the wake word: transcribed without the listener's audio");
            // With 48000 samples and a wakeAudioCount of 8000, the second pass gets the last
            // 40000, which is 2.5 seconds at 16 kHz. The min keeps the start iterator inside the
            // vector: a count beyond the end gives an empty recording.
            const size_t skip = std::min(q.wakeAudioCount, q.samples.size());
            if (!recognizeOnce(run, std::vector<float>(q.samples.begin() + ptrdiff_t(skip), q.samples.end()))) return;
        }
        r.asrLabel = s_.modelLabel();
    }
    // Covers both passes when the recording was transcribed twice.
    r.asrSeconds = std::chrono::duration<double>(now() - r.start).count();
    r.heardText = applyDictionary(r.recognition.text, q.dictionary);

    // Checked before decide, so a cancelled text is never treated as dictation. The discard goes
    // through onMainForRun, so a run already given up is kept as a late arrival instead.
    if (auto phrase = DictationCancel::spokenCancel(r.heardText)) {
        onMainForRun(run, [run, phrase = *phrase](FinishPipeline& self) {
            self.session_.release().discardBySpokenCancel(phrase, "final text", run->request.samples, run->heardText);
        });
        return;
    }
    // Still on the finish queue, not the main loop.
    decide(run);
}

}  // namespace quendra
