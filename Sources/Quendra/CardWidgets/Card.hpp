#pragma once
// A card background: a rounded panel in the text background colour with a faint outline.
// Its content is whatever layout the caller
// gives it (`setLayout`); the padding is the caller's too.
#include <QFrame>

namespace quendra {

class Card : public QFrame {
public:
    explicit Card(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quendra
