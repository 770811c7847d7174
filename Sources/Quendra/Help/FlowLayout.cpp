/*
 * Breaks a list of sizes into wrapped rows and places layout items by them. rows() and
 * fittingSize() work on plain sizes, and the size hints, heightForWidth() and setGeometry() go
 * through them, so one rule decides where a row ends. The layout owns its items, and shown()
 * filters out the empty ones before anything is measured.
 */
#include "Sources/Quendra/Help/FlowLayout.hpp"

#include <QWidget>
#include <algorithm>

namespace quendra::GetHelp {

std::vector<FlowLayout::Row> FlowLayout::rows(const std::vector<QSize>& sizes, std::optional<int> maxWidth, int spacing) {
    std::vector<Row> rows;
    Row current;
    int x = 0;
    // x stands one spacing past the last chip, so that gap is taken off: two chips of 40 with
    // spacing 6 leave x at 92 and a width of 86. next is read before current is moved from.
    auto close = [&] {
        current.width = x - spacing;
        const int next = current.y + spacing + current.height;
        rows.push_back(std::move(current));
        current = Row{};
        current.y = next;
        x = 0;
    };
    for (size_t index = 0; index < sizes.size(); ++index) {
        const QSize size = sizes[index];
        // x already includes the gap before this chip: after two chips of 40 a third ends at 92 +
        // 40 = 132, which fits 132 but not 131. Without the check for items, an overwide first
        // chip would close an empty row.
        if (!current.items.empty() && maxWidth && *maxWidth < x + size.width()) close();
        current.items.push_back(index);
        current.height = std::max(current.height, size.height());
        x += size.width() + spacing;
    }
    if (!current.items.empty()) close();
    return rows;
}

QSize FlowLayout::fittingSize(const std::vector<QSize>& sizes, std::optional<int> maxWidth, int spacing) {
    const std::vector<Row> broken = rows(sizes, maxWidth, spacing);
    if (broken.empty()) return {0, 0};
    int width = 0;
    for (const Row& row : broken) width = std::max(width, row.width);
    return {width, broken.back().y + broken.back().height};
}

FlowLayout::FlowLayout(int spacing, QWidget* parent) : QLayout(parent) {
    setSpacing(spacing);
    // Neither the size queries nor setGeometry reads the margins, so they are kept at zero.
    setContentsMargins(0, 0, 0, 0);
}

// takeAt returns null once the list is empty, which ends the loop. Deleting an item leaves its
// widget alone.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

int FlowLayout::count() const { return static_cast<int>(items_.size()); }

// Qt walks a layout until it gets null, so an index out of range must give null.
QLayoutItem* FlowLayout::itemAt(int index) const { return index >= 0 && index < items_.size() ? items_[index] : nullptr; }

QLayoutItem* FlowLayout::takeAt(int index) { return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr; }

// Hidden widgets take no place.
std::vector<QLayoutItem*> FlowLayout::shown() const {
    std::vector<QLayoutItem*> shown;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty()) shown.push_back(item);
    return shown;
}

std::vector<QSize> FlowLayout::measured() const {
    std::vector<QSize> sizes;
    for (QLayoutItem* item : shown()) sizes.push_back(item->sizeHint());
    return sizes;
}

QSize FlowLayout::sizeHint() const { return fittingSize(measured(), std::nullopt, spacing()); }

// As narrow as the widest chip, with the height that width leads to: three chips of 40 by 20 with
// spacing 6 give 40 by 72.
QSize FlowLayout::minimumSize() const {
    int widest = 0;
    for (const QSize& size : measured()) widest = std::max(widest, size.width());
    return {widest, heightForWidth(widest)};
}

int FlowLayout::heightForWidth(int width) const { return fittingSize(measured(), width, spacing()).height(); }

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    // Row indexes count within this filtered list, so the sizes have to come from the same one.
    const std::vector<QLayoutItem*> items = shown();
    std::vector<QSize> sizes;
    for (QLayoutItem* item : items) sizes.push_back(item->sizeHint());
    for (const Row& row : rows(sizes, rect.width(), spacing())) {
        int x = rect.left();
        for (size_t index : row.items) {
            const QSize size = items[index]->sizeHint();  // measured again while placing
            items[index]->setGeometry(QRect(QPoint(x, rect.top() + row.y), size));
            x += size.width() + spacing();
        }
    }
}

}  // namespace quendra::GetHelp
