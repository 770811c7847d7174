/*
 * Counts how often spoken phrases worked or had to be said again, and keeps the counts in a JSON
 * file. To record something, a store takes its lock, loads the file on first use, changes an entry
 * in memory and saves. A save merges by difference: what changed between base_ and entries_ is
 * added to what the file holds at that moment. A failed wake attempt waits in pendingNearMiss_
 * until a hit soon after turns it into a likely miss, while end phrases are compared with the
 * dictated text by nearMiss.
 */
#include "Sources/Quendra/Hotkey/PhraseStats.hpp"
#include "Sources/Quendra/Hotkey/PhraseStatsFile.hpp"

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/FileLock.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Basics/AppFileRead.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Settings/SideFiles.hpp"
#include "Sources/Quendra/Vocabulary/PhraseMatcher.hpp"
#include "Sources/Quendra/Vocabulary/PhraseSpotter.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace quendra::PhraseStats {
namespace {

constexpr double kNearMissSeconds = 15;
constexpr double kHitNearMissThreshold = 0.6;
// Looser than after a hit: a similarity of 0.55 counts as a miss when the dictation ended without
// an end phrase, but not when the text stands before a hit.
constexpr double kMissThreshold = 0.5;
constexpr size_t kMostNearMissWords = 4;
constexpr size_t kTopCounts = 6;
constexpr const char* kFileName = "phrase-stats.json";

Entry* findEntry(std::vector<Entry>& entries, const std::string& kind, const std::string& phrase) {
    for (auto& entry : entries)
        if (entry.kind == kind && entry.phrase == phrase) return &entry;
    return nullptr;
}

void addDifference(std::map<std::string, int64_t>& onto, const std::map<std::string, int64_t>& now,
                   const std::map<std::string, int64_t>* before) {
    for (const auto& [text, count] : now) {
        int64_t earlier = 0;
        if (before)
            if (auto found = before->find(text); found != before->end()) earlier = found->second;
        if (count != earlier) onto[text] += count - earlier;
    }
}

// `onto` with what was counted from `before` to `now` added.
void addDifference(std::vector<Entry>& onto, const std::vector<Entry>& now, std::vector<Entry>& before) {
    for (const auto& entry : now) {
        const Entry* earlier = findEntry(before, entry.kind, entry.phrase);
        // An unchanged entry must not reach onto: when the file was deleted, onto starts empty and
        // takes up just what was counted since the last load or save.
        if (earlier && *earlier == entry) continue;
        Entry* target = findEntry(onto, entry.kind, entry.phrase);
        if (!target) target = &onto.emplace_back(Entry{entry.kind, entry.phrase, 0, 0, 0, {}, {}});
        // With 5 hits before and 6 now, 1 is added to what the target holds; an entry without an
        // earlier version adds all its hits.
        target->hits += entry.hits - (earlier ? earlier->hits : 0);
        target->likelyMisses += entry.likelyMisses - (earlier ? earlier->likelyMisses : 0);
        target->wakeSeconds += entry.wakeSeconds - (earlier ? earlier->wakeSeconds : 0);
        addDifference(target->heardAs, entry.heardAs, earlier ? &earlier->heardAs : nullptr);
        addDifference(target->missedAs, entry.missedAs, earlier ? &earlier->missedAs : nullptr);
    }
}

std::string lastWords(const std::vector<std::string>& words, size_t count) {
    return unicode::joined(std::vector<std::string>(words.end() - static_cast<std::ptrdiff_t>(count), words.end()), " ");
}

}  // namespace

std::string Entry::summary() const {
    const int64_t attempts = hits + likelyMisses;
    const double percent = attempts == 0 ? 0 : double(hits) / double(attempts) * 100;
    std::string line = std::string(kind == "wake" ? "wake word" : "end phrase") + " \"" + phrase + "\": " +
                       std::to_string(hits) + " of " + std::to_string(attempts) + " worked (" +
                       foundation::fixedDecimal(percent, 0) + "%)";
    if (kind == "wake" && hits > 0)
        line += ", " + foundation::fixedDecimal(wakeSeconds / double(hits), 2) + " s to wake on average";
    if (!heardAs.empty()) line += "\n  heard as: " + topCounts(heardAs);
    if (!missedAs.empty()) line += "\n  missed as: " + topCounts(missedAs);
    return line;
}

Store::Store(std::filesystem::path file, std::function<Clock::time_point()> now)
    : file_(std::move(file)), now_(std::move(now)) {}

void Store::loadIfNeeded() {
    if (loaded_) return;
    // Set before reading, so a file that fails to load is tried once and not at every call.
    loaded_ = true;
    AppFileRead read = readAppFile(file_, kStateFileMaximumBytes, "The wake word statistics");
    // One that could not be moved aside cannot be kept, so it is never replaced.
    keepAside_ = read.outcome == AppFileRead::Outcome::unreadable;
    if (read.outcome != AppFileRead::Outcome::read) return;
    // Both lists start equal, so the first save adds just what is counted from here on.
    if (auto entries = decodeEntries(read.text))
        entries_ = base_ = std::move(*entries);
    else
        keepAside_ = true;  // the counts in it are not lost when the next change replaces it
}

// Finds or adds the entry under the phrase's normalised words, so "Power, send." and "power send"
// share one. The reference holds until entries_ grows or save() replaces the list, so callers
// finish with it before saving.
Entry& Store::entry(std::string_view kind, std::string_view phrase) {
    const std::string key = joinedWords(phrase);
    for (auto& entry : entries_)
        if (entry.kind == kind && entry.phrase == key) return entry;
    entries_.push_back({std::string(kind), key, 0, 0, 0, {}, {}});
    return entries_.back();
}

// Merges this store's counts into the file; the caller holds lock_. With 3 hits in base_, 4 in
// entries_ and 5 on disk from another store, 6 are written.
std::optional<std::string> Store::save() {
    std::optional<std::string> note;
    try {
        // Held from the read to the write; otherwise another process could write in between and
        // lose its counts.
        foundation::FileLock lock(file_);
        std::vector<Entry> onDisk = base_;
        if (!keepAside_) {
            std::optional<std::string> text;
            try {
                text = foundation::readFileText(file_, kStateFileMaximumBytes);
            } catch (const foundation::Error& error) {
                // Other read errors leave through the outer catch, so a file that may still hold
                // counts is not overwritten.
                if (!error.is(foundation::kCocoaErrorDomain, foundation::CocoaErrorCode::fileReadNoSuchFile)) throw;
                onDisk.clear();  // gone: what this store counted since starts it again
            }
            if (text) {
                if (auto entries = decodeEntries(*text)) onDisk = std::move(*entries);
                else keepAside_ = true;  // damaged since: kept, and this store's last version goes on
            }
        }
        // The copy comes before the write. If it throws, keepAside_ stays set and the next save
        // tries the copy first.
        if (keepAside_) {
            auto copy = foundation::copyAside(file_, "unreadable");
            keepAside_ = false;
            note = file_.filename().string() + " could not be read; kept it as " + copy.filename().string();
        }
        addDifference(onDisk, entries_, base_);
        foundation::writeFileAtomically(file_, entriesJSON(onDisk), 0600);
        // Reached after a successful write only: a throw leaves base_ as it was, so the next save
        // still sees these counts as a difference.
        entries_ = onDisk;
        base_ = std::move(onDisk);
    } catch (const std::exception&) {
        // The counts stay in memory; a file that could not be kept aside is not replaced.
    }
    return note;
}

void Store::record(std::string_view kind, std::string_view phrase, std::string_view heard, double seconds) {
    std::optional<std::string> note;
    {
        std::lock_guard guard(lock_);
        loadIfNeeded();
        Entry& hit = entry(kind, phrase);
        ++hit.hits;
        hit.wakeSeconds += seconds;
        ++hit.heardAs[heardWords(heard, phrase)];
        // The phrase is compared as given, not normalised, so noteNearMiss and record must be
        // passed the same spelling.
        if (pendingNearMiss_ && pendingNearMiss_->phrase == phrase &&
            std::chrono::duration<double>(now_() - pendingNearMiss_->time).count() < kNearMissSeconds) {
            ++hit.likelyMisses;
            ++hit.missedAs[pendingNearMiss_->heard];
        }
        // A hit of a different phrase clears it too, so one near miss counts once at most.
        pendingNearMiss_.reset();
        note = save();
    }
    if (note) appLog(*note);
}

void Store::recordHit(std::string_view kind, std::string_view phrase, std::string_view before) {
    std::optional<std::string> note;
    {
        std::lock_guard guard(lock_);
        loadIfNeeded();
        Entry& hit = entry(kind, phrase);
        ++hit.hits;
        if (auto missed = nearMiss(before, phrase, kHitNearMissThreshold)) {
            ++hit.likelyMisses;
            ++hit.missedAs[*missed];
        }
        note = save();
    }
    if (note) appLog(*note);
}

void Store::recordMisses(const std::vector<std::string>& phrases, std::string_view heard) {
    for (const auto& phrase : phrases) {
        if (phraseWords(phrase).empty()) continue;
        // Compared before taking the lock, so a dictation without a near miss neither loads nor
        // rewrites the file.
        auto missed = nearMiss(heard, phrase, kMissThreshold);
        if (!missed) continue;
        std::optional<std::string> note;
        {
            std::lock_guard guard(lock_);
            loadIfNeeded();
            Entry& miss = entry("end", phrase);
            ++miss.likelyMisses;
            ++miss.missedAs[*missed];
            note = save();
        }
        if (note) appLog(*note);
        // One garbled ending counts for one phrase, so the order of phrases decides between
        // similar ones.
        return;
    }
}

void Store::noteNearMiss(std::string_view phrase, std::string_view heard) {
    auto words = phraseWords(heard);
    std::lock_guard guard(lock_);
    loadIfNeeded();
    // A text without words or with too many also drops the near miss noted before it.
    if (words.empty() || words.size() > kMostNearMissWords) pendingNearMiss_.reset();
    else pendingNearMiss_ = NearMiss{std::string(phrase), unicode::joined(words, " "), now_()};
}

std::vector<Entry> Store::entries() {
    std::lock_guard guard(lock_);
    loadIfNeeded();
    return entries_;
}

std::string Store::report() {
    auto sorted = entries();
    if (sorted.empty()) return "No wake words or end phrases recorded yet.";
    // Kinds sort by name, which puts "end" before "wake"; within a kind the phrase with the most
    // hits comes first, and ties keep their stored order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) {
        return a.kind != b.kind ? a.kind < b.kind : a.hits > b.hits;
    });
    std::vector<std::string> lines;
    for (const auto& entry : sorted) lines.push_back(entry.summary());
    return unicode::joined(lines, "\n");
}

// The store of the application folder as it is now (one folder in the application's life; a
// test that moves its home gets a store of its own). Stores are never destroyed.
Store& shared() {
    static std::mutex mutex;
    static auto* stores = new std::map<std::filesystem::path, std::unique_ptr<Store>>();
    const auto file = SideFiles::appFolder() / kFileName;
    std::lock_guard lock(mutex);
    auto& store = (*stores)[file];
    if (!store) store = std::make_unique<Store>(file);
    return *store;
}

void record(std::string_view kind, std::string_view phrase, std::string_view heard, double seconds) {
    shared().record(kind, phrase, heard, seconds);
}
void recordHit(std::string_view kind, std::string_view phrase, std::string_view before) {
    shared().recordHit(kind, phrase, before);
}
void recordMisses(const std::vector<std::string>& phrases, std::string_view heard) {
    shared().recordMisses(phrases, heard);
}
void noteNearMiss(std::string_view phrase, std::string_view heard) { shared().noteNearMiss(phrase, heard); }
std::string report() { return shared().report(); }

// Compares the last words of the text with the phrase: first n of them, then n + 1 in case a word
// was heard as two, then n - 1 in case two ran together. The first count that is close enough
// wins, even if a later one would be closer.
std::optional<std::string> nearMiss(std::string_view text, std::string_view phrase, double threshold) {
    const auto wanted = phraseWords(phrase);
    const size_t n = wanted.size();
    if (n == 0) return std::nullopt;
    const auto words = phraseWords(text);
    const size_t m = words.size();
    const std::string letters = phraseLetters(phrase);
    auto close = [&](size_t count) {
        auto tail = std::vector<std::string>(words.end() - static_cast<std::ptrdiff_t>(count), words.end());
        // Joined without blanks, so "powersand" can match "power send" although the word counts
        // differ.
        return textSimilarity(unicode::joined(tail, ""), letters) >= threshold;
    };
    if (m >= n && close(n)) return lastWords(words, n);
    if (m > n && close(n + 1)) return lastWords(words, n + 1);
    // A phrase of one word would leave zero words to compare here, hence n > 1.
    if (n > 1 && m >= n - 1 && close(n - 1)) return lastWords(words, n - 1);
    return std::nullopt;
}

std::string heardWords(std::string_view heard, std::string_view phrase) {
    auto words = phraseWords(heard);
    // The minimum keeps resize from padding a short text with empty words: "Hey" for a two-word
    // phrase stays "hey".
    words.resize(std::min(words.size(), phraseWords(phrase).size()));
    return unicode::joined(words, " ");
}

std::string topCounts(const std::map<std::string, int64_t>& counts) {
    std::vector<std::pair<std::string, int64_t>> pairs(counts.begin(), counts.end());
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (pairs.size() > kTopCounts) pairs.resize(kTopCounts);
    std::vector<std::string> shown;
    for (const auto& [text, count] : pairs) shown.push_back("\"" + text + "\" ×" + std::to_string(count));
    return unicode::joined(shown, ", ");
}

}  // namespace quendra::PhraseStats
