#pragma once
// A heard form as a chip (a capsule in the accent tint, with a remove button when given one)
// and one row of the word list: the word (cut with an ellipsis at 150 points, "(no word)" when
// empty, the "auto" badge for a word added by itself), its chips flowing in the middle, and the
// edit and remove buttons, which keep their place but show and take clicks only while the
// pointer is over the row. Private to this folder.
#include "Sources/Quendra/Settings/DictionaryEntry.hpp"

#include <QFrame>
#include <QWidget>
#include <functional>
#include <string>

class QToolButton;

namespace quendra {

class DictionaryChip final : public QFrame {
public:
    DictionaryChip(const std::string& text, std::function<void()> remove, QWidget* parent = nullptr);
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

class DictionaryWordRow final : public QWidget {
public:
    DictionaryWordRow(const DictionaryEntry& entry, std::function<void()> edit, std::function<void()> remove,
                      QWidget* parent = nullptr);
    bool isHovering() const { return hovering_; }
    QToolButton* editButton() const { return edit_; }
    QToolButton* removeButton() const { return remove_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovering(bool hovering);
    bool hovering_ = false;
    QToolButton* edit_;
    QToolButton* remove_;
};

}  // namespace quendra
