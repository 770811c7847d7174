// --correction-bench: the history's dictations with a spoken self-correction, each formatted
// once with the whole text sent and once with only the edit windows, and the two medians.
#include <chrono>

#include "Platform/NaturalLanguage/Regex.hpp"
#include "Sources/Quendra/Finishing/Cleaner.hpp"
#include "Sources/Quendra/Finishing/ModelOutputRepairs.hpp"
#include "Sources/Quendra/Finishing/RulePass.hpp"
#include "Sources/Quendra/Shell/CommandLineSupport.hpp"
#include "Sources/Quendra/Shell/ParagraphBench.hpp"

#include <nlohmann/json.hpp>

namespace quendra::ParagraphBench {
namespace {

using Clock = std::chrono::steady_clock;

struct Timing {
    // Holds "-" when the cleaner gave no reason.
    std::string reason;
    bool ok = false;
    double milliseconds = 0;
};

// One formatting of the text with a new cleaner, the edit windows on or off.
Timing timeClean(bool windows, const std::string& text, CleanupLevel level, const Environment& environment) {
    // This switch lives outside the cleaner, so it is set before the cleaner is made and put back
    // to false after the run.
    setEditWindowsDisabled(!windows);
    Cleaner cleaner(environment.languageModel());
    // Warming up, settling and emptying the paragraph cache all come before the clock starts, so
    // their cost stays out of the measurement and no cached paragraphs shorten it.
    cleaner.prewarm();
    environment.settle();
    cleaner.paragraphCache().reset();
    auto start = Clock::now();
    CleanResult result = cleaner.clean(text, level, "Notes", false);
    // Paragraphs are added inside the timed span, and only when the result came back without a
    // line break. The text itself is then dropped; only the time it took matters here.
    if (level == CleanupLevel::paragraphs && !isTerminal("Notes") && result.text.find('\n') == std::string::npos)
        addParagraphs(result.text);
    double milliseconds = std::chrono::duration<double>(Clock::now() - start).count() * 1000;
    setEditWindowsDisabled(false);
    return {cleaner.aiReasonUsed().value_or("-"), result.ok, milliseconds};
}

// The reason without the quoted cue it opens with ("\"no wait\", sent 12 of 80 words ...").
std::string withoutLeadingCue(const std::string& reason) {
    static const auto cue = naturallanguage::Regex::compile("^\"[^\"]*\", ");
    if (!cue) return reason;
    auto found = cue->firstMatch(reason);
    // For the cue "no wait" the match covers 11 characters (seven letters and space, two quotes,
    // comma, space), so the rest starts at offset 11. A reason that does not open with a quoted
    // cue comes back unchanged.
    return found ? reason.substr(found->range.end) : reason;
}

}  // namespace

void correctionBench(long count, CleanupLevel level, const Environment& environment) {
    if (!modelAvailable(environment)) return;
    std::vector<std::string> texts;
    for (const auto& record : loadHistoryRecords(environment.folder())) {
        // The cast keeps the comparison signed: a count of 0 or below takes no texts, where an
        // unsigned comparison would turn -1 into a huge limit.
        if (long(texts.size()) >= count) break;
        if (auto text = correctionText(record)) texts.push_back(std::move(*text));
    }
    environment.write("correction bench: " + std::to_string(texts.size()) +
                      " History dictations with a correction, level " + std::string(foundation::rawValue(level)) +
                      ", no time limit\n");
    environment.write(modelLine(environment));
    // Set before the first run, so that both ways of formatting are timed under the same condition
    // the heading announces.
    setTimeLimitOverride(0);
    std::vector<double> wholeTimes, windowTimes;
    for (size_t index = 0; index < texts.size(); ++index) {
        // Both runs take the same text back to back, each with its own cleaner. A run that is not
        // ok still enters the medians; its row shows ai=n.
        Timing whole = timeClean(false, texts[index], level, environment);
        Timing windows = timeClean(true, texts[index], level, environment);
        wholeTimes.push_back(whole.milliseconds);
        windowTimes.push_back(windows.milliseconds);
        // Words are counted after the rule pass, so the number can differ from that of the raw
        // dictation.
        environment.write("[" + std::to_string(index + 1) + "] words=" +
                          std::to_string(whitespaceWords(applyRules(texts[index])).size()) + " | whole " +
                          fixedColumn(whole.milliseconds, 0, 5) + " ms (ai=" + (whole.ok ? "y" : "n") + ") | windows " +
                          fixedColumn(windows.milliseconds, 0, 5) + " ms (ai=" + (windows.ok ? "y" : "n") + ") | " +
                          withoutLeadingCue(windows.reason) + "\n");
    }
    environment.write("SUMMARY median whole " + fixedColumn(upperMedian(wholeTimes), 0) + " ms, windows " +
                      fixedColumn(upperMedian(windowTimes), 0) + " ms\n");
}

}  // namespace quendra::ParagraphBench
