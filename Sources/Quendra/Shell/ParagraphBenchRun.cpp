// --paragraph-bench: for each long dictation, the whole text formatted after speech against
// paragraph-at-a-time formatting, with the end waits, background overrun and similarity summed
// up over the run.
#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <numeric>

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Finishing/Cleaner.hpp"
#include "Sources/Quendra/Finishing/ModelOutputRepairs.hpp"
#include "Sources/Quendra/Finishing/RulePass.hpp"
#include "Sources/Quendra/Shell/CommandLineSupport.hpp"
#include "Sources/Quendra/Shell/ParagraphBench.hpp"
#include "Sources/Quendra/Transcription/SpeechModel.hpp"
#include "Sources/Quendra/Transcription/Transcriber.hpp"
#include "Platform/Foundation/Clock.hpp"

namespace quendra::ParagraphBench {
namespace {

using Clock = std::chrono::steady_clock;

// Samples per second; the pause window in recordedDictation() is written out as 160000 samples,
// ten seconds at this rate, so the two must change together.
constexpr double sampleRate = 16000;
// Compared with the measured times only after the fact; it stops no formatting, because run()
// lifts the time limit.
constexpr double limitMilliseconds = 3500;
const std::string app = "Notes";

// An empty list gives 0 here, whereas median() gives NaN, so the summary of an empty run shows "0
// ms" beside "nan ms".
double mean(const std::vector<double>& values) {
    return values.empty() ? 0 : std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

std::string number(long value) { return std::to_string(value); }
std::string padded(long value, size_t width) {
    std::string text = number(value);
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// One formatting as pasted: at the paragraphs level an output without a line break gets the
// rule-based paragraphs.
CleanResult formatted(Cleaner& cleaner, const std::string& text, CleanupLevel level) {
    // Both paths are timed through this function, so the cost of the rule-based paragraphs counts
    // equally in the whole-text and the end time.
    CleanResult result = cleaner.clean(text, level, app, false);
    if (level == CleanupLevel::paragraphs && !isTerminal(app) && result.text.find('\n') == std::string::npos)
        result.text = addParagraphs(result.text);
    return result;
}

// A result without a note matches no prefix.
bool startsWith(const std::optional<std::string>& note, std::string_view prefix) {
    return note && note->starts_with(prefix);
}

// The chosen speech model, loaded and warmed with one second of silence.
Recognize chosenModelRecognizer() {
    // Shared ownership lets the returned closure keep the loaded model alive after this function
    // has returned.
    auto transcriber = std::make_shared<Transcriber>(chosenSpeechModel());
    transcriber->load();
    try {
        transcriber->transcribeScored(std::vector<float>(size_t(sampleRate), 0.0f));
    } catch (const std::exception&) {
        // the warm-up's result does not matter
    }
    return [transcriber](const std::vector<float>& samples) { return transcriber->transcribeScored(samples).first; };
}

// What both benchmark paths need of one dictation: the final text, the moments at which background
// work would have started with the text heard by then, and the length of the talk. For a history
// record the last two are estimated from the words.
struct Dictation {
    std::string text;
    std::vector<Pass> passes;
    double talkSeconds = 0;
};

// A recording: recognized whole, passes at whole seconds from 25 s by the pass rule with the
// pause heard in the last 10 s, each pass's text recognized from the audio before it.
Dictation recordedDictation(const std::vector<float>& samples, const Recognize& recognize) {
    // The whole recording is recognized first, so the recognizer's first call gets all samples and
    // the later ones get ever longer beginnings of them.
    Dictation dictation{recognize(samples), {}, double(samples.size()) / sampleRate};
    double duration = dictation.talkSeconds;
    double last = 0;
    // The last second counts when the duration is a whole number: a 30 s recording is checked at t
    // = 30 too, a 30.5 s one also stops at 30.
    for (double t = 1; t < duration || t == duration; ++t) {
        size_t end = std::min(samples.size(), size_t(t * sampleRate));
        // Start of the ten-second pause window, or the start of the recording while less has been
        // heard. At t = 25 the window covers samples 240000 to 400000.
        size_t begin = end > 160000 ? end - 160000 : 0;
        bool paused = ParagraphCache::pausedAtEnd(std::vector<float>(samples.begin() + long(begin),
                                                                     samples.begin() + long(end)),
                                                  sampleRate);
        // The second argument is the time since the last pass, counted from the start of the talk
        // until there has been one; `last` moves only when a pass is taken.
        if (!paragraphPassDue(t, t - last, paused)) continue;
        std::vector<float> before(samples.begin(), samples.begin() + long(end));
        // The word count stays 0 for a recording; the benchmark loop reads only the time and the
        // heard text of a pass.
        dictation.passes.push_back({t, 0, recognize(before)});
        last = t;
    }
    return dictation;
}

Dictation historyDictation(const std::string& raw) {
    // Talk time is estimated at 2.5 words a second, so 180 words count as 72 s.
    return {raw, historyPasses(raw), double(unicode::splitOmittingEmpty(raw, ' ').size()) / 2.5};
}

// Sums over the run. The time and similarity lists get one entry per dictation; `reuse` gets one
// only from dictations with two or more stretches, so its median may rest on fewer values. The
// fact guard is counted three ways: stretches, dictations with such a stretch, and whole-text
// results.
struct Totals {
    std::vector<double> wholeMs, endMs, endWithOverrunMs, similarity, reuse;
    long wholeOverLimit = 0, paragraphOverLimit = 0, split = 0, factTripped = 0;
    long factTripSum = 0, chunkSum = 0, wholeFactTrips = 0, unfinished = 0, failures = 0;
};

std::string summary(const std::string& source, size_t count, CleanupLevel level, const Totals& totals) {
    double wholeMedian = median(totals.wholeMs);
    // Keeps the ratios from dividing by a time near zero. A NaN median also fails the comparison
    // and gives 1, so in an empty run the ratio becomes NaN through its numerator.
    double divisor = wholeMedian > 1 ? wholeMedian : 1;
    double overrunMedian = median(totals.endWithOverrunMs);
    // min_element on an empty list returns the end iterator, which must not be dereferenced, hence
    // the separate case.
    double lowest = totals.similarity.empty() ? std::numeric_limits<double>::quiet_NaN()
                                              : *std::min_element(totals.similarity.begin(), totals.similarity.end());
    return "SUMMARY " + source + " n=" + number(long(count)) + " level=" + std::string(foundation::rawValue(level)) +
           "\n  median end wait: whole " + fixedColumn(wholeMedian, 0) + " ms, paragraph-at-a-time " +
           fixedColumn(median(totals.endMs), 0) + " ms (ratio " + fixedColumn(median(totals.endMs) / divisor, 2) +
           "); mean whole " + fixedColumn(mean(totals.wholeMs), 0) + " ms, mean paragraph " +
           fixedColumn(mean(totals.endMs), 0) + " ms" + "\n  with background overrun added: median " +
           fixedColumn(overrunMedian, 0) + " ms (ratio " + fixedColumn(overrunMedian / divisor, 2) + "), mean " +
           fixedColumn(mean(totals.endWithOverrunMs), 0) + " ms" + "\n  over 3.5 s (would paste rules text): whole " +
           number(totals.wholeOverLimit) + ", paragraph " + number(totals.paragraphOverLimit) +
           "\n  word similarity paragraph vs whole: median " + fixedColumn(median(totals.similarity), 3) + ", min " +
           fixedColumn(lowest, 3) + "\n  dictations split into paragraphs: " + number(totals.split) +
           "; reuse of earlier stretches (median per dictation): " + fixedColumn(median(totals.reuse), 2) +
           "\n  background not finished before speech ended: " + number(totals.unfinished) +
           "\n  model failures (refusals/errors): " + number(totals.failures) + "\n" + "  fact guard: " +
           number(totals.factTripSum) + " of " + number(totals.chunkSum) + " stretches got rules text, in " +
           number(totals.factTripped) + " of " + number(long(count)) + " dictations; whole-text path tripped on " +
           number(totals.wholeFactTrips) + " of " + number(long(count)) + "\n";
}

}  // namespace


// Measures each dictation twice with the same model: once as whole text, then with the passes
// replayed in the background before the final formatting. The passes run back to back instead of
// waiting for the talk to go by, so their place in the talk is computed from the measured
// durations. Failures to load the items leave as exceptions for the caller.
void run(long count, const std::string& source, CleanupLevel level, const Environment& environment) {
    // Comes before the items are loaded, so without a model a missing history is not reported as
    // an error.
    if (!modelAvailable(environment)) return;
    auto items = loadItems(source, count, environment.folder());
    environment.write("paragraph bench: " + number(long(items.size())) + " " + source +
                      " dictations over 500 chars, level " + std::string(foundation::rawValue(level)) +
                      ", no time limit\n");
    environment.write(modelLine(environment));
    // With a limit in force slow formattings would be cut short, and times over 3.5 s could not be
    // measured and counted.
    setTimeLimitOverride(0);
    Recognize recognize;
    // A speech model is loaded only for recordings, and one supplied by the environment takes
    // precedence.
    if (source == "recordings")
        recognize = environment.loadRecognizer ? environment.loadRecognizer() : chosenModelRecognizer();

    foundationmodels::LanguageModel& model = environment.languageModel();
    Totals totals;
    auto runStart = Clock::now();
    for (size_t position = 0; position < items.size(); ++position) {
        const Item& item = items[position];
        Dictation dictation = item.samples && recognize ? recordedDictation(*item.samples, recognize)
                                                        : historyDictation(item.raw);

        // This switch is static, not part of one Cleaner, so it has to be set again before each
        // half of the loop.
        Cleaner::setWholeTextOnly(true);
        Cleaner whole(model);
        whole.prewarm();
        // Warming up and settling both come before the clock is read, so neither counts in the
        // wait. The paragraph path below keeps the same order.
        environment.settle();
        auto start = Clock::now();
        CleanResult wholeResult = formatted(whole, dictation.text, level);
        double wholeSeconds = foundation::secondsSince(start);
        // Whole-text failures join the same total as the stretch failures added further down,
        // while fact trips of the two paths are kept apart.
        if (startsWith(wholeResult.note, "failed") || startsWith(wholeResult.note, "refused")) ++totals.failures;
        if (startsWith(wholeResult.note, "facts changed")) ++totals.wholeFactTrips;

        Cleaner::setWholeTextOnly(false);
        Cleaner paragraphs(model);
        paragraphs.prewarm();
        ParagraphCache& cache = paragraphs.paragraphCache();
        // The statistics read after the final formatting must describe this dictation alone.
        cache.reset();
        double backgroundEnd = 0;
        for (const Pass& pass : dictation.passes) {
            auto passStart = Clock::now();
            paragraphs.prefetch(pass.heard, level, app);
            cache.waitForBackground();
            // A pass starts at its moment in the talk or when the one before it is done, whichever
            // is later. If the pass at 30 s takes 14 s it ends at 44; the pass due at 42 then
            // starts at 44 and, taking 3 s, ends at 47. Waiting for the background inside the
            // timed span makes the duration that of the work, not just of queuing it.
            backgroundEnd = std::max(pass.seconds, backgroundEnd) + foundation::secondsSince(passStart);
        }
        // Background work ending exactly with the talk still counts as hidden.
        bool hidden = backgroundEnd <= dictation.talkSeconds;
        if (!hidden) ++totals.unfinished;
        environment.settle();
        start = Clock::now();
        CleanResult endResult = formatted(paragraphs, dictation.text, level);
        double endSeconds = foundation::secondsSince(start);
        // Read after the final formatting, so that stretches done at the end are included with
        // those done in the background.
        ParagraphCache::Stats stats = cache.stats();

        // Work left when the talk ends is charged to the user's wait. With 72 s of talk, a
        // background end at 73.5 s and a final formatting of 2200 ms, the overrun is 1500 ms and
        // the total of 3700 ms is over the limit.
        double overrunMs = std::max(0.0, backgroundEnd - dictation.talkSeconds) * 1000;
        double wholeMs = wholeSeconds * 1000, endMs = endSeconds * 1000;
        double similarity = wordSimilarity(wholeResult.text, endResult.text);
        totals.wholeMs.push_back(wholeMs);
        totals.endMs.push_back(endMs);
        totals.endWithOverrunMs.push_back(endMs + overrunMs);
        totals.similarity.push_back(similarity);
        if (wholeMs > limitMilliseconds) ++totals.wholeOverLimit;
        if (endMs + overrunMs > limitMilliseconds) ++totals.paragraphOverLimit;
        totals.failures += stats.failures + stats.refusals;
        totals.factTripSum += stats.factTrips;
        totals.chunkSum += stats.chunks;
        if (stats.chunks > 0) ++totals.split;
        if (stats.factTrips > 0) ++totals.factTripped;
        // The last stretch is left out of the possible reuse: 3 stretches with 2 reused give 2 of
        // 2, or 1.00. The smaller value caps the share at 1 if all were reused, and needing two
        // stretches avoids a division by zero.
        if (stats.chunks >= 2)
            totals.reuse.push_back(double(std::min(stats.chunks - 1, stats.reused)) / double(stats.chunks - 1));

        // Cuts the id after eight characters rather than bytes, so a multi-byte character is not
        // split.
        auto idCharacters = unicode::characters(item.id);
        std::string shortId;
        for (size_t i = 0; i < std::min<size_t>(8, idCharacters.size()); ++i) shortId += idCharacters[i];
        environment.write("[" + padded(long(position + 1), 2) + "/" + number(long(items.size())) + " " +
                          fixedColumn(foundation::secondsSince(runStart), 0, 4) + "s] " + shortId +
                          " chars=" + number(long(unicode::characterCount(dictation.text))) +
                          " talk=" + fixedColumn(dictation.talkSeconds, 0) + "s passes=" +
                          number(long(dictation.passes.size())) + " | whole " + fixedColumn(wholeMs, 0, 5) +
                          " ms (ai=" + (wholeResult.ok ? "y" : "n") + ") | end " + fixedColumn(endMs, 0, 5) + " ms (" +
                          stats.summary() + ") | sim " + fixedColumn(similarity, 3) + " | hidden=" +
                          (hidden ? "y" : "n") + " overrun " + fixedColumn(overrunMs, 0) + " ms\n");
    }
    // Leaves the static switch off for later users of Cleaner, also when there were no items.
    Cleaner::setWholeTextOnly(false);
    environment.write(summary(source, items.size(), level, totals));
}

}  // namespace quendra::ParagraphBench
