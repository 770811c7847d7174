// The "cancel keep" suite of the self-test mode: what is kept, the notice at once and its
// finished text later, one transcription per keep, the buttons, and the menu's preview.
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Platform/Foundation/ManualRunLoop.hpp"
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/Dictation/CancelKeeper.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"

#include <cctype>
#include <utility>

namespace quendra {
namespace {

using SelfTest::expectBool;
using SelfTest::expectString;

// Takes the place of the bar's notice and keeps its state in plain fields the checks can read. The
// hold time is ignored, so the notice goes down only through closeCancelledNotice.
struct NoticeRecord final : CancelledNotice {
    bool up = false;
    std::optional<std::string> text;
    std::function<void(Button)> tapped;
    void showCancelled(const std::optional<std::string>& shown, std::function<void(Button)> handler, double) override {
        up = true;
        text = shown;
        tapped = std::move(handler);
    }
    void updateCancelledText(const std::string& finished) override {
        // A text that arrives after the notice was closed is dropped, as the interface asks.
        if (up) text = finished;
    }
    // Returns whether it was up and takes it down in one step, so a second close answers false.
    bool closeCancelledNotice() override { return std::exchange(up, false); }
};

// A keeper whose transcription answers "so the plan ..., power cancel" one loop turn later and
// whose finishing capitalizes and ends with a period; every call is counted.
struct Bench {
    // Members are built in this order. The keeper comes last because it takes references to the
    // notice, the main loop and the clock, and its operations write into the counters above it.
    foundation::ManualDispatcher dispatcher;
    NoticeRecord notice;
    int transcribed = 0;
    std::vector<std::string> cleaned, pasted, copied;
    std::vector<CancelKeep::Offer> offers;
    std::vector<HistoryItem> history;
    std::vector<std::string> kept;
    CancelKeeper keeper{notice,
                        {[this](std::vector<float>, CancelKeeper::Target, CancelKeeper::Answer done) {
                             ++transcribed;
                             // Answering through the loop instead of directly leaves a gap in
                             // which the checks can see a keep that is still running.
                             dispatcher.mainLoop().post([done] {
                                 done("so the plan for this week is to finish the onboarding emails, power cancel");
                             });
                         },
                         [this](std::string text, CancelKeeper::Target, CancelKeeper::Answer done) {
                             cleaned.push_back(text);
                             // There is a first byte to capitalize because cleanKept ends the job
                             // before calling clean when the transcript is empty.
                             text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
                             dispatcher.mainLoop().post([done, text] { done(text + "."); });
                         },
                         [this](const std::string& text) { pasted.push_back(text); },
                         [this](const std::string& text) { copied.push_back(text); },
                         [this](HistoryItem item) { history.push_back(std::move(item)); }},
                        dispatcher.mainLoop(),
                        dispatcher.clock()};

    // Offers a recording of the given length and returns the keeper's verdict. The live text is
    // the same each time and starts with a capital "So", unlike the transcription's "so", which
    // lets a check tell which of the two was finished.
    bool keep(double seconds, std::optional<std::string> final, bool showNotice) {
        // The keeper counts 16000 samples as one second, so 10.5 s becomes 168000 samples and 10.0
        // s exactly 160000.
        CancelKeep::Offer offer{std::vector<float>(size_t(seconds * 16000), 0.1f),
                                std::move(final),
                                "So the plan for this week is to finish the onboarding emails, power cancel",
                                "Notes",
                                std::nullopt,
                                showNotice,
                                false};
        // Calling append at once sends the item through appendHistory, so each kept text also
        // lands in history.
        return keeper.keep(std::move(offer), [this](const std::string& text, const std::function<void()>& append) {
            kept.push_back(text);
            append();
        });
    }
    // One call has to carry the posted job, the transcription's answer and the finishing's answer,
    // each of which is posted by the step before it.
    void settle() { dispatcher.advance(0.1); }
};

// The transcription without its cancel phrase, after the bench's finishing has added the capital
// and the period.
const std::string kFinished = "So the plan for this week is to finish the onboarding emails.";

void durationChecks(int& failures) {
    // 10.0 is the limit itself and must be refused, since only a longer recording is kept.
    for (double seconds : {10.5, 10.0, 6.0}) {
        Bench bench;
        const bool keeps = bench.keep(seconds, std::nullopt, true);
        // Needed for the refused lengths too: a transcription started by mistake would be counted
        // only after the loop has run.
        bench.settle();
        const std::string name = "cancel keep: " + foundation::fixedDecimal(seconds, 1) + " s";
        expectBool(name + " is kept", keeps, seconds > 10.0, failures);
        expectBool(name + " shows the notice", bench.notice.up, seconds > 10.0, failures);
        expectString(name + " transcriptions", std::to_string(bench.transcribed), seconds > 10.0 ? "1" : "0",
                     failures);
        expectString(name + " kept texts", std::to_string(bench.kept.size()), seconds > 10.0 ? "1" : "0", failures);
    }
}

// Follows one keep from the cancel to the Copy button. The checks before settle see the running
// keep, those after it the finished one.
void keepChecks(int& failures) {
    Bench bench;
    expectBool("cancel keep: a 12 s cancel is kept", bench.keep(12, std::nullopt, true), true, failures);
    // Nothing has been transcribed yet, so these words come from the live text, with the cancel
    // phrase and the comma before it gone.
    expectString("cancel keep: the notice shows the words heard at once", bench.notice.text.value_or("-"),
                 "So the plan for this week is to finish the onboarding emails", failures);
    expectBool("cancel keep: a keep is running", bench.keeper.holdsKept(), true, failures);
    bench.settle();
    expectString("cancel keep: transcribed once", std::to_string(bench.transcribed), "1", failures);
    // The small "so" shows that the transcription was finished, not the live text.
    expectString("cancel keep: finished without the cancel phrase", bench.cleaned.empty() ? "-" : bench.cleaned[0],
                 "so the plan for this week is to finish the onboarding emails", failures);
    expectString("cancel keep: the kept text", bench.kept.empty() ? "-" : bench.kept[0], kFinished, failures);
    expectString("cancel keep: the notice shows the finished text", bench.notice.text.value_or("-"), kFinished,
                 failures);
    const bool historyRight = bench.history.size() == 1 && bench.history[0].app == "Notes" &&
                              bench.history[0].cancelled == true && bench.history[0].text == kFinished &&
                              !bench.history[0].timing;
    expectBool("cancel keep: the history item is marked cancelled", historyRight, true, failures);
    expectString("cancel keep: nothing pasted", std::to_string(bench.pasted.size()), "0", failures);

    // The keep has ended by now, so the button acts on the stored text at once and no settle is
    // needed.
    bench.notice.tapped(CancelledNotice::Button::copy);
    expectString("cancel keep: Copy copies the finished text", bench.copied.empty() ? "-" : bench.copied[0], kFinished,
                 failures);
    expectBool("cancel keep: Copy closes the notice", bench.notice.up, false, failures);
    expectString("cancel keep: Copy pastes nothing", std::to_string(bench.pasted.size()), "0", failures);
    // The Copy button has already closed the notice, so there is nothing left to close.
    expectBool("cancel keep: closing no notice", bench.keeper.closeNotice(), false, failures);
}

void buttonChecks(int& failures) {
    Bench bench;
    bench.keep(12, std::nullopt, true);
    // Tapped while the keep is still running: the paste is queued on the job and happens when the
    // finished text arrives.
    bench.notice.tapped(CancelledNotice::Button::pasteAnyway);
    expectBool("cancel keep: Paste anyway closes the notice at once", bench.notice.up, false, failures);
    expectString("cancel keep: Paste anyway waits for the text", std::to_string(bench.pasted.size()), "0", failures);
    bench.settle();
    // When the count is not one, the count itself is compared, so the failure shows how many
    // pastes there were.
    expectString("cancel keep: Paste anyway pastes once when it is ready",
                 bench.pasted.size() == 1 ? bench.pasted[0] : std::to_string(bench.pasted.size()), kFinished, failures);

    Bench final;
    // With a final transcript the job skips transcription but still passes through the phrase
    // removal and the finishing.
    final.keep(12, "Look at the pricing page, power cancel.", false);
    final.settle();
    expectString("cancel keep: a final transcript is not transcribed again", std::to_string(final.transcribed), "0",
                 failures);
    expectString("cancel keep: the final transcript loses its cancel phrase",
                 final.cleaned.empty() ? "-" : final.cleaned[0], "Look at the pricing page", failures);
    expectBool("cancel keep: no notice without the bar", final.notice.up, false, failures);
}

void textChecks(int& failures) {
    // The period that ends the sentence before the phrase stays, while the comma in the bench's
    // sentence goes.
    expectString("cancel keep: cancel phrase removed",
                 CancelKeeper::withoutCancelPhrase("Finish the onboarding emails. Power cancel."),
                 "Finish the onboarding emails.", failures);
    expectString("cancel keep: text without a cancel phrase", CancelKeeper::withoutCancelPhrase("Look at the pricing page"),
                 "Look at the pricing page", failures);
    // The words up to "finish" make 38 characters. Adding " the" would make 42, over the limit of
    // 40, so the preview stops there and gets an ellipsis.
    expectString("cancel keep: menu preview",
                 CancelKeeper::previewWords("So the plan for this week is to finish the onboarding emails"),
                 "“So the plan for this week is to finish…” cancelled", failures);
    expectString("cancel keep: short menu preview", CancelKeeper::previewWords("Call Anna."), "“Call Anna.” cancelled",
                 failures);
}

}  // namespace

bool CancelKeeper::selfTest() {
    // The sample texts say "power cancel", so the command word is fixed for the length of the
    // suite, whatever the user's setting is.
    CommandWord::ScopedOverride word{"Power"};
    int failures = 0;
    // Each group adds to the same count and builds its own keepers, so no group depends on the one
    // before it.
    for (auto group : {durationChecks, keepChecks, buttonChecks, textChecks}) group(failures);
    SelfTest::print(failures == 0 ? std::string("cancel keep: all passed\n")
                                  : "cancel keep: " + std::to_string(failures) + " failed\n");
    return failures == 0;
}

}  // namespace quendra
