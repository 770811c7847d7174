#pragma once
// The share card (Qt 6 Widgets): Copy puts a masked copy of the log, the user's question at its
// head, on the general pasteboard for the support page; "Show what Copy copies" shows exactly
// that text, its placeholders highlighted. Without a log result Copy is disabled and there is no
// preview. "Copied." stays once a copy has been made.
#include "Sources/Quendra/Help/CardContent.hpp"
#include "Sources/Quendra/Help/HelpWidgets.hpp"

class QAbstractButton;
class QTextEdit;

namespace quendra::GetHelp {

class CardActions;

class ShareCard final : public Tinted {
public:
    ShareCard(bool stuck, CardActions& actions, QWidget* parent = nullptr);
    // The model's result or question changed: the texts are made again, the states kept.
    void refresh();

    const ShareCardContent& content() const { return content_; }
    bool copied() const { return copied_; }
    QAbstractButton* copyButton() const { return copy_; }
    Disclosure* preview() const { return preview_; }  // none without texts
    QTextEdit* logView() const { return log_; }

private:
    void buildActions();
    void copy();

    bool stuck_;
    CardActions& actions_;
    ShareCardContent content_;
    bool copied_ = false;
    QWidget* actionsPart_ = nullptr;
    QAbstractButton* copy_ = nullptr;
    HelpText* copiedLine_ = nullptr;
    Disclosure* preview_ = nullptr;
    QTextEdit* log_ = nullptr;
};

}  // namespace quendra::GetHelp
