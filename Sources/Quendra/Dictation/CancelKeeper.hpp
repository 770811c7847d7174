#pragma once
// The keeper of cancelled recordings: a cancelled recording strictly longer than 10 s is not
// thrown away. It is transcribed (unless a final transcript is given), loses a spoken cancel
// phrase at its end, is finished as a dictation for the app it was meant for and handed back
// (for Paste Last Dictation and the history, marked cancelled); nothing is pasted. Meanwhile
// the bar's notice shows the words heard, then the finished text, and offers "Paste anyway" and
// "Copy" for 4 s. The keeper knows nothing of the recognizer, the finishing or the pasteboard:
// it gets four operations. Everything runs on the main loop; a newer keep (its number) always
// wins over an older one that is still running.
#include "Sources/Quendra/Dictation/CancelKeep.hpp"
#include "Sources/Quendra/Dictation/CancelledNotice.hpp"
#include "Sources/Quendra/History/HistoryItem.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {
class Clock;
class Executor;
}  // namespace foundation

namespace quendra {

class CancelKeeper final : public CancelKeep {
public:
    struct Target {
        std::string app;  // "unknown" without one
        std::optional<std::string> bundleID;
        bool fromWake = false;
    };
    using Answer = std::function<void(std::string)>;
    struct Operations {
        // Both answer later on the main loop; an empty text when nothing was recognized.
        std::function<void(std::vector<float> samples, Target target, Answer done)> transcribe;
        std::function<void(std::string text, Target target, Answer done)> clean;
        std::function<void(const std::string&)> paste;
        std::function<void(const std::string&)> copy;
        std::function<void(HistoryItem)> appendHistory;
    };
    using Button = CancelledNotice::Button;
    static constexpr double keepAbove = 10.0;  // seconds of audio
    static constexpr double noticeSeconds = 4.0;

    CancelKeeper(CancelledNotice& notice, Operations operations, foundation::Executor& mainLoop,
                 const foundation::Clock& clock);
    ~CancelKeeper() override;

    bool keep(Offer offer, Kept done) override;
    bool closeNotice() override;
    bool holdsKept() const override { return job_ != nullptr; }  // a keep still running
    void pasteAnyway() override;

    // Runs `action` with the kept text now, or once the running keep has it; not at all when
    // there is neither.
    void withText(std::function<void(const std::string&)> action);
    // Logs the choice and carries it out.
    void outcomeLog(const std::string& text, Button button);
    // The notice's buttons.
    void tapped(Button button);
    const std::optional<std::string>& text() const { return text_; }

    // The text without a spoken cancel phrase at its end.
    static std::string withoutCancelPhrase(std::string_view text);
    // The quoted start of a cancelled text for the status menu: "“So the plan…” cancelled".
    static std::string previewWords(std::string_view text);

    // The "cancel keep" suite of the self-test mode; true when all passed.
    static bool selfTest();

private:
    // A keep runs on even when the keeper is gone: it holds its operations and `done` itself.
    struct Job;
    static void runJob(const std::shared_ptr<Job>& job);
    static void cleanKept(const std::shared_ptr<Job>& job, std::string transcript);
    static void endJob(const std::shared_ptr<Job>& job, const std::optional<std::string>& finished);
    // The keeper while the job is its newest keep.
    static CancelKeeper* currentKeeper(const Job& job);

    CancelledNotice& notice_;
    Operations operations_;
    foundation::Executor& mainLoop_;
    const foundation::Clock& clock_;
    std::shared_ptr<Job> job_;
    int64_t serial_ = 0;
    std::optional<std::string> text_;
    std::shared_ptr<CancelKeeper*> self_;  // the job and the notice's buttons hold this weakly
};

}  // namespace quendra
