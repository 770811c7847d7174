/*
 * Line breaking happens in rows() alone: the size answers and setGeometry() both feed it the items
 * from measured(), so measuring and placing break at the same items. items_ and fills_ run in
 * parallel, one entry each per item, and each change to one must be made to the other.
 */
#include "Sources/Quendra/SettingsWindow/ChipFlow.hpp"

#include <QWidget>
#include <algorithm>

namespace quendra {
namespace {

// Without a width to go by the flow lays itself out as if it had this much.
constexpr int kUnproposedWidth = 400;

int rowHeight(const ChipFlow::Row& row) {
    int height = 0;
    for (const auto& placed : row) height = std::max(height, placed.height);
    return height;
}

}  // namespace

std::vector<ChipFlow::Row> ChipFlow::rows(const std::vector<Item>& items, int maxWidth, int spacing) {
    // Starts with one row, so no items give a single empty row, not an empty list.
    std::vector<Row> result(1);
    int x = 0;
    for (size_t index = 0; index < items.size(); ++index) {
        const Item& item = items[index];
        int wanted = item.width;
        // A filling item wants all that is left if its least width fits there. With 200 in all and
        // x at 50, a least of 80 gets 150; with x at 150 it still wants 80, which breaks the row
        // below.
        if (item.fillsRow) wanted = *item.fillsRow <= maxWidth - x ? maxWidth - x : *item.fillsRow;
        int given;
        // At x 0 there is no break, so an item too wide for any row stays and is cut to maxWidth.
        // x already includes the spacing: after a 47 wide item and spacing 6, another 47 ends at
        // exactly 100 and fits in 100.
        if (x > 0 && x + wanted > maxWidth) {
            result.emplace_back();
            x = 0;
            given = item.fillsRow ? maxWidth : std::min(maxWidth, item.width);
        } else {
            given = std::min(maxWidth, wanted);
        }
        result.back().push_back({index, given, item.height});
        x += given + spacing;
    }
    return result;
}

ChipFlow::ChipFlow(int spacing, QWidget* parent) : QLayout(parent) {
    setSpacing(spacing);
    setContentsMargins(0, 0, 0, 0);
}

ChipFlow::~ChipFlow() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void ChipFlow::addWidget(QWidget* widget, std::optional<int> fillsRow) {
    QLayout::addWidget(widget);  // comes back through addItem
    // addItem() has just appended an empty entry for this widget, so the last one is its own.
    fills_.back() = fillsRow;
}

void ChipFlow::addItem(QLayoutItem* item) {
    items_.append(item);
    fills_.emplace_back();
}

int ChipFlow::count() const { return static_cast<int>(items_.size()); }

QLayoutItem* ChipFlow::itemAt(int index) const { return index >= 0 && index < items_.size() ? items_[index] : nullptr; }

QLayoutItem* ChipFlow::takeAt(int index) {
    // Returning null past the end is also what stops the destructor's loop.
    if (index < 0 || index >= items_.size()) return nullptr;
    fills_.erase(fills_.begin() + index);
    return items_.takeAt(index);
}

std::vector<ChipFlow::Item> ChipFlow::measured() const {
    std::vector<Item> items;
    for (int index = 0; index < items_.size(); ++index) {
        // The item of a hidden widget is empty and measures 0 by 0. It stays in the list, so that
        // an index from rows() still points into items_.
        QSize ideal = items_[index]->isEmpty() ? QSize(0, 0) : items_[index]->sizeHint();
        items.push_back({ideal.width(), ideal.height(), fills_[static_cast<size_t>(index)]});
    }
    return items;
}

QSize ChipFlow::sizeFor(int width) const {
    if (items_.isEmpty()) return {std::max(width, 0), 0};
    const int s = spacing();
    int height = 0, widest = 0;
    for (const Row& row : rows(measured(), width, s)) {
        // Spacing goes between rows, not above the first.
        if (height > 0) height += s;
        height += rowHeight(row);
        int rowWidth = 0;
        for (const auto& placed : row) rowWidth += placed.width;
        rowWidth += s * std::max<int>(0, static_cast<int>(row.size()) - 1);
        widest = std::max(widest, rowWidth);
    }
    return {widest, height};
}

// Without a width: an empty flow is nothing wide, others lay out in 400 and report their widest row.
QSize ChipFlow::sizeHint() const { return items_.isEmpty() ? QSize(0, 0) : sizeFor(kUnproposedWidth); }

QSize ChipFlow::minimumSize() const {
    int widest = 0;
    // A filling item counts with its least width, not its ideal one.
    for (const Item& item : measured()) widest = std::max(widest, item.fillsRow.value_or(item.width));
    return {std::min(widest, kUnproposedWidth), heightForWidth(widest)};
}

int ChipFlow::heightForWidth(int width) const { return sizeFor(width).height(); }

void ChipFlow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const int s = spacing();
    int y = rect.top();
    for (const Row& row : rows(measured(), rect.width(), s)) {
        const int height = rowHeight(row);
        int x = rect.left();
        for (const auto& placed : row) {
            // A 10 high item in a 20 high row sits 5 lower than the row's top.
            items_[static_cast<int>(placed.index)]->setGeometry(
                QRect(x, y + (height - placed.height) / 2, placed.width, placed.height));
            x += placed.width + s;
        }
        y += height + s;
    }
}

}  // namespace quendra
