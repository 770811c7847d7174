/*
 * Plays six scripted loans side by side on a manual clock and checks how each one ends, when, and
 * what is on its pasteboard afterwards. A LoanRun acts as everything around the loan: the earlier
 * owner, the app that reads, the pressed Ctrl and a copy made elsewhere. clipboardLoanChecks()
 * starts all runs on one dispatcher, lets the loop run until each has an outcome, and then judges
 * them by their index. Failures are added to the caller's counter.
 */
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/Insertion/ClipboardLoan.hpp"
#include "Sources/Quendra/Insertion/InsertionSelfTest.hpp"

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Platform/Foundation/ManualRunLoop.hpp"

#include <cmath>
#include <memory>
#include <regex>

namespace quendra::SelfTest {
namespace {

constexpr double tolerance = 0.01;

// The times are seconds after the key, and an event left empty does not happen. A default script
// is therefore an owner with text and a paste that nobody reads.
struct LoanScript {
    bool ownerHadText = true;
    std::optional<double> readAt = std::nullopt;  // seconds after the key; negative: before it
    std::optional<double> commandAt = std::nullopt;  // the paste modifier (Ctrl) goes down then
    std::optional<double> outsideCopyAt = std::nullopt;
};

// One loan on its own private pasteboard; all of them run at once on the main loop.
struct LoanRun {
    LoanScript script;
    appkit::MemoryPasteboard pasteboard;
    std::shared_ptr<ClipboardLoan> loan;
    double sentAt = 0;
    bool begun = false;
    std::string outcome;
    double finishedAfter = 0;  // seconds from the key to the outcome
    std::vector<std::optional<std::string>> reads;
    std::vector<std::string> lentTypes;
    foundation::TimerHandle readTimer, copyTimer;

    explicit LoanRun(LoanScript s) : script(s) {}
    void read() { reads.push_back(pasteboard.string()); }

    void start(foundation::Dispatcher& dispatcher) {
        foundation::Clock& clock = dispatcher.clock();
        if (script.ownerHadText) pasteboard.setString("before");
        // The loan's callbacks capture this run and write into it, so the run must stay at one
        // address while the loan is active.
        loan = ClipboardLoan::lend(
            pasteboard, "dictated",
            [this, &clock] {
                // Before the key sentAt is still 0, and the difference would be the plain clock
                // time; begun keeps that from counting as a pressed Ctrl. Once reached, commandAt
                // stays in force, so the key counts as held.
                const bool pressed = begun && script.commandAt && clock.monotonicSeconds() - sentAt >= *script.commandAt;
                return pressed ? uint64_t(appkit::ModifierFlag::control) : uint64_t{0};
            },
            [this, &clock](const std::string& line) {
                // Cuts off the start that the loan's lines share, so the checks compare only what
                // follows "paste: clipboard ".
                outcome = line.substr(std::string("paste: clipboard ").size());
                finishedAfter = clock.monotonicSeconds() - sentAt;
            },
            dispatcher);
        // Taken while the dictation is lent, because the restore replaces the item.
        if (!pasteboard.items().empty()) lentTypes = pasteboard.items()[0]->types();
        // Any negative time means a read right now, between lend() and begin(); -1.0 does not
        // place it a full second earlier.
        if (script.readAt && *script.readAt < 0) read();
        sentAt = clock.monotonicSeconds();
        // Set before begin(), so that the modifier callback already measures from the key if the
        // loan asks at once.
        begun = true;
        loan->begin(sentAt);
        // Even a delay of 0 goes through the loop, so this read falls after begin().
        if (script.readAt && *script.readAt >= 0)
            readTimer = dispatcher.mainLoop().postAfter(*script.readAt, [this] { read(); });
        if (script.outsideCopyAt)
            copyTimer = dispatcher.mainLoop().postAfter(*script.outsideCopyAt,
                                                        [this] { pasteboard.setString("copied elsewhere"); });
    }
    ~LoanRun() {
        readTimer.invalidate();
        copyTimer.invalidate();
    }
    std::string clipboardAfter() const { return pasteboard.string().value_or("nil"); }
    // Keeps two cases apart: an empty text means nobody read, "nil" means a read found no text.
    std::string firstRead() const { return reads.empty() ? "" : reads[0].value_or("nil"); }
};

std::string seconds(double value) { return foundation::fixedDecimal(value, 3) + "s"; }

// The outcome against a pattern whose numbers may move by the tolerance; `shown` is the text
// printed as wanted.
void expectOutcome(const std::string& name, const std::string& got, const std::string& pattern,
                   const std::string& shown, int& failures) {
    // A match compares the text with itself and passes; otherwise the readable form is given as
    // the wanted text instead of the pattern. regex_match needs the whole text to fit, so a
    // pattern has to cover it from start to end.
    expectString(name, got, std::regex_match(got, std::regex(pattern)) ? got : shown, failures);
}

void expectNear(const std::string& name, double got, double want, int& failures) {
    // For 0.30 wanted, 0.304 is within the tolerance and is compared with itself; 0.320 is
    // compared with "0.300s ±10ms" and fails.
    expectString(name, seconds(got), std::fabs(got - want) <= tolerance ? seconds(got) : seconds(want) + " ±10ms",
                 failures);
}

// "0.25" within 10 ms as it prints with two decimals.
const char* const near025 = "0\\.2[4-6]";
const char* const near005 = "0\\.0[4-6]";

}  // namespace

void clipboardLoanChecks(int& failures) {
    const std::string prefix = "clipboard loan: ";
    // Held by pointer, so the address that callbacks and timers capture does not depend on the
    // vector's storage.
    std::vector<std::unique_ptr<LoanRun>> runs;
    // The checks below use the index, so the order matters: 0 a read after 50 ms, 1 no read, 2 a
    // read before the key, 3 a copy elsewhere, 4 an empty clipboard, 5 Ctrl pressed. A new script
    // belongs at the end.
    for (LoanScript script : {LoanScript{.readAt = 0.05}, LoanScript{}, LoanScript{.readAt = -1.0},
                              LoanScript{.outsideCopyAt = 0.1}, LoanScript{.ownerHadText = false, .readAt = 0.05},
                              LoanScript{.commandAt = 0.05}})
        runs.push_back(std::make_unique<LoanRun>(script));
    // On a clock of their own: the times are the loan's own decisions, never the machine's load.
    foundation::ManualDispatcher dispatcher;
    for (auto& run : runs) run->start(dispatcher);
    // The longest loan checked here ends after 1.0 s, so 2.0 s leave room. A loan without an
    // outcome by then keeps an empty text and fails its check.
    dispatcher.mainLoop().runUntil(
        [&] {
            for (auto& run : runs)
                if (!run->loan->outcome()) return false;
            return true;
        },
        2.0);

    const LoanRun& read = *runs[0];
    expectOutcome(prefix + "a read 50 ms after the key", read.outcome,
                  std::string("restored ") + near025 + "s after the app read it \\(read " + near005 + "s after Ctrl+V\\)",
                  "restored 0.25s after the app read it (read 0.05s after Ctrl+V)", failures);
    // The read at 0.05 s starts the wait of 0.25 s, which makes 0.30 s from the key.
    expectNear(prefix + "restored 0.25 s after the read", read.finishedAfter, 0.30, failures);
    expectString(prefix + "the reader got the dictation", read.firstRead(), "dictated", failures);
    expectString(prefix + "the owner's text is back", read.clipboardAfter(), "before", failures);
    // Joined in the order of the item, so the check covers the order of the types as well as their
    // presence.
    std::string types;
    for (const auto& type : read.lentTypes) types += type + " ";
    expectString(prefix + "the lent item carries both markers", types,
                 std::string(transientPasteboardType) + " " + autoGeneratedPasteboardType + " " +
                     appkit::pasteboardTypeString + " ",
                 failures);

    expectString(prefix + "no read", runs[1]->outcome, "restored after 1.0s, no read seen", failures);
    expectNear(prefix + "no read: back after 1 s", runs[1]->finishedAfter, 1.0, failures);

    // A read before the key does not start the short wait of 0.25 s: the loan runs the full
    // second, and the early read shows only in the note.
    expectString(prefix + "a read before the key only", runs[2]->outcome,
                 "restored after 1.0s, no read seen (read before our Ctrl+V: a clipboard manager?)", failures);

    // The copy at 0.1 s comes well before the limit of 1 s. The loan then has to leave the
    // pasteboard as it is, or it would overwrite the newer text with "before".
    expectString(prefix + "an outside write", runs[3]->outcome, "left alone (something was copied since)", failures);
    expectString(prefix + "the outside write stays", runs[3]->clipboardAfter(), "copied elsewhere", failures);

    // The times match those of the first run, but with nothing to give back the loan ends by
    // clearing the pasteboard.
    expectOutcome(prefix + "an empty clipboard", runs[4]->outcome,
                  std::string("cleared ") + near025 + "s after the app read it \\(read " + near005 +
                      "s after Ctrl+V\\) \\(it was empty before\\)",
                  "cleared 0.25s after the app read it (read 0.05s after Ctrl+V) (it was empty before)", failures);
    expectString(prefix + "an empty clipboard stays empty", runs[4]->clipboardAfter(), "nil", failures);

    // Ctrl goes down at 0.05 s, yet the restore waits until 0.15 s after the key; the pattern
    // leaves 0.01 s above that.
    expectOutcome(prefix + "Ctrl with no read", runs[5]->outcome,
                  "restored when you pressed Ctrl, 0\\.1[5-6]s after our Ctrl+V \\(no read seen\\)",
                  "restored when you pressed Ctrl, 0.15s after our Ctrl+V (no read seen)", failures);
    // The margin of 1e-6 only absorbs rounding in the subtraction of clock times.
    expectBool(prefix + "Ctrl with no read: not before 0.15 s", runs[5]->finishedAfter >= 0.15 - 1e-6, true,
               failures);
}

}  // namespace quendra::SelfTest
