#pragma once
// One-line states of a check, each a symbol beside a text that wraps onto as many lines as it
// needs (its height is never cut):
// - `Done`: the "checkmark.circle.fill" symbol and the text, in green, in the headline font;
// - `Warning`: the "exclamationmark.triangle.fill" symbol and the text in the warning colour;
// - `Working`: an in-progress line, a turning indicator beside the text.
// The symbol's name is kept (`symbolName`) so views and tests can tell the lines apart.
#include <QColor>
#include <QWidget>
#include <string>

class QLabel;

namespace quendra {

class SymbolLine : public QWidget {
public:
    std::string text() const;
    void setText(const std::string& text);
    const std::string& symbolName() const { return symbolName_; }

protected:
    using Shade = QColor (*)(const QWidget&);
    // `symbolName` empty draws the turning indicator in the symbol's place; `shade`, when given,
    // colours symbol and text.
    SymbolLine(const std::string& text, std::string symbolName, Shade shade, QWidget* parent);
    QLabel* symbolLabel() const { return symbol_; }
    QLabel* textLabel() const { return text_; }
    void timerEvent(QTimerEvent* event) override;
    // The symbol from the icon theme, else our outline, at the symbol label's line height.
    void drawSymbol();

private:
    void applyShade();
    std::string symbolName_;
    Shade shade_ = nullptr;
    QLabel* symbol_ = nullptr;
    QLabel* text_ = nullptr;
    int turn_ = 0;
};

class Done : public SymbolLine {
public:
    explicit Done(const std::string& text, QWidget* parent = nullptr);
};

class Warning : public SymbolLine {
public:
    explicit Warning(const std::string& text, QWidget* parent = nullptr);
};

class Working : public SymbolLine {
public:
    explicit Working(const std::string& text, QWidget* parent = nullptr);
};

}  // namespace quendra
