#pragma once
// The practice boxes of the setup window (Qt 6 Widgets):
// - `PracticeBox`: the start-and-stop page's card around a multi-line editor, with the
//   placeholder over its corner while the editor is empty;
// - `PracticeChat`: a make-believe team chat on a card: the header, a 100 pt message area (the
//   colleague's question and the last two sent messages, each with "Sent"), and the message
//   field with "Send"; Return in the field and Send both call `send`;
// - `Bubble`: one chat message, on the right in accent for the user's own.
// The editor and the field are the window's own, handed in and kept across redraws, so the
// keyboard focus and what is being typed survive them.
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "Sources/Quendra/CardWidgets/Card.hpp"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace quendra {

class PracticeBox final : public Card {
public:
    PracticeBox(QPlainTextEdit* editor, const std::string& placeholder, QWidget* parent = nullptr);
    bool showsPlaceholder() const;

private:
    void place();
    QPlainTextEdit* editor_;
    QLabel* placeholder_ = nullptr;
};

class Bubble final : public QWidget {
public:
    Bubble(const std::string& text, bool mine, QWidget* parent = nullptr);
    bool mine() const { return mine_; }
    std::string text() const { return text_; }

private:
    std::string text_;
    bool mine_;
};

class PracticeChat final : public Card {
public:
    PracticeChat(const std::vector<std::string>& messages, QLineEdit* field, std::function<void()> send,
                 QWidget* parent = nullptr);
    QPushButton* sendButton() const { return sendButton_; }

private:
    QPushButton* sendButton_ = nullptr;
};

}  // namespace quendra
