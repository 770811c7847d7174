/*
 * Keeps the dictation list in memory and mirrors it to disk through a serial queue. A change
 * alters items_ on the main loop and announces it; apart from setItems, whose caller must follow
 * with rewriteFile, it then queues an append or a whole rewrite. Jobs carry copies of what they
 * write, so file work never reads the live list. Their outcome is posted back to the main queue,
 * where the size is refreshed and a failure sets needsRewrite_. That flag turns the next append
 * into a rewrite, which brings in whatever the failed write missed.
 */
#include "Sources/Quendra/History/History.hpp"

#include "Platform/Foundation/RunLoop.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Settings/SideFiles.hpp"

#include <algorithm>

namespace quendra {

// What only the queue touches: whether an unreadable file still waits to be copied aside.
struct History::QueueState {
    // While this is true no job writes; it clears once a copy exists or the file is gone.
    bool unreadableNotKept = false;
    // Holds the refusal to one log line per store, however many jobs are refused.
    bool refusalLogged = false;
};

namespace {

// After a failed rewrite that deleted dictations: note the ids that are in the file but no
// longer in the list, so a restart does not bring them back.
void noteDeletions(const HistoryFile& file, const HistoryItems& kept, std::vector<std::string>& messages) {
    auto contents = file.contents();
    // With A, B and C in the file, A in the list and B already noted as deleted, only C is left to
    // note.
    for (const auto& item : kept) contents.ids.erase(item.id);
    for (const auto& id : contents.deleted) contents.ids.erase(id);
    if (contents.ids.empty()) return;
    try {
        file.appendDeletionNote(contents.ids);
        messages.push_back("history: noted " + std::to_string(contents.ids.size()) +
                           " deleted dictations in history.jsonl so they stay deleted; the file "
                           "will be rewritten again");
    } catch (const std::exception& error) {
        messages.push_back(std::string("history: couldn't note the deleted dictations: ") + error.what() +
                           "; they may show again after a restart until history.jsonl is rewritten");
    }
}

}  // namespace

History& History::shared() {
    static History history(SideFiles::appFolder(), Settings::shared().historyLimit(),
                           [](const std::string& line) { appLog(line); });
    return history;
}

History::History(const std::filesystem::path& folder, std::optional<int64_t> limit, Log log)
    : History(folder, limit, std::move(log), foundation::RunLoop::main()) {}

History::History(const std::filesystem::path& folder, std::optional<int64_t> limit, Log log,
                 foundation::Executor& mainQueue)
    : file_(folder),
      limit_(limit),
      log_(log ? std::move(log) : Log([](const std::string&) {})),
      mainQueue_(mainQueue),
      self_(std::make_shared<History*>(this)),
      queueState_(std::make_shared<QueueState>()),
      queue_(std::make_unique<foundation::SerialQueue>("Quendra.history")) {
    auto loaded = file_.load();
    // Taken before the move and the trim, so the log tells how many dictations were read, not how
    // many the limit left.
    size_t readCount = loaded.items.size();
    items_ = std::move(loaded.items);
    kept_ = std::move(loaded.kept);
    trimToLimit();
    // Lines that do not decode are left out because a rewrite puts them back: counted, they could
    // make compaction due again right after it. 120 lines with 3 of them give 117.
    linesInFile_ = loaded.lineCount - static_cast<int64_t>(kept_.size());
    needsRewrite_ = loaded.writeFailed;
    // Must be set before the first job is queued below; from then on the queue alone touches it.
    queueState_->unreadableNotKept = loaded.unreadableNotKept;
    bytesOnDisk_ = file_.size();
    if (loaded.copied)
        log_("history: copied " + std::to_string(readCount) +
             " dictations from history.json to history.jsonl (history.json kept as a backup)");
    if (loaded.writeFailed)
        log_("history: couldn't write history.jsonl; history.json is unchanged and will be copied again");
    if (loaded.hadDeletionNotes)
        rewriteFile(true);  // finish a deletion whose rewrite failed before
    else if (isDueForCompaction())
        rewriteFile(false);
}

History::~History() {
    self_.reset();  // results still on their way are dropped
    queue_.reset();  // queued file work runs to its end
}

void History::trimToLimit() {
    if (!limit_ || static_cast<int64_t>(items_.size()) <= std::max<int64_t>(*limit_, 0)) return;
    // A limit below zero counts as zero. With a limit of 3 and 5 items, the items at 3 and 4, the
    // oldest, leave.
    const auto keep = static_cast<size_t>(std::max<int64_t>(*limit_, 0));
    // Has to come before the resize: the leaving items must still be in the list to show where
    // their kept lines belong.
    if (!kept_.empty()) {
        std::set<foundation::UUID> leaving;
        for (size_t i = keep; i < items_.size(); ++i) leaving.insert(items_[i].id);
        HistoryFile::moveKeptLines(kept_, items_, leaving);
    }
    items_.resize(keep);
}

// A limit of 500 allows 600 lines, one of 5,000 allows 5,500. Without slack, each append to a full
// history would rewrite the whole file.
int64_t History::compactionSlack(int64_t limit) { return limit < 1000 ? 100 : limit / 10; }

bool History::isDueForCompaction() const {
    return limit_ && linesInFile_ > *limit_ + compactionSlack(*limit_);
}

void History::append(HistoryItem item) {
    // Copied, not moved, since the append job below still needs the item.
    items_.push_front(item);
    // Trimmed before the choice below, so a rewrite takes a list already within the limit. After a
    // plain append the trimmed dictations stay in the file until the next rewrite.
    trimToLimit();
    ++linesInFile_;
    announce();
    if (needsRewrite_ || isDueForCompaction()) {
        rewriteFile(false);  // writes the new item with the others
        return;
    }
    queueFileWork("append", [file = file_, item = std::move(item)](std::vector<std::string>&) {
        file.append(item);
    });
}

void History::setItems(HistoryItems items) {
    if (!kept_.empty()) {
        std::set<foundation::UUID> leaving;
        for (const auto& item : items_) leaving.insert(item.id);
        // Ids found in both lists stay, so only kept lines behind dropped items get a new place.
        for (const auto& item : items) leaving.erase(item.id);
        HistoryFile::moveKeptLines(kept_, items_, leaving);
    }
    items_ = std::move(items);
    announce();
}

void History::rewriteFile(bool dropBackup) {
    // Cleared when the rewrite is queued, not when it succeeds; a failure sets it again once its
    // result reaches the main queue.
    needsRewrite_ = false;
    // Also set ahead of the job, so appends made while it waits count on from the new length.
    linesInFile_ = static_cast<int64_t>(items_.size());
    queueFileWork("rewrite", [file = file_, snapshot = items_, kept = kept_, dropBackup](std::vector<std::string>& messages) {
        try {
            file.write(snapshot, kept);
        } catch (...) {
            if (dropBackup) noteDeletions(file, snapshot, messages);
            // Thrown on so that queueFileWork reports the failure and asks for another rewrite,
            // even where the note was written.
            throw;
        }
        if (!dropBackup) return;
        if (auto aside = file.removeBackup())
            messages.push_back("history: history.json could not be read, so it was kept as " + aside->string() +
                               " instead of being removed");
    });
}

void History::deleteItem(const foundation::UUID& id) {
    // Goes first, while the item still marks its position in the list. An id that is not in the
    // list changes no item, but the file is still rewritten and the backup dropped.
    HistoryFile::moveKeptLines(kept_, items_, {id});
    std::erase_if(items_, [&](const HistoryItem& item) { return item.id == id; });
    announce();
    rewriteFile(true);
}

void History::markNotPasted(const foundation::UUID& id, const std::string& reason) {
    auto found = std::find_if(items_.begin(), items_.end(), [&](const HistoryItem& item) { return item.id == id; });
    // An item already marked keeps its first reason and costs no second rewrite.
    if (found == items_.end() || found->notPasted == true) return;
    found->notPasted = true;
    if (!reason.empty()) found->notPastedReason = reason;
    announce();
    rewriteFile(false);
}

void History::replaceItem(HistoryItem item) {
    auto found = std::find_if(items_.begin(), items_.end(), [&](const HistoryItem& kept) { return kept.id == item.id; });
    // An equal item ends here, so observers and the file are left alone.
    if (found == items_.end() || *found == item) return;
    *found = std::move(item);
    announce();
    rewriteFile(false);
}

// The queue is serial, so an empty job gets its turn only after the earlier ones. Their results
// may still wait on the main queue, so bytesOnDisk_ and needsRewrite_ can lag behind on return.
void History::waitForWrites() { queue_->sync([] {}); }

void History::queueFileWork(std::string word, FileWork fileWork) {
    queue_->async([file = file_, word = std::move(word), fileWork = std::move(fileWork), state = queueState_,
                   weak = std::weak_ptr<History*>(self_), &mainQueue = mainQueue_]() mutable {
        std::vector<std::string> messages;
        std::optional<std::string> failure;
        // An unreadable file is replaced only once a copy of it exists.
        if (state->unreadableNotKept && file.keepUnreadableCopy()) state->unreadableNotKept = false;
        if (state->unreadableNotKept) {
            // Counts as a failure so that needsRewrite_ is set: the refused changes stay in memory
            // and go out with a later rewrite, once the copy succeeds.
            failure = "history.jsonl could not be read or copied aside";
            if (!state->refusalLogged)
                messages.push_back("history: history.jsonl could not be read or copied aside, so nothing "
                                   "is written to it and it is left as it is");
            state->refusalLogged = true;
            word.clear();  // refused, not failed: the one line above says so
        } else {
            try {
                fileWork(messages);
            } catch (const std::exception& error) {
                failure = error.what();
            }
        }
        int64_t size = file.size();
        mainQueue.post([weak, word, failure, messages, size] {
            // The lock does not keep the store alive, it only shows that the destructor has not
            // run. That is enough because both run on the main loop.
            auto self = weak.lock();
            if (!self) return;
            History& history = **self;
            if (failure) {
                history.needsRewrite_ = true;
                if (!word.empty()) history.log_("history: " + word + " failed: " + *failure);
            }
            for (const auto& message : messages) history.log_(message);
            history.bytesOnDisk_ = size;
            history.announce();
        });
    });
}

}  // namespace quendra
