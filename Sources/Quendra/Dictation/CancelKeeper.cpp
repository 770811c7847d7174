/*
 * Turns a long enough cancelled recording into finished text in the background. A keep becomes a
 * numbered job posted to the main loop, which goes through transcription, removal of the cancel
 * phrase and finishing, then hands the text to its callback and to the actions waiting for it. The
 * keeper remembers only the newest job and its text. An older job still delivers its own result
 * but no longer touches the keeper or the notice. Button taps and pastes use the stored text, or
 * wait on the running job.
 */
#include "Sources/Quendra/Dictation/CancelKeeper.hpp"

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Hotkey/DictationCancel.hpp"
#include "Sources/Quendra/Vocabulary/EndPhrases.hpp"

namespace quendra {

// Holds by value what the later steps need, so a job can finish after its keeper is gone. The
// callbacks passed along share ownership of it.
struct CancelKeeper::Job {
    int64_t number = 0;
    std::vector<float> samples;
    std::optional<std::string> final;
    Target target;
    Kept done;
    Operations operations;
    foundation::Date at;
    std::weak_ptr<CancelKeeper*> keeper;
    // Actions asked for while the job runs. They get the finished text, or nullopt when there is
    // none.
    std::vector<std::function<void(const std::optional<std::string>&)>> waiters;
};

CancelKeeper::CancelKeeper(CancelledNotice& notice, Operations operations, foundation::Executor& mainLoop,
                           const foundation::Clock& clock)
    : notice_(notice),
      operations_(std::move(operations)),
      mainLoop_(mainLoop),
      clock_(clock),
      self_(std::make_shared<CancelKeeper*>(this)) {}

// Anyone who still holds the pointer cell finds null in it and leaves the keeper alone.
CancelKeeper::~CancelKeeper() { *self_ = nullptr; }

bool CancelKeeper::keep(Offer offer, Kept done) {
    // 160000 samples are exactly 10.0 s and are refused, 160001 are kept. A refusal comes before
    // any change, so an earlier keep, its text and its notice stay as they were.
    if (double(offer.samples.size()) / 16000 <= keepAbove) return false;
    // The new number makes a running older job stale, and clearing the text keeps a paste from
    // using the previous recording's words.
    ++serial_;
    text_.reset();
    if (offer.showNotice) {
        auto preview = withoutCancelPhrase(offer.liveText);
        notice_.showCancelled(preview.empty() ? std::nullopt : std::optional(preview),
                              [weak = std::weak_ptr(self_)](Button button) {
                                  auto self = weak.lock();
                                  if (self && *self) (*self)->tapped(button);
                              },
                              noticeSeconds);
    }
    auto job = std::make_shared<Job>();
    job->number = serial_;
    job->samples = std::move(offer.samples);
    job->final = std::move(offer.text);
    job->target = {std::move(offer.appName), std::move(offer.bundleID), offer.fromWake};
    job->done = std::move(done);
    job->operations = operations_;
    job->at = clock_.now();
    job->keeper = self_;
    job_ = job;
    // Posted, so keep returns true before `done` can be called.
    mainLoop_.post([job] { runJob(job); });
    return true;
}

// Null when the keeper is gone or a newer keep has begun: after keep 2 starts, serial_ is 2 and
// job 1 gets null.
CancelKeeper* CancelKeeper::currentKeeper(const Job& job) {
    auto self = job.keeper.lock();
    return self && *self && (*self)->serial_ == job.number ? *self : nullptr;
}

void CancelKeeper::runJob(const std::shared_ptr<Job>& job) {
    // A final transcript is never recognized again.
    if (job->final) {
        cleanKept(job, *job->final);
        return;
    }
    if (!job->operations.transcribe) {
        // Without a transcriber the empty text takes the "nothing heard" path, which also releases
        // the waiters.
        cleanKept(job, "");
        return;
    }
    job->operations.transcribe(job->samples, job->target, [job](std::string text) { cleanKept(job, std::move(text)); });
}

void CancelKeeper::cleanKept(const std::shared_ptr<Job>& job, std::string transcript) {
    transcript = withoutCancelPhrase(transcript);
    // On this path `done` is not called and no history item is made. Waiters are told nullopt.
    if (transcript.empty() || !job->operations.clean) {
        auto* keeper = currentKeeper(*job);
        if (keeper) keeper->job_.reset();
        appLog("cancelled: nothing heard to keep");
        if (keeper) keeper->notice_.closeCancelledNotice();
        endJob(job, std::nullopt);
        return;
    }
    job->operations.clean(transcript, job->target, [job, transcript](std::string finished) {
        // Looked up again, because the finishing answers later and the keeper may have gone or
        // started a newer keep meanwhile.
        auto* keeper = currentKeeper(*job);
        if (keeper) keeper->job_.reset();
        if (finished.empty()) {
            appLog("cancelled: nothing heard to keep");
            if (keeper) keeper->notice_.closeCancelledNotice();
            endJob(job, std::nullopt);
            return;
        }
        if (keeper) {
            keeper->text_ = finished;
            keeper->notice_.updateCancelledText(finished);
        }
        HistoryItem item;
        item.date = job->at;
        item.app = job->target.app;
        item.raw = transcript;
        item.text = finished;
        item.cancelled = true;
        // The append function carries its own copies of the operation and the item, so the
        // receiver may call it later or not at all.
        if (job->done)
            job->done(finished, [append = job->operations.appendHistory, item] {
                if (append) append(item);
            });
        endJob(job, finished);
    });
}

void CancelKeeper::endJob(const std::shared_ptr<Job>& job, const std::optional<std::string>& finished) {
    // The list is moved out first, so a waiter runs once and the loop does not depend on the job's
    // own list.
    auto waiters = std::move(job->waiters);
    for (auto& waiter : waiters) waiter(finished);
}

bool CancelKeeper::closeNotice() { return notice_.closeCancelledNotice(); }

void CancelKeeper::pasteAnyway() {
    withText([this](const std::string& text) { outcomeLog(text, Button::pasteAnyway); });
}

void CancelKeeper::withText(std::function<void(const std::string&)> action) {
    // job_ and text_ are not set together: keep clears the text, and the job is released before
    // its text is stored.
    if (job_) {
        job_->waiters.push_back([weak = std::weak_ptr(self_), action = std::move(action)](
                                    const std::optional<std::string>& text) {
            auto self = weak.lock();
            if (self && *self && text) action(*text);
        });
    } else if (text_) {
        action(*text_);
    }
}

void CancelKeeper::outcomeLog(const std::string& text, Button button) {
    // The log gets the length, not the words: "copied (61 chars)".
    const std::string count = std::to_string(unicode::characterCount(text)) + " chars)";
    if (button == Button::copy) {
        appLog("cancelled: copied (" + count);
        if (operations_.copy) operations_.copy(text);
    } else {
        appLog("cancelled: paste anyway (" + count);
        if (operations_.paste) operations_.paste(text);
    }
}

void CancelKeeper::tapped(Button button) {
    // Closed first, so the notice goes at once even when the text is still to come.
    notice_.closeCancelledNotice();
    withText([this, button](const std::string& text) { outcomeLog(text, button); });
}

std::string CancelKeeper::withoutCancelPhrase(std::string_view text) {
    if (!DictationCancel::spokenCancel(text)) return std::string(text);
    auto match = endPhraseMatch(text, DictationCancel::cancelPhrases());
    return match ? unicode::trimmedWhitespace(match->before) : std::string(text);
}

std::string CancelKeeper::previewWords(std::string_view text) {
    constexpr size_t kLimit = 40;
    std::string preview;
    for (const auto& word : unicode::splitAtWhitespace(text)) {
        std::string longer = preview.empty() ? word : preview + " " + word;
        if (unicode::characterCount(longer) > kLimit) break;
        preview = std::move(longer);
    }
    // Reached when the first word alone is over 40 characters, which is then cut by characters, or
    // when there are no words.
    if (preview.empty()) {
        auto characters = unicode::characters(text);
        for (size_t i = 0; i < characters.size() && i < kLimit; ++i) preview += characters[i];
    }
    if (unicode::characterCount(preview) < unicode::characterCount(unicode::trimmedWhitespace(text))) preview += "…";
    return "“" + preview + "” cancelled";
}

}  // namespace quendra
