#pragma once
// One row of the shortcut sheet: its keys (key caps, said-words chips and plain words, flowing
// in a 224-point column), what it does, and where it works (orange when switched off, the whole
// row dimmed). Every text is plain, so a phrase the user typed shows exactly as typed.
#include "Sources/Quendra/Commands/ShortcutSheet.hpp"

#include <QLabel>
#include <QWidget>

namespace quendra {

// Said words on a tinted rounded chip; it keeps its size and never wraps.
class SaidChip final : public QLabel {
public:
    explicit SaidChip(const std::string& text, QWidget* parent = nullptr);
};

class ShortcutRowView final : public QWidget {
public:
    explicit ShortcutRowView(ShortcutSheet::Row row, QWidget* parent = nullptr);
    const ShortcutSheet::Row& row() const { return row_; }

private:
    ShortcutSheet::Row row_;
};

}  // namespace quendra
