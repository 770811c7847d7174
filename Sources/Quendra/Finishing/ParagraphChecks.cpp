// The paragraph checks of the self-test mode: the real paragraph cache and cleaner with a fake
// formatter that logs its calls and answers with "!" for every ".".
#include <algorithm>
#include <cmath>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "Platform/Unicode/UnicodeText.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/Finishing/Cleaner.hpp"
#include "Sources/Quendra/Finishing/FinishingSelfTest.hpp"
#include "Sources/Quendra/Finishing/RulePass.hpp"

namespace quendra::SelfTest {
namespace {

// Gives ["a", "b"] for two items and [] for none, so that lists can be compared as single strings.
std::string printed(const std::vector<std::string>& items) {
    std::string text = "[";
    for (size_t index = 0; index < items.size(); ++index) text += (index ? ", \"" : "\"") + items[index] + "\"";
    return text + "]";
}

void expectInt(const std::string& name, int got, int want, int& failures) {
    expectString(name, std::to_string(got), std::to_string(want), failures);
}

void expectList(const std::string& name, const std::vector<std::string>& got, const std::vector<std::string>& want,
                int& failures) {
    expectString(name, printed(got), printed(want), failures);
}

// The fake model's answer. The exclamation marks show which parts of a result went through the
// formatter and which are plain rules text.
std::string bang(std::string_view text) { return unicode::replacingOccurrences(text, ".", "!"); }

// `to` is exclusive and must not be greater than the number of parts.
std::string joinRange(const std::vector<std::string>& parts, size_t from, size_t to) {
    return unicode::joined(std::vector<std::string>(parts.begin() + long(from), parts.begin() + long(to)), " ");
}

// The sentences have 81 characters up to number 9 and 82 from 10 on, so four of them reach the 320
// of a chunk and three do not. With `restart`, numbers 2 and 10 repeat "the weekly plan". That
// puts a restart into the first and the third chunk, leaves the second without one, and does not
// move the borders.
std::vector<std::string> twelve(bool restart) {
    std::vector<std::string> sentences;
    for (int n = 1; n <= 12; ++n) {
        std::string sentence = "Sentence number " + std::to_string(n) +
                               " is about the weekly plan for the garden and the shed for today.";
        if (restart && (n == 2 || n == 10))
            sentence = unicode::replacingOccurrences(sentence, "about the weekly plan for",
                                                     "about the weekly plan, the weekly plan for");
        sentences.push_back(sentence);
    }
    return sentences;
}

// The same tone as in quietAfterTalking, but through all 3 s, so the last window is as loud as the
// rest.
std::vector<float> talking() {
    std::vector<float> samples(48000);
    for (size_t index = 0; index < samples.size(); ++index)
        samples[index] = static_cast<float>(std::sin(double(index) / 7)) * 0.2f;
    return samples;
}

}  // namespace

// Runs the checks in a fixed order on one cleaner, one cache and one call log, and returns true if
// none failed. Because these are shared, each scenario resets the cache and clears the log before
// the part it counts; a call left over from an earlier one would spoil the figures.
bool paragraphChecks() {
    int failures = 0;
    // Shared with the formatter, which runs on task threads and may still be busy after a clean
    // call has given up on it.
    auto log = std::make_shared<CallLog>();
    auto calls = [log] {
        std::lock_guard guard(log->lock);
        return log->items;
    };
    auto clear = [log] {
        std::lock_guard guard(log->lock);
        log->items.clear();
    };
    // A call is logged before the sleep, so even one that times out is on record, and the lock is
    // released first so that other calls are not held up. The 10 s are far beyond the time limits
    // set below.
    Cleaner::setTestFormatter([log](const std::string& text) {
        {
            std::lock_guard guard(log->lock);
            log->items.push_back(text);
        }
        if (text.find("slowpoke") != std::string::npos) std::this_thread::sleep_for(std::chrono::seconds(10));
        return bang(text);
    });

    auto sentences = twelve(false);
    std::string longText = joinRange(sentences, 0, 12);
    // Nine full sentences and the start of a tenth. The open one is dropped, nine are cut 4, 4 and
    // 1, and so two chunks are settled.
    std::string midText = joinRange(sentences, 0, 9) + " Sentence number 10 is about";
    std::string twoSentences = joinRange(sentences, 0, 2);
    // The correction follows the eighth sentence, so it opens the third group, and that group
    // joins the second chunk.
    std::string correctionText = joinRange(sentences, 0, 8) + " Scratch that, the shed waits until spring. " +
                                 joinRange(sentences, 8, 12);
    // Only the last four sentences change, so the first two chunks keep the keys they had in
    // midText.
    std::string slowText = joinRange(sentences, 0, 8) + " " +
                           unicode::replacingOccurrences(joinRange(sentences, 8, 12), "shed", "slowpoke");
    const std::string shortCorrection = "Move it to Tuesday, no wait, Thursday. The client can't do Wednesday.";
    auto restart = twelve(true);
    std::string restartText = joinRange(restart, 0, 12);
    std::string restartMid = joinRange(restart, 0, 9) + " Sentence number 10 is about";
    std::string restartShort = joinRange(restart, 0, 2);
    auto longChunks = ParagraphCache::chunks(longText);
    // Cuts first and applies the rules to each chunk afterwards, in the order prefetch uses.
    std::vector<std::string> ruleChunks;
    for (const auto& chunk : ParagraphCache::chunks(restartText)) ruleChunks.push_back(applyRules(chunk));

    expectInt("paragraphs: a long dictation splits into chunks of four sentences", int(longChunks.size()), 3,
              failures);
    expectString("paragraphs: chunks keep every word, in order", unicode::joined(longChunks, " "), longText,
                 failures);
    // The minimum keeps the iterator within the list if the split gave fewer than two chunks; the
    // check then fails in the normal way.
    expectList("paragraphs: mid-dictation only finished chunks are settled", ParagraphCache::settledChunks(midText),
               std::vector<std::string>(longChunks.begin(), longChunks.begin() + std::min<long>(2, long(longChunks.size()))),
               failures);
    expectInt("paragraphs: a short dictation is one chunk", int(ParagraphCache::chunks(twoSentences).size()), 1,
              failures);

    Cleaner cleaner;
    ParagraphCache& cache = cleaner.paragraphCache();
    // Fixes the limit for the checks, so that a stored setting cannot change their outcome.
    setTimeLimitOverride(3.5);
    // Uses the same app name as the prefetch calls. The app is part of the key, and with another
    // one no chunk would be found again.
    auto clean = [&](const std::string& text, CleanupLevel level) {
        return cleaner.clean(text, level, "Notes", false);
    };

    cache.reset();
    cleaner.prefetch(midText, CleanupLevel::smart, "Notes");
    // The calls come from other threads, so counting them before this wait could miss one.
    cache.waitForBackground();
    expectInt("paragraphs: two chunks formatted during the dictation", int(calls().size()), 2, failures);
    // From here the log holds only what the final clean sends: one call for the third chunk, while
    // the first two are reused.
    clear();
    auto smart = clean(longText, CleanupLevel::smart);
    expectInt("paragraphs: only the last chunk is formatted at the end", int(calls().size()), 1, failures);
    expectInt("paragraphs: cache hits", cache.stats().reused, 2, failures);
    std::vector<std::string> banged;
    // Built from the chunks as dictated, so the wanted text also relies on the rules leaving these
    // plain sentences as they are.
    for (const auto& chunk : longChunks) banged.push_back(bang(chunk));
    expectString("paragraphs: chunks joined as paragraphs", smart.text, unicode::joined(banged, "\n\n"), failures);
    expectBool("paragraphs: reported as AI", smart.ok, true, failures);

    expectInt("paragraphs: a chunk starting with a correction joins the one before",
              int(ParagraphCache::chunks(correctionText).size()), 2, failures);
    clear();
    cache.reset();
    cleaner.prefetch(midText, CleanupLevel::smart, "Notes");
    cache.waitForBackground();
    // Removes the two background calls, so that only those of the final clean are counted.
    clear();
    clean(correctionText, CleanupLevel::smart);
    auto correctionCalls = calls();
    // The second chunk now has the correction and the last four sentences in it, so its key is new
    // and it is formatted again as one piece. The first chunk is unchanged and is found.
    expectInt("paragraphs: correction reformats the last two chunks in one call", int(correctionCalls.size()), 1,
              failures);
    expectBool("paragraphs: that call has both chunks",
               !correctionCalls.empty() && correctionCalls[0].find("Sentence number 5 ") != std::string::npos &&
                   correctionCalls[0].find("Scratch that") != std::string::npos,
               true, failures);
    expectInt("paragraphs: the first chunk is still reused", cache.stats().reused, 1, failures);

    // Short, so that the check on the slow chunk does not take long. The bound of 1.5 s below
    // leaves half a second for the rest of the work.
    setTimeLimitOverride(1.0);
    cache.reset();
    cleaner.prefetch(midText, CleanupLevel::smart, "Notes");
    cache.waitForBackground();
    // Taken after the background chunks are done, so only the final clean is timed.
    auto started = std::chrono::steady_clock::now();
    auto slow = clean(slowText, CleanupLevel::smart);
    double seconds = foundation::secondsSince(started);
    expectBool("paragraphs: a slow last chunk gives up at the time limit", seconds < 1.5, true, failures);
    auto slowChunks = ParagraphCache::chunks(slowText);
    std::string slowWanted;
    // With another number of chunks the wanted text stays empty and the comparison fails, without
    // an index out of range.
    if (slowChunks.size() == 3)
        slowWanted = bang(slowChunks[0]) + "\n\n" + bang(slowChunks[1]) + "\n\n" + applyRules(slowChunks[2]);
    expectString("paragraphs: rules text for the slow chunk only", slow.text, slowWanted, failures);
    expectBool("paragraphs: says the last chunk timed out",
               slow.note && slow.note->find("timed out") != std::string::npos, true, failures);
    // Back to the longer limit for the checks that follow. The slow call may still be asleep, but
    // it logged its text before that and adds nothing to later lists.
    setTimeLimitOverride(3.5);

    clear();
    cache.reset();
    clean(shortCorrection, CleanupLevel::smart);
    // Of the two sentences only the one with "no wait" is sent; the one about the client stays out
    // of the call.
    expectList("paragraphs: a short dictation is one model call, on the correction's sentence", calls(),
               {"Move it to Tuesday, no wait, Thursday."}, failures);
    expectInt("paragraphs: a short dictation uses no chunks", cache.stats().chunks, 0, failures);

    expectInt("light: the long dictation splits into three chunks", int(ruleChunks.size()), 3, failures);
    std::vector<std::string> reasons;
    // Asked with smart off and corrections on. A dash stands for a chunk that needs no model.
    for (const auto& chunk : ruleChunks) reasons.push_back(aiReason(chunk, false, true).value_or("-"));
    expectList("light: the first and last chunks have a restart, the middle one none", reasons,
               {"restart", "-", "restart"}, failures);
    std::vector<std::string> firstAndLast;
    if (ruleChunks.size() == 3) firstAndLast = {ruleChunks[0], ruleChunks[2]};
    // Chunks formatted at the end run on separate threads without waiting for each other, so the
    // order of the calls is not fixed and both lists are sorted.
    std::sort(firstAndLast.begin(), firstAndLast.end());
    clear();
    cache.reset();
    auto light = clean(restartText, CleanupLevel::light);
    auto lightCalls = calls();
    std::sort(lightCalls.begin(), lightCalls.end());
    expectList("light: a long dictation with a restart sends only the chunks that need the AI", lightCalls,
               firstAndLast, failures);
    std::string lightWanted;
    if (ruleChunks.size() == 3)
        lightWanted = bang(ruleChunks[0]) + " " + ruleChunks[1] + " " + bang(ruleChunks[2]);
    expectString("light: chunks joined as one block, rules text for the middle chunk", light.text, lightWanted,
                 failures);
    expectBool("light: long dictation reported as AI", light.ok, true, failures);
    clear();
    cache.reset();
    // Two chunks are settled here, but the second has no reason for the model and gets no task, so
    // a single call is expected.
    cleaner.prefetch(restartMid, CleanupLevel::light, "Notes");
    cache.waitForBackground();
    // Left empty if the split is wrong, so the comparisons below fail rather than read past the
    // end.
    std::vector<std::string> firstChunk, lastChunk;
    if (ruleChunks.size() == 3) {
        firstChunk = {ruleChunks[0]};
        lastChunk = {ruleChunks[2]};
    }
    expectList("light: formats the settled chunk with a restart during the dictation", calls(), firstChunk,
               failures);
    clear();
    clean(restartText, CleanupLevel::light);
    expectList("light: at the end only the last chunk goes to the model", calls(), lastChunk, failures);
    expectInt("light: the chunk formatted during the dictation is reused", cache.stats().reused, 1, failures);
    clear();
    cache.reset();
    // Two sentences of 180 characters together stay below the chunk size, and the whole text goes
    // out in one call after the rules.
    clean(restartShort, CleanupLevel::light);
    expectList("light: a short dictation with a restart is still one whole-text call", calls(),
               {applyRules(restartShort)}, failures);
    expectInt("light: a short dictation uses no chunks", cache.stats().chunks, 0, failures);

    clear();
    cache.reset();
    // Formats under Light and then cleans under Paragraphs. The reuse works because chunkKey
    // writes "light" for both levels.
    cleaner.prefetch(restartMid, CleanupLevel::light, "Notes");
    cache.waitForBackground();
    clear();
    clean(restartText, CleanupLevel::paragraphs);
    expectInt("paragraphs: a Paragraphs site profile reuses the background answers when the global level differs",
              cache.stats().reused, 1, failures);
    expectList("paragraphs: so only the last chunk goes to the model at the end", calls(), lastChunk, failures);
    expectBool("paragraphs: Light and Paragraphs share a chunk's cache key",
               ParagraphCache::chunkKey("x", CleanupLevel::light, "Notes") ==
                   ParagraphCache::chunkKey("x", CleanupLevel::paragraphs, "Notes"),
               true, failures);
    expectBool("paragraphs: Smart keeps its own cache key",
               ParagraphCache::chunkKey("x", CleanupLevel::smart, "Notes") ==
                   ParagraphCache::chunkKey("x", CleanupLevel::paragraphs, "Notes"),
               false, failures);
    auto talk = talking();
    // With no quieter stretch at the end the last window is not 10 dB below the whole. In the
    // other recording it lies near -66 dB against about -18 dB.
    expectBool("paragraphs: talking is no pause", ParagraphCache::pausedAtEnd(talk, 16000), false, failures);
    expectBool("paragraphs: quiet after talking is a pause", ParagraphCache::pausedAtEnd(quietAfterTalking(), 16000),
               true, failures);
    // The pause is there and 24 s have gone by since the last pass, so only the 25 s minimum
    // stands in the way.
    expectBool("paragraphs: no pass in the first 25 s", paragraphPassDue(24, 24, true), false, failures);
    expectBool("paragraphs: a pass at a pause", paragraphPassDue(30, 9, true), true, failures);
    expectBool("paragraphs: no pass within 8 s of the last", paragraphPassDue(40, 7, true), false, failures);
    // 12 s is past the minimum gap of 8 s but short of 20 s, so a pause would be needed and steady
    // talk gives none.
    expectBool("paragraphs: no pass while talking",
               paragraphPassDue(40, 12, ParagraphCache::pausedAtEnd(talk, 16000)), false, failures);
    expectBool("paragraphs: a pass after 20 s of talking", paragraphPassDue(45, 20, false), true, failures);

    print(failures == 0 ? std::string("Paragraph checks passed.\n")
                        : std::to_string(failures) + " paragraph check(s) failed.\n");
    // The fake formatter and the limit are set outside this function's own variables and would
    // otherwise stay in force after it returns.
    Cleaner::setTestFormatter({});
    setTimeLimitOverride(std::nullopt);
    return failures == 0;
}

}  // namespace quendra::SelfTest
