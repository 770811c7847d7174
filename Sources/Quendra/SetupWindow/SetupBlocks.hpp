#pragma once
// The setup pages' own blocks (Qt 6 Widgets), beside the shared ones of the folder above:
// - `StepBar`: one capsule per page (passed at 45 % accent, current in full accent, to come in
//   grey) and the step label;
// - `Header`: a 40 pt tile with the page's symbol (a check, on green, once the page's goal is
//   reached) and the title;
// - `Prose`: a wrapping paragraph in the secondary colour;
// - `NextSteps`: a title over numbered steps;
// - `SettingsRowSketch`: the picture of Quendra's row in the settings list, its switch on;
// - `ModelStatusLine`: the speech model's state in one line under 330 pt;
// - `TaskRow`: a numbered practice task on a card (a green check once done);
// - `RecapRow`: one line of the done page's recap beside its symbol tile;
// - `MiniMenu`: the picture of the menu-bar menu's wake item under the pointer.
// Styled texts are rich text made by `SetupTexts::styledText`.
#include <QFrame>
#include <QWidget>
#include <string>
#include <vector>

#include "Sources/Quendra/CardWidgets/Card.hpp"
#include "Sources/Quendra/Settings/ModelStatus.hpp"

class QLabel;

namespace quendra {

class StepBar final : public QWidget {
public:
    StepBar(int index, int count, const std::string& label, QWidget* parent = nullptr);
    int index() const { return index_; }
    int count() const { return count_; }
    std::string label() const { return label_; }

private:
    int index_, count_;
    std::string label_;
};

class Header final : public QWidget {
public:
    Header(const std::string& symbol, const std::string& title, bool done, QWidget* parent = nullptr);
    bool done() const { return done_; }
    // "checkmark" once done, else the page's symbol.
    const std::string& shownSymbol() const { return shownSymbol_; }

private:
    bool done_;
    std::string shownSymbol_;
};

QWidget* makeProse(const std::string& text, QWidget* parent = nullptr);
QWidget* makeNextSteps(const std::string& title, const std::vector<std::string>& steps, QWidget* parent = nullptr);
QWidget* makeSettingsRowSketch(QWidget* parent = nullptr);
QWidget* makeModelStatusLine(const ModelStatus& status, QWidget* parent = nullptr);

// A wrapping label of rich text (`SetupTexts::styledText`).
QLabel* makeStyledLabel(const std::string& html, QWidget* parent = nullptr);

class TaskRow final : public Card {
public:
    TaskRow(int number, bool done, const std::string& html, QWidget* parent = nullptr);
    int number() const { return number_; }
    bool done() const { return done_; }
    std::string text() const;  // the rich text shown

private:
    int number_;
    bool done_;
    QLabel* text_ = nullptr;
};

class RecapRow final : public QWidget {
public:
    RecapRow(const std::string& symbol, const std::string& html, QWidget* parent = nullptr);
    std::string text() const;

private:
    QLabel* text_ = nullptr;
};

class MiniMenu final : public QFrame {
public:
    MiniMenu(const std::string& wakePhrase, bool on, QWidget* parent = nullptr);
    std::string wakeItem() const;  // "Enable wake word “…”"

private:
    QLabel* wakeItem_ = nullptr;
};

}  // namespace quendra
