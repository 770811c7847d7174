#pragma once
// The Dictionary page's two sheets as window-modal dialogs over their models (WordSheet.hpp):
// the word sheet (term, heard-as chips in a flow with the input filling the last row, the help
// box or the explanation, Delete Word / Cancel / Add Word or Save) and the bulk sheet (the text
// box with its placeholder, the status line, Import from File… / Cancel / Add). They hand their
// results to the page's callbacks and never store anything themselves. Private to this folder.
#include "Sources/Quendra/VocabularyPages/WordSheet.hpp"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace appkit {
class Panels;
}

namespace quendra {

class ChipFlow;

class WordSheetDialog final : public QDialog {
public:
    struct Actions {
        std::function<void(std::vector<DictionaryEntry>)> save;
        std::function<void()> remove;  // empty for a new word
        std::function<void()> cancel;
    };
    WordSheetDialog(WordSheet sheet, Actions actions, QWidget* parent);
    const WordSheet& sheet() const { return sheet_; }
    QLineEdit* termField() const { return term_; }
    QLineEdit* heardField() const { return heard_; }
    // Return in the heard-as field (also what its returnPressed runs).
    void submitHeard();
    void saveWord();

protected:
    void reject() override;  // Escape and closing: cancel

private:
    void redrawChips();
    void redrawNote();
    void finish(std::vector<DictionaryEntry> dictionary);

    WordSheet sheet_;
    Actions actions_;
    bool finished_ = false;
    QLineEdit* term_;
    QLabel* termNote_;
    QWidget* chipBox_;
    ChipFlow* flow_;
    QLineEdit* heard_;
    QLabel* explanation_ = nullptr;
};

class BulkSheetDialog final : public QDialog {
public:
    BulkSheetDialog(BulkSheet sheet, appkit::Panels& panels, std::function<void(std::string)> add,
                    std::function<void()> cancel, QWidget* parent);
    const BulkSheet& sheet() const { return sheet_; }
    QPlainTextEdit* textBox() const { return text_; }
    QPushButton* addButton() const { return add_; }
    QLabel* statusLine() const { return status_; }
    void importWordList();

protected:
    void reject() override;

private:
    void redraw();

    BulkSheet sheet_;
    appkit::Panels& panels_;
    std::function<void(std::string)> addAction_;
    std::function<void()> cancel_;
    bool finished_ = false;
    QPlainTextEdit* text_;
    QLabel* status_;
    QPushButton* add_;
};

}  // namespace quendra
