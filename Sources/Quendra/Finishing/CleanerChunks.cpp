// The cleaner's chunk path for long dictations, the background prefetch, and cleaning by lines
// for dictations with spoken formatting commands.
#include <chrono>

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Finishing/CleanerEngine.hpp"
#include "Sources/Quendra/Finishing/ModelOutputRepairs.hpp"
#include "Sources/Quendra/Finishing/RulePass.hpp"

namespace quendra {
namespace {

// The rules text stands in whenever the model gives no usable answer. The task is empty for a
// chunk that has no reason to go to the model.
struct ChunkPlan {
    std::string rules;
    std::optional<PieceTask> task;
};

bool hasLineFeed(std::string_view text) { return text.find('\n') != std::string_view::npos; }

// At levels other than the two named ones, two one-line chunks join with a space, "A." and "B."
// giving "A. B.". If either neighbour holds a line feed, as a list does, a blank line goes between
// them so that its lines do not run into the other chunk.
std::string joinChunks(const std::vector<std::string>& texts, CleanupLevel level) {
    std::string joined;
    for (size_t index = 0; index < texts.size(); ++index) {
        if (index > 0) {
            if (level == CleanupLevel::paragraphs)
                joined += "\n";
            else if (level == CleanupLevel::smart)
                joined += "\n\n";
            else
                joined += hasLineFeed(texts[index - 1]) || hasLineFeed(texts[index]) ? "\n\n" : " ";
        }
        joined += texts[index];
    }
    return joined;
}

bool hasLetterOrNumber(std::string_view text) {
    for (char32_t c : unicode::codePoints(text))
        if (unicode::isLetter(c) || unicode::isNumber(c)) return true;
    return false;
}

std::string restorePlaceholders(std::string_view text) {
    std::string restored = unicode::replacingOccurrences(text, "\xEE\x80\x80", ",");
    return unicode::replacingOccurrences(restored, "\xEE\x80\x81", "...");
}

}  // namespace

// Works in three passes: ask the cache for a task for each chunk that needs the model, wait for
// the tasks in chunk order, then join the texts. All tasks are requested before the first wait, so
// they can share one deadline.
CleanResult Cleaner::inChunks(const std::vector<std::string>& chunks, const std::string& reason, CleanupLevel level,
                              const std::string& app, const std::function<void()>& progress) {
    double limit = timeLimit();
    paragraphCache_.setChunkCount(static_cast<int>(chunks.size()));
    bool atSmart = level == CleanupLevel::smart;

    std::vector<ChunkPlan> plans;
    std::vector<std::string> windowNotes;
    int reused = 0;
    bool pending = false;
    for (const auto& chunk : chunks) {
        ChunkPlan plan{applyRules(chunk), std::nullopt};
        if (aiReason(plan.rules, atSmart, true)) {
            std::string rules = plan.rules;
            // The lambda owns copies of the text and the app name and a share of the engine, so a
            // call still running after a timeout has what it needs. The key is made from the chunk
            // as dictated, the level and the app, not from the rules text.
            auto found = paragraphCache_.task(ParagraphCache::chunkKey(chunk, level, app),
                                              [engine = engine_, rules, app, level] { return engine->formatPiece(rules, app, level); });
            if (found.found) ++reused;
            if (!found.done) pending = true;
            if (auto windows = editWindows(plan.rules, atSmart); windows && !windows->empty())
                windowNotes.push_back(windowNote(plan.rules, *windows));
            plan.task = found.task;
        }
        plans.push_back(std::move(plan));
    }
    if (pending && progress) progress();

    // One deadline serves the whole dictation: with a limit of 1 s and a first chunk ready after
    // 0.9 s, the second has 0.1 s left.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                           std::chrono::duration<double>(limit > 0 ? limit : 0));
    bool ok = false;
    std::vector<std::string> texts;
    std::vector<std::string> notes;
    bool terminal = isTerminal(app);
    for (size_t index = 0; index < plans.size(); ++index) {
        const auto& plan = plans[index];
        std::string number = std::to_string(index + 1);
        std::string text = plan.rules;
        if (plan.task) {
            // Past the deadline, wait_until still reports a finished task as ready, so one slow
            // chunk does not cost the later ones their answers. With no limit, get() below blocks
            // until the answer comes.
            bool ready = limit > 0 ? plan.task->wait_until(deadline) == std::future_status::ready : true;
            if (!ready) {
                notes.push_back("chunk " + number + " timed out after " + secondsText(limit) + " s");
            } else if (const auto* answer = std::get_if<std::string>(&plan.task->get())) {
                text = *answer;
                // One accepted answer is enough, so ok can be true beside a note about another
                // chunk.
                ok = true;
            } else {
                const auto& error = std::get<PieceError>(plan.task->get());
                notes.push_back("chunk " + number + " " + error.description);  // "failed: ..." or the fact change
            }
        }
        if (level == CleanupLevel::paragraphs && !terminal && !hasLineFeed(text)) text = addParagraphs(text);
        texts.push_back(std::move(text));
    }

    std::string joined = joinChunks(texts, level);
    // This comes after the join because the join itself can add line feeds.
    if (terminal) joined = flattenForTerminal(joined);

    std::string used = reason + ", " + std::to_string(chunks.size()) + " paragraphs, " + std::to_string(reused) +
                       " reused";
    for (const auto& note : windowNotes) used += ", " + note;
    if (!notes.empty()) used += ", " + unicode::joined(notes, ", ");
    aiReasonUsed_ = used;
    return {joined, ok, notes.empty() ? std::nullopt : std::optional<std::string>(unicode::joined(notes, "; "))};
}

// The callback gets the app name as a string of its own, since the view may no longer be valid
// when it runs.
void Cleaner::prefetch(std::string_view text, CleanupLevel level, std::string_view app) {
    if (!engine_->modelUsable() || level == CleanupLevel::literal) return;
    std::string appName(app);
    paragraphCache_.prefetch(text, level, app, [engine = engine_, appName, level](const std::string& rules) {
        return engine->formatPiece(rules, appName, level);
    });
}

CleanResult Cleaner::cleanLines(const PowerWords::Formatted& formatted, CleanupLevel level, std::string_view app,
                                bool busy, const std::function<void()>& progress) {
    if (level == CleanupLevel::literal) return {PowerWords::joinLines(formatted), false, std::nullopt};
    bool ok = false;
    std::vector<std::string> notes;
    std::vector<std::string> texts;
    for (const auto& line : formatted.lines) {
        // The rules run while the placeholders still stand in for the comma and the dots; the
        // model then sees the real punctuation.
        std::string rules = restorePlaceholders(applyRules(line.protectedText));
        if (!hasLetterOrNumber(rules)) {
            texts.push_back(rules);
            continue;
        }
        CleanResult cleaned = clean(rules, level, app, busy, progress);
        // When a mark is lost, the whole line falls back to its rules text, and the answer does
        // not count towards ok even if the model succeeded.
        if (PowerWords::marksKept(line.marks, cleaned.text)) {
            texts.push_back(cleaned.text);
            ok = ok || cleaned.ok;
            if (cleaned.note) notes.push_back(*cleaned.note);
        } else {
            texts.push_back(rules);
            if (cleaned.ok)
                notes.push_back("model dropped a Power word");
            else if (cleaned.note)
                notes.push_back(*cleaned.note);
        }
    }
    std::string joined;
    for (size_t index = 0; index < texts.size(); ++index) {
        if (index > 0 && index - 1 < formatted.breaks.size()) joined += formatted.breaks[index - 1];
        joined += texts[index];
    }
    // With several lines the spoken breaks set the layout, so only a lone line is split into
    // paragraphs.
    if (texts.size() == 1 && level == CleanupLevel::paragraphs && !isTerminal(app) && !hasLineFeed(joined))
        joined = addParagraphs(joined);
    return {joined, ok, notes.empty() ? std::nullopt : std::optional<std::string>(unicode::joined(notes, "; "))};
}

}  // namespace quendra
