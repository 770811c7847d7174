/*
 * Plays a built-in dictation against a live Cleaner at a chosen speaking rate and prints a timed
 * log of it. demo sleeps until each word is due and, at the sentence ends picked beforehand by
 * historyPasses, hands the text heard so far to prefetch. After the last word it calls clean on
 * the whole text and reports how long that took. The cache's event list ties the steps together:
 * printNewEvents is called between them and shows what has been added since its last call.
 */
#include "Sources/Quendra/Shell/ParagraphDemo.hpp"

#include <chrono>
#include <thread>

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Finishing/Cleaner.hpp"
#include "Sources/Quendra/Shell/CommandLineSupport.hpp"
#include "Sources/Quendra/Shell/ParagraphBench.hpp"
#include "Platform/Foundation/Clock.hpp"

namespace quendra::ParagraphBench {
namespace {

using Clock = std::chrono::steady_clock;

// `printed` is the caller's count of events already shown: with 3 shown and 5 in the list, indexes
// 3 and 4 are printed and the count becomes 5. std::max keeps the count from falling if the list
// is ever shorter than before. The loop walks a local copy, so its bounds hold while `print` runs.
void printNewEvents(ParagraphCache& cache, size_t& printed,
                    const std::function<void(const std::string&)>& print) {
    auto events = cache.stats().events;
    for (size_t index = printed; index < events.size(); ++index) print("  [bg] " + events[index] + "\n");
    printed = std::max(printed, events.size());
}

}  // namespace

const std::string& demoText() {
    // Adjacent literals are joined with nothing between them, so the blank at the end of each
    // piece keeps two words from merging. The string is built on the first call and lives to the
    // program's end, which is why a reference can be returned.
    static const std::string text =
        "So I wanted to give you a quick update on the garden project before the weekend, because a few things "
        "have moved since we last talked. The new beds are built and the soil was delivered on Tuesday, so "
        "planting can start as soon as the weather settles. I have ordered the tomato and pepper seedlings from "
        "the nursery and they should arrive next Thursday. The irrigation is the part I am least sure about. The "
        "drip lines we picked are fine for the raised beds, but the long border along the fence probably needs a "
        "separate timer. I asked two suppliers for quotes and I am still waiting on one of them. On the budget "
        "side we are about ten percent over, mostly because of the soil, but the shed repairs came in under what "
        "we expected, so overall it evens out. No wait, scratch that, the shed repairs were exactly on budget, it "
        "was the fencing that came in under. For next steps, I would like to book the planting day for the "
        "Saturday after next and get the timer installed before then. If you could check whether your brother "
        "can lend us his trailer that would save us a delivery fee. Let me know what you think and whether "
        "Saturday works for you.";
    return text;
}

// At speed 2 the rate is 2.5 × 2 = 5.0 words/s, and 216 / 5 = 43.2 is shown as 43 s. A negative
// speed gives a negative rate in the text as well.
std::string demoHeader(size_t words, double speed) {
    double rate = wordsPerSecond * speed;
    return "demo: " + std::to_string(words) + " words at " + fixedColumn(rate, 1) + " words/s (" +
           fixedColumn(double(words) / rate, 0) + " s of talking), passes at sentence ends (pauses)";
}

bool demo(double speed, const std::function<void(const std::string&)>& print) {
    Cleaner cleaner;
    Environment environment;
    environment.print = print;
    // Tested before the time limit is changed, so a false return leaves that setting as it was.
    if (!modelAvailable(environment)) return false;
    setTimeLimitOverride(3.5);
    cleaner.prewarm();
    ParagraphCache& cache = cleaner.paragraphCache();
    cache.reset();
    auto words = unicode::splitOmittingEmpty(demoText(), ' ');
    double rate = wordsPerSecond * speed;
    print(demoHeader(words.size(), speed) + "\n" + modelLine(environment));

    auto start = Clock::now();
    size_t printed = 0;
    // The passes are computed from the text alone, without `speed`, so they fall on the same words
    // however fast the demo runs.
    auto passes = historyPasses(demoText());
    auto nextPass = passes.begin();
    for (size_t index = 0; index < words.size(); ++index) {
        // Due times count from the start, not from the previous word, so time spent printing or in
        // prefetch does not add up. At 2.5 words/s word 10 is due at 4.0 s: reached at 3.9 s the
        // loop sleeps 0.1 s, reached at 4.2 s it goes straight on.
        double due = double(index + 1) / rate;
        double waited = foundation::secondsSince(start);
        // A negative speed makes each due time negative, so nothing sleeps. The upper bound skips
        // waits of an hour or more, including the infinite one that speed 0 gives.
        if (due > waited && due - waited < 3600)
            std::this_thread::sleep_for(std::chrono::duration<double>(due - waited));
        printNewEvents(cache, printed, print);
        // A pass holds a count of words, hence index + 1. The iterator moves on only at a match,
        // so the passes must come in rising word order; one out of order would hold back those
        // after it.
        if (nextPass == passes.end() || nextPass->words != index + 1) continue;
        print("t=" + fixedColumn(foundation::secondsSince(start), 2, 5) + "s pass: " + std::to_string(index + 1) +
              " words heard, " + std::to_string(ParagraphCache::settledChunks(nextPass->heard).size()) +
              " stretches settled\n");
        // Uses the same level and "Notes" argument as the final clean, so the two calls differ in
        // their text.
        cleaner.prefetch(nextPass->heard, CleanupLevel::smart, "Notes");
        ++nextPass;
    }
    printNewEvents(cache, printed, print);
    // The end wait is measured from here, so it leaves out the talking time.
    auto speechEnded = Clock::now();
    print("t=" + fixedColumn(foundation::secondsSince(start), 2, 5) + "s speech ended\n");
    CleanResult result = cleaner.clean(demoText(), CleanupLevel::smart, "Notes", false);
    printNewEvents(cache, printed, print);
    std::string summary = cache.stats().summary();
    std::string via = cleaner.aiReasonUsed().value_or("-");
    print("t=" + fixedColumn(foundation::secondsSince(start), 2, 5) + "s pasted: end wait " +
          fixedColumn(foundation::secondsSince(speechEnded), 2) + "s; " + summary +
          "; via ai for " + via + "\n");
    print("--- output ---\n" + result.text + "\n");
    return true;
}

}  // namespace quendra::ParagraphBench
