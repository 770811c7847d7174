#include "Sources/Quendra/Shell/ParagraphDemo.hpp"

#include <chrono>
#include <cstdio>
#include <thread>

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Finishing/Cleaner.hpp"
#include "Sources/Quendra/Shell/ParagraphBench.hpp"

namespace quendra::ParagraphBench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr double wordsPerSecond = 2.5;

template <class... Values>
std::string formatted(const char* format, Values... values) {
    char line[256];
    std::snprintf(line, sizeof line, format, values...);
    return line;
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void printNewEvents(ParagraphCache& cache, size_t& printed,
                    const std::function<void(const std::string&)>& print) {
    auto events = cache.stats().events;
    for (size_t index = printed; index < events.size(); ++index) print("  [bg] " + events[index] + "\n");
    printed = std::max(printed, events.size());
}

}  // namespace

const std::string& demoText() {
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

std::string demoHeader(size_t words, double speed) {
    double rate = wordsPerSecond * speed;
    return formatted("demo: %d words at %.1f words/s (%.0f s of talking), passes at sentence ends (pauses)",
                     int(words), rate, double(words) / rate);
}

bool demo(double speed, const std::function<void(const std::string&)>& print) {
    Cleaner cleaner;
    Environment environment;
    environment.print = print;
    if (!modelAvailable(environment)) return false;
    setTimeLimitOverride(3.5);
    cleaner.prewarm();
    ParagraphCache& cache = cleaner.paragraphCache();
    cache.reset();
    auto words = unicode::splitOmittingEmpty(demoText(), ' ');
    double rate = wordsPerSecond * speed;
    print(demoHeader(words.size(), speed) + "\n");

    auto start = Clock::now();
    size_t printed = 0;
    auto passes = historyPasses(demoText());
    auto nextPass = passes.begin();
    for (size_t index = 0; index < words.size(); ++index) {
        double due = double(index + 1) / rate;
        double waited = secondsSince(start);
        if (due > waited && due - waited < 3600)
            std::this_thread::sleep_for(std::chrono::duration<double>(due - waited));
        printNewEvents(cache, printed, print);
        if (nextPass == passes.end() || nextPass->words != index + 1) continue;
        print(formatted("t=%5.2fs pass: %d words heard, %d stretches settled\n", secondsSince(start), int(index + 1),
                        int(ParagraphCache::settledChunks(nextPass->heard).size())));
        cleaner.prefetch(nextPass->heard, CleanupLevel::smart, "Notes");
        ++nextPass;
    }
    printNewEvents(cache, printed, print);
    auto speechEnded = Clock::now();
    print(formatted("t=%5.2fs speech ended\n", secondsSince(start)));
    CleanResult result = cleaner.clean(demoText(), CleanupLevel::smart, "Notes", false);
    printNewEvents(cache, printed, print);
    std::string summary = cache.stats().summary();
    std::string via = cleaner.aiReasonUsed().value_or("-");
    print(formatted("t=%5.2fs pasted: end wait %.2fs; ", secondsSince(start), secondsSince(speechEnded)) + summary +
          "; via ai for " + via + "\n");
    print("--- output ---\n" + result.text + "\n");
    return true;
}

}  // namespace quendra::ParagraphBench
