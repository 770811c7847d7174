#pragma once
// A titled fold that shows its content while open. Its open state is a Bool under a key of the
// store (absent: closed), written back at once when the user opens or closes it.
#include <QWidget>
#include <string>

class QToolButton;

namespace quendra {

class KeyValueStore;

class Fold final : public QWidget {
public:
    // The fold takes over `content` (and `trailing`, shown right of the title, when given).
    Fold(const std::string& title, KeyValueStore& store, std::string key, QWidget* content,
         QWidget* trailing = nullptr, QWidget* parent = nullptr);

    bool isOpen() const;
    void setOpen(bool open);
    QWidget* content() const { return content_; }

private:
    KeyValueStore& store_;
    std::string key_;
    QToolButton* header_;
    QWidget* content_;
};

}  // namespace quendra
