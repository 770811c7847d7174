/*
 * Cuts dictated text into chunks and keeps one task for each chunk key, so that work begun during
 * speech can be picked up at the end. prefetch and task start their threads through startPieceTask
 * and store the shared future before they release the lock; the thread books its outcome later
 * under the same lock. The running tasks share ownership of State with the cache, and reset raises
 * its generation so that late results are told apart. settledChunks cuts through chunks itself,
 * because a key matches only if the chunk text is the same to the letter.
 */
#include "Sources/Quendra/Finishing/ParagraphCache.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <thread>

#include "Platform/NaturalLanguage/Regex.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Finishing/ModelPassDecision.hpp"
#include "Sources/Quendra/Finishing/RulePass.hpp"

namespace quendra {
namespace {

using Clock = std::chrono::steady_clock;

// Compared with the lowercased start of a chunk. The comma in "wait," keeps "Waiting for the bus"
// from counting as a correction.
constexpr std::array<std::string_view, 12> chunkCorrectionOpeners{
    "scratch that", "no wait", "no, wait", "wait,", "wait no", "actually no",
    "actually, no", "i mean", "sorry,", "strike that", "delete that", "correction"};

double secondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// An empty text is a failure here as well as a PieceError; the answer only decides the "(failed)"
// mark in the event line.
bool isFailure(const PieceResult& result) {
    const auto* text = std::get_if<std::string>(&result);
    return !text || text->empty();
}

}  // namespace

PieceTask startPieceTask(PieceMaker make) {
    std::promise<PieceResult> promise;
    // The future has to be taken before the promise moves into the thread. Unlike a future from
    // std::async, it does not block when the last copy goes, so a caller can give up on a slow
    // call.
    PieceTask task = promise.get_future().share();
    std::thread([promise = std::move(promise), make = std::move(make)]() mutable {
        try {
            promise.set_value(make());
        } catch (const std::exception& error) {
            // An exception that left the thread function would end the process, so it is turned
            // into a value that waiters read like any other result.
            promise.set_value(PieceError{"failed: " + std::string(error.what()), false});
        } catch (...) {
            promise.set_value(PieceError{"failed: unknown error", false});
        }
    }).detach();
    return task;
}

void ParagraphCache::Stats::record(const PieceResult& result) {
    const auto* error = std::get_if<PieceError>(&result);
    if (!error) return;
    // factChange is looked at first, so an error with both flags set counts once, as a fact trip.
    if (error->factChange)
        ++factTrips;
    else if (error->refusal)
        ++refusals;
    else
        ++failures;
}

std::string ParagraphCache::Stats::summary() const {
    return std::to_string(chunks) + " chunks, " + std::to_string(reused) + " reused, " +
           std::to_string(formattedAtEnd) + " at end, " + std::to_string(background) + " in background, " +
           std::to_string(failures) + " failed, " + std::to_string(factTrips) + " fact guard" +
           (refusals > 0 ? ", " + std::to_string(refusals) + " refused" : "");
}

ParagraphCache::ParagraphCache() : state_(std::make_shared<State>()) { state_->startedAt = Clock::now(); }

// For example 30 s recorded and 9 s since the last pass is due only at a pause, while 45 s and 20
// s is due even in the middle of talking.
bool paragraphPassDue(double recordedSeconds, double sinceLastPass, bool endsInPause) {
    return recordedSeconds >= 25 && sinceLastPass >= 8 && (sinceLastPass >= 20 || endsInPause);
}

const std::vector<float>& quietAfterTalking() {
    static const std::vector<float> samples = [] {
        std::vector<float> made(48000, 0.0005f);
        // 38400 samples are 2.4 s at 16 kHz. The 9600 left at 0.0005 are exactly the 0.6 s window
        // that pausedAtEnd measures.
        for (size_t index = 0; index < 38400; ++index)
            made[index] = static_cast<float>(std::sin(double(index) / 7)) * 0.2f;
        return made;
    }();
    return samples;
}

// Waits outside the lock, since the tasks need it to book their results. A prefetch may add to the
// chain meanwhile, so the loop looks again and returns once the serial is the one it has just
// waited for: after waiting for serial 2 it finds 3, waits for that, finds 3 again and stops.
void ParagraphCache::waitForBackground() {
    std::optional<long> awaited;
    while (true) {
        std::optional<PieceTask> chain;
        long serial = 0;
        {
            std::lock_guard guard(state_->lock);
            chain = state_->chain;
            serial = state_->chainSerial;
        }
        if (!chain || awaited == serial) return;
        chain->wait();
        awaited = serial;
    }
}

void ParagraphCache::reset() {
    std::lock_guard guard(state_->lock);
    // Running tasks hold the old number and compare it before they touch entries or stats.
    // chainSerial is left to run on, so a chain started after the reset cannot be mistaken for the
    // one a waiter has just seen end.
    ++state_->generation;
    state_->entries.clear();
    // Without this the first chunk of the new dictation would wait for a task of the old one.
    state_->chain.reset();
    state_->startedAt = Clock::now();
    state_->stats = Stats{};
}

ParagraphCache::Stats ParagraphCache::stats() const {
    std::lock_guard guard(state_->lock);
    return state_->stats;
}

void ParagraphCache::setChunkCount(int chunks) {
    std::lock_guard guard(state_->lock);
    state_->stats.chunks = chunks;
}

void ParagraphCache::prefetch(std::string_view text, CleanupLevel level, std::string_view app,
                              const std::function<PieceResult(const std::string&)>& makePiece) {
    auto settled = settledChunks(text);
    for (size_t index = 0; index < settled.size(); ++index) {
        const std::string& chunk = settled[index];
        std::string rules = applyRules(chunk);
        // A chunk the rules alone can finish gets no entry, so it is judged again on the next
        // pass.
        if (!aiReason(rules, level == CleanupLevel::smart, true)) continue;
        // The key is made from the chunk as dictated, while the model gets the rules text.
        std::string key = chunkKey(chunk, level, app);
        size_t length = unicode::characterCount(chunk);
        int number = static_cast<int>(index) + 1;

        // Held from the lookup until the entry is stored, so two passes cannot start the same
        // chunk twice and a quick task cannot look for its entry before it exists.
        std::lock_guard guard(state_->lock);
        if (state_->entries.count(key)) continue;
        // Captures the chain as it was before this task becomes its new end, which is how each
        // chunk waits for its predecessor. makePiece is copied because prefetch returns before the
        // thread is done with it.
        PieceTask task = startPieceTask([state = state_, chain = state_->chain, generation = state_->generation, key,
                                         number, length, makePiece, rules] {
            // The wait is bounded, so a predecessor that hangs delays this chunk by 20 s at most.
            if (chain) chain->wait_for(std::chrono::duration<double>(chainWaitSeconds));
            auto taskStart = Clock::now();
            PieceResult result = makePiece(rules);
            // Runs before the result is returned and the promise filled, so whoever sees this task
            // ready also finds it counted.
            state->finishBackground(generation, key, number, length, taskStart, result);
            return result;
        });
        state_->entries[key] = Entry{task, false};
        state_->chain = task;
        ++state_->chainSerial;
    }
}

void ParagraphCache::State::finishBackground(long taskGeneration, const std::string& key, int number, size_t length,
                                             Clock::time_point taskStart, const PieceResult& result) {
    std::lock_guard guard(lock);
    // The result belongs to a dictation that has been reset, and its figures must not enter the
    // new one.
    if (taskGeneration != generation) return;
    if (auto entry = entries.find(key); entry != entries.end()) entry->second.done = true;
    ++stats.background;
    stats.record(result);
    auto now = Clock::now();
    char line[200];
    std::snprintf(line, sizeof line, "chunk %d (%zu chars) formatted at t=%.2fs in %.2fs%s", number, length,
                  secondsBetween(startedAt, now), secondsBetween(taskStart, now),
                  isFailure(result) ? " (failed)" : "");
    stats.events.emplace_back(line);
}

// Finds or starts under one lock, so two callers with the same key share a task. On a reuse `make`
// is dropped without being called. A new task does not wait for the chain, so the chunks left at
// the end can run side by side.
ParagraphCache::FoundTask ParagraphCache::task(const std::string& key, PieceMaker make) {
    std::lock_guard guard(state_->lock);
    if (auto entry = state_->entries.find(key); entry != state_->entries.end()) {
        ++state_->stats.reused;
        return {entry->second.task, true, entry->second.done};
    }
    ++state_->stats.formattedAtEnd;
    PieceTask task = startPieceTask([state = state_, generation = state_->generation, key, make = std::move(make)] {
        PieceResult result = make();
        if (std::holds_alternative<PieceError>(result)) {
            std::lock_guard inner(state->lock);
            if (generation == state->generation) {
                if (auto entry = state->entries.find(key); entry != state->entries.end()) entry->second.done = true;
                state->stats.record(result);
            }
        }
        return result;
    });
    state_->entries[key] = Entry{task, false};
    return {task, false, false};
}

std::vector<std::string> ParagraphCache::sentences(std::string_view text) {
    // The lookbehind leaves the mark with its sentence. "3.5" stays whole because no white space
    // follows the dot.
    static const auto boundary = naturallanguage::Regex::compile("(?<=[.!?])\\s+");
    std::string marked = naturallanguage::replaceAll(boundary, text, "\x1f");
    std::vector<std::string> result;
    for (const auto& piece : unicode::splitOmittingEmpty(marked, '\x1f')) {
        std::string trimmed = unicode::trimmedWhitespace(piece);
        if (!trimmed.empty()) result.push_back(std::move(trimmed));
    }
    return result;
}

std::vector<std::string> ParagraphCache::chunks(std::string_view text) {
    std::vector<std::string> grouped;
    std::string group;
    for (const auto& sentence : sentences(text)) {
        group += group.empty() ? sentence : " " + sentence;
        // The sentence that reaches 320 closes the group. With sentences of 81 characters, three
        // and their blanks make 245 and the fourth makes 327.
        if (unicode::characterCount(group) >= chunkCharacters) {
            grouped.push_back(std::move(group));
            // A moved-from string has no guaranteed content, so it is emptied before it is used
            // again.
            group.clear();
        }
    }
    if (!group.empty()) grouped.push_back(std::move(group));

    std::vector<std::string> merged;
    for (auto& chunk : grouped) {
        // Joined so that a correction is formatted together with what it corrects. The first chunk
        // has nothing before it and stays on its own.
        if (!merged.empty() && startsWithCorrection(chunk))
            merged.back() += " " + chunk;
        else
            merged.push_back(std::move(chunk));
    }
    return merged;
}

std::vector<std::string> ParagraphCache::settledChunks(std::string_view text) {
    auto all = sentences(text);
    if (all.empty()) return {};
    // The last sentence may be cut off in the middle. The last chunk goes too, as it may still
    // grow or be joined by a correction. Eleven sentences left of twelve are cut 4, 4 and 3, and
    // the first two chunks are settled.
    all.pop_back();
    auto settled = chunks(unicode::joined(all, " "));
    if (!settled.empty()) settled.pop_back();
    return settled;
}

bool ParagraphCache::startsWithCorrection(std::string_view chunk) {
    std::string lowered = unicode::lowercased(chunk);
    std::u32string points = unicode::codePoints(lowered);
    // Skips blanks, quotes and digits before the first letter. A text without letters leaves an
    // empty rest, which matches no opener.
    size_t skipped = 0;
    while (skipped < points.size() && !unicode::isLetter(points[skipped])) ++skipped;
    std::string rest = unicode::utf8(std::u32string_view(points).substr(skipped));
    for (auto opener : chunkCorrectionOpeners)
        if (std::string_view(rest).starts_with(opener)) return true;
    return false;
}

std::string ParagraphCache::chunkKey(std::string_view chunk, CleanupLevel level, std::string_view app) {
    std::string key = level == CleanupLevel::smart ? "smart" : "light";
    key += "|";
    key += app;
    key += "|";
    key += chunk;
    return key;
}

double ParagraphCache::level(const float* samples, size_t count) {
    double sum = 0;
    for (size_t index = 0; index < count; ++index) sum += double(samples[index]) * samples[index];
    // No samples give a mean of 0, not a division by zero, and the floor of 1e-12 then makes that
    // -120 dB.
    double mean = sum / double(count < 2 ? 1 : count);
    return 10 * std::log10(std::max(mean, 1e-12));
}

bool ParagraphCache::pausedAtEnd(const std::vector<float>& samples, double sampleRate) {
    // Written as a negation so that NaN is turned away as well.
    if (!(sampleRate > 0)) return false;
    auto window = static_cast<size_t>(sampleRate * 0.6);
    // The recording must be longer than three windows, or the window itself would make up too much
    // of the level it is compared with. At 16 kHz that means more than 28800 samples.
    if (window == 0 || window * 3 >= samples.size()) return false;
    double whole = level(samples.data(), samples.size());
    double last = level(samples.data() + samples.size() - window, window);
    return last < whole - 10;
}

}  // namespace quendra
