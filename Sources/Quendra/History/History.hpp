#pragma once
// The dictation history: every dictation as a HistoryItem, in memory newest first and on disk
// in history.jsonl. A new dictation costs one appended line; the file is rewritten whole only
// when it has grown past the keep limit plus a slack, when the limit changes, when something
// is deleted and after a failed write. All file work runs in order on the store's own serial
// queue "Quendra.history"; everything else, and every change of items and bytesOnDisk, happens
// on the main loop (the executor given at creation), which alone may call the store.
#include "Platform/Foundation/Observers.hpp"
#include "Sources/Quendra/History/HistoryFile.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace foundation {
class Executor;
class SerialQueue;
}  // namespace foundation

namespace quendra {

class History {
public:
    using Log = std::function<void(const std::string&)>;

    // The application's store: the application folder, the settings' limit as it is now and
    // the application log. Made on first use, on the main loop.
    static History& shared();
    // Loads the folder's file at once, on the calling thread. `mainQueue` receives the results
    // of file work (sizes, failures); it is the main run loop unless a test gives another.
    History(const std::filesystem::path& folder, std::optional<int64_t> limit, Log log);
    History(const std::filesystem::path& folder, std::optional<int64_t> limit, Log log,
            foundation::Executor& mainQueue);
    // Queued file work still runs; its results are dropped.
    ~History();
    History(const History&) = delete;
    History& operator=(const History&) = delete;

    const HistoryItems& items() const noexcept { return items_; }
    int64_t bytesOnDisk() const noexcept { return bytesOnDisk_; }
    std::optional<int64_t> limit() const noexcept { return limit_; }
    const HistoryFile& file() const noexcept { return file_; }
    // The dictation and note lines in the file: what a compaction can remove.
    int64_t linesInFile() const noexcept { return linesInFile_; }
    // The file's lines that do not decode; every rewrite writes them back in their places.
    const KeptLines& keptLines() const noexcept { return kept_; }
    bool needsRewrite() const noexcept { return needsRewrite_; }

    // Told of every change of items or bytesOnDisk.
    [[nodiscard]] foundation::Subscription subscribe(
        std::function<void()> observer, foundation::Delivery delivery = foundation::Delivery::mainLoop) {
        return changed_.subscribe(std::move(observer), delivery);
    }

    // Records a new dictation on top.
    void append(HistoryItem item);
    // Replaces the list (clearing the history gives an empty one); the caller then rewrites
    // the file.
    void setItems(HistoryItems items);
    // Rewrites history.jsonl from items; with dropBackup, history.json goes after a successful
    // write. A rewrite with dropBackup deletes dictations: if it fails, the file gets a deletion
    // note so they stay deleted after a restart, and the next append tries again.
    void rewriteFile(bool dropBackup);
    // Removes the item with that id (if any) and rewrites the file, dropping the backup.
    void deleteItem(const foundation::UUID& id);
    // Marks the item with that id (if any) as not pasted (no app read it) and rewrites the file.
    // `reason`: why it was not typed, in the user's words (empty: no app read it).
    void markNotPasted(const foundation::UUID& id, const std::string& reason = {});
    // Puts `item` in the place of the item with its id (if any, where it stands) and rewrites the
    // file: a dictation whose text came after it was kept.
    void replaceItem(HistoryItem item);
    // Blocks until all file work queued before the call has finished. Not from the queue.
    void waitForWrites();

    // Keep limits and age pruning.
    struct LimitChange {
        enum class Kind { apply, confirm };
        Kind kind = Kind::apply;
        int64_t deleting = 0;  // with confirm: how many dictations the new limit would delete
        static LimitChange apply() { return {}; }
        static LimitChange confirm(int64_t count) { return {Kind::confirm, count}; }
        bool operator==(const LimitChange&) const = default;
    };
    void setLimit(std::optional<int64_t> limit);
    LimitChange limitChange(std::optional<int64_t> to) const;
    // What a change to the limit `to` asks while `count` dictations are held.
    static LimitChange limitChange(int64_t count, std::optional<int64_t> to);
    // Items dated strictly before the cutoff.
    int64_t countOlderThan(foundation::Date cutoff) const;
    int64_t deleteOlderThan(foundation::Date cutoff);  // how many went
    // The average size of one dictation in the file; 3,800 while nothing is measured.
    int64_t bytesEach() const;

    // Lines past the limit that the file may hold before it is rewritten.
    static int64_t compactionSlack(int64_t limit);

    // The texts about the history (HistoryTexts.cpp).
    static std::string groupedCount(int64_t number);
    static std::string sizeText(int64_t bytes);
    static std::string dictationCount(int64_t count);
    static std::string storageCaption(int64_t count, int64_t bytes);
    static std::string sizeEstimate(int64_t count, int64_t bytesEach);
    static std::string deletePrompt(int64_t count);

private:
    struct QueueState;
    void trimToLimit();
    bool isDueForCompaction() const;
    void announce() { changed_.notify(); }
    // Runs `fileWork` on the queue, then refreshes the size on the main queue; a failure is
    // reported with `word`, and the lines the work adds to `messages` are logged.
    using FileWork = std::function<void(std::vector<std::string>& messages)>;
    void queueFileWork(std::string word, FileWork fileWork);

    HistoryFile file_;
    std::optional<int64_t> limit_;
    Log log_;
    foundation::Executor& mainQueue_;
    HistoryItems items_;
    KeptLines kept_;
    int64_t bytesOnDisk_ = 0;
    int64_t linesInFile_ = 0;
    bool needsRewrite_ = false;
    foundation::ObserverList<> changed_;
    std::shared_ptr<History*> self_;  // queued work holds it weakly
    std::shared_ptr<QueueState> queueState_;
    std::unique_ptr<foundation::SerialQueue> queue_;  // last: drained first on destruction
};

}  // namespace quendra
