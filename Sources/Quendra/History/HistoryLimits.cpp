/*
 * Applies the limit and the deletion by age to the items in memory, then brings the file into
 * step. The const queries tell what a change would remove, so that a caller can ask first; the
 * calls that delete do not ask. When dictations leave, listeners are told before the file is
 * rewritten.
 */
#include "Sources/Quendra/History/History.hpp"

#include <algorithm>

namespace quendra {

void History::setLimit(std::optional<int64_t> limit) {
    limit_ = limit;
    // A limit equal to the number of items removes nothing. With 100 items, 148 lines and a new
    // limit of 1000, this branch only shrinks the file to 100 lines.
    if (!limit || *limit >= static_cast<int64_t>(items_.size())) {
        // Compacts a file that still holds lines past the old limit; what was dropped from
        // items stays dropped.
        if (linesInFile_ != static_cast<int64_t>(items_.size())) rewriteFile(false);
        return;
    }
    trimToLimit();
    announce();
    rewriteFile(true);
}

History::LimitChange History::limitChange(std::optional<int64_t> to) const {
    return limitChange(static_cast<int64_t>(items_.size()), to);
}

History::LimitChange History::limitChange(int64_t count, std::optional<int64_t> to) {
    // Going from 300 to 100 asks about 200; a limit of 300 or none at all applies without a
    // question.
    if (to && *to < count) return LimitChange::confirm(count - *to);
    return LimitChange::apply();
}

int64_t History::countOlderThan(foundation::Date cutoff) const {
    return std::count_if(items_.begin(), items_.end(),
                         [&](const HistoryItem& item) { return item.date < cutoff; });
}

int64_t History::deleteOlderThan(foundation::Date cutoff) {
    auto isOlder = [&](const HistoryItem& item) { return item.date < cutoff; };
    if (!kept_.empty()) {
        std::set<foundation::UUID> leaving, staying;
        for (const auto& item : items_) (isOlder(item) ? leaving : staying).insert(item.id);
        // Should an old and a newer item share an id, the id stays in the list and can still
        // anchor kept lines, so it must not count as leaving.
        for (const auto& id : staying) leaving.erase(id);
        // Has to come before the erase, since the new anchors are found from the places of the
        // leaving items.
        HistoryFile::moveKeptLines(kept_, items_, leaving);
    }
    auto removed = static_cast<int64_t>(std::erase_if(items_, isOlder));
    if (removed > 0) {
        announce();
        rewriteFile(true);
    }
    return removed;
}

int64_t History::bytesEach() const {
    // Kept lines take up bytes too, so they share in the average.
    const int64_t lines = linesInFile_ + static_cast<int64_t>(kept_.size());
    if (lines <= 0 || bytesOnDisk_ <= 0) return 3800;
    // The division rounds down, and the floor of 1 keeps an estimate from becoming zero.
    return std::max<int64_t>(bytesOnDisk_ / lines, 1);
}

}  // namespace quendra
