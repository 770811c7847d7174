/*
 * Shows the card that lets the user copy the masked log and look at it beforehand. The kicker,
 * title and body are made once, while the buttons and the preview live in a separate part that
 * `refresh` has rebuilt when the model gives different content. Copy and preview both work from
 * `content_`, which keeps what is shown in step with what is handed over. The "Copied." state and
 * the open preview survive a rebuild.
 */
#include "Sources/Quendra/Help/ShareCard.hpp"

#include "Sources/Quendra/Help/CardActions.hpp"
#include "Sources/Quendra/Help/GetHelpModel.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <cmath>

namespace quendra::GetHelp {
namespace {

constexpr int kPreviewMaxHeight = 300;

// The log as Copy writes it after the note, its placeholders on the highlight colour:
// selectable, monospaced, at most 300 pt tall and scrolling beyond.
class LogPreview final : public QTextEdit {
public:
    // The text is kept because a palette change fills the document again. Filling comes last,
    // since it also sets the height, which depends on the frame, wrap mode and margin set before
    // it.
    LogPreview(std::string text, QWidget* parent) : QTextEdit(parent), text_(std::move(text)) {
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setLineWrapMode(QTextEdit::WidgetWidth);
        // The box behind shows through; only this role is set, so palette changes still arrive.
        QPalette clear = palette();
        clear.setColor(QPalette::Base, Qt::transparent);
        setPalette(clear);
        viewport()->setAutoFillBackground(false);
        document()->setDocumentMargin(8);
        fill();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        // The base class goes first so that the text is laid out for the new size before its
        // height is measured.
        QTextEdit::resizeEvent(event);
        fitHeight();
    }
    void changeEvent(QEvent* event) override {
        // The colours are written into the character formats and do not follow the palette by
        // themselves, so the text has to be inserted anew.
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) fill();
        QTextEdit::changeEvent(event);
    }

private:
    void fill() {
        document()->clear();
        QTextCursor cursor(document());
        QTextCharFormat plainFormat;
        plainFormat.setFont(helpFont(HelpTextStyle::logLine, this));
        plainFormat.setForeground(HelpPalette::color(HelpColor::primaryText));
        QTextCharFormat placeholderFormat = plainFormat;
        placeholderFormat.setBackground(HelpPalette::color(HelpColor::maskHighlight));
        for (const MaskedSpan& span : highlightMasks(text_))
            cursor.insertText(qt(span.text), span.placeholder ? placeholderFormat : plainFormat);
        fitHeight();
    }
    // As tall as the text laid out at the editor's width, up to the limit (then it scrolls).
    void fitHeight() {
        document()->setTextWidth(width() - 2 * frameWidth());
        // The height is rounded up so the last line is not cut: with no frame, 120.4 gives 121,
        // while 410 is held at 300 and scrolls.
        const int wanted = static_cast<int>(std::ceil(document()->size().height())) + 2 * frameWidth();
        const int height = std::min(kPreviewMaxHeight, wanted);
        // Setting the height can cause another resize event, which leads back here; the comparison
        // ends that cycle once the height fits.
        if (height != this->height()) setFixedHeight(height);
    }

    std::string text_;
};

}  // namespace

ShareCard::ShareCard(bool stuck, CardActions& actions, QWidget* parent)
    : Tinted(HelpColor::blueFill, HelpColor::blueStroke, std::nullopt, std::nullopt, 6, parent),
      stuck_(stuck),
      actions_(actions) {
    const GetHelpModel& model = actions_.model();
    // Without a result a null pointer is passed, so the content function has to cope with that.
    content_ = shareCardContent(stuck_, model.result() ? &*model.result() : nullptr, model.asked());
    column()->addWidget(new Kicker(content_.kicker, HelpColor::blue, this));
    column()->addWidget(new HelpText(content_.title, HelpTextStyle::cardTitle, HelpColor::primaryText, true, this));
    column()->addWidget(new HelpText(content_.body, HelpTextStyle::body, HelpColor::secondaryText, true, this));
    buildActions();
}

void ShareCard::refresh() {
    const GetHelpModel& model = actions_.model();
    ShareCardContent fresh = shareCardContent(stuck_, model.result() ? &*model.result() : nullptr, model.asked());
    // Equal content leaves the widgets alone, so a refresh without news does not replace the
    // buttons.
    if (fresh == content_) return;
    content_ = std::move(fresh);
    buildActions();
}

// The button row and the preview, made again whenever the texts change.
void ShareCard::buildActions() {
    // Must be read before the delete, which destroys the old preview along with the rest of the
    // part.
    const bool wasOpen = preview_ && preview_->isOpen();
    delete actionsPart_;
    // Both pointers now refer to deleted widgets and are set again only if there are texts, so
    // they must be cleared here. `copy_` and `copiedLine_` are replaced on every rebuild.
    preview_ = nullptr;
    log_ = nullptr;
    actionsPart_ = new QWidget(this);
    auto* stack = new QVBoxLayout(actionsPart_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 4, 0, 0);
    buttons->setSpacing(10);
    copy_ = prominentButton("Copy", false, actionsPart_);
    copy_->setEnabled(content_.canCopy());
    onClick(copy_, [this] { copy(); });
    QAbstractButton* online = linkButton("Online support", HelpTextStyle::body, actionsPart_);
    onClick(online, [this] { actions_.openLogSupport(); });
    copiedLine_ = new HelpText("Copied.", HelpTextStyle::caption, HelpColor::secondaryText, false, actionsPart_);
    // The label is new but the state is not: after an earlier copy it is visible at once.
    copiedLine_->setVisible(copied_);
    buttons->addWidget(copy_);
    buttons->addWidget(online);
    buttons->addWidget(copiedLine_);
    buttons->addStretch();
    stack->addLayout(buttons);

    if (content_.texts) {
        auto* shown = new QWidget;
        auto* previewStack = new QVBoxLayout(shown);
        previewStack->setContentsMargins(0, 4, 0, 0);
        previewStack->setSpacing(6);
        if (content_.note) {
            auto* box = new PanelFrame(PanelStyle::rounded(HelpColor::cardFill, std::nullopt, 6), PanelFrame::Insets{9, 6}, 0, shown);
            auto* note = new HelpText("", HelpTextStyle::body, HelpColor::primaryText, true, box);
            note->setTextFormat(Qt::RichText);
            // The label is rich text for the sake of the bold lead-in, so the user's note is
            // escaped: a typed "<" shows as that character instead of starting a tag.
            note->setText("<b>Your note: </b>" + qt(*content_.note).toHtmlEscaped());
            box->column()->addWidget(note);
            previewStack->addWidget(box);
        }
        auto* logBox = new PanelFrame(PanelStyle::rounded(HelpColor::logPreviewFill, HelpColor::cardStroke, 6),
                                      PanelFrame::Insets{1, 1}, 0, shown);
        log_ = new LogPreview(content_.texts->log, logBox);
        logBox->column()->addWidget(log_);
        previewStack->addWidget(logBox);
        previewStack->addWidget(new HelpText(content_.texts->header, HelpTextStyle::caption, HelpColor::secondaryText, true, shown));
        preview_ = new Disclosure("Show what Copy copies", HelpTextStyle::caption, HelpColor::secondaryText, shown, actionsPart_);
        // A preview the user had opened is opened again after the rebuild.
        preview_->setOpen(wasOpen);
        stack->addWidget(preview_);
    }
    column()->addWidget(actionsPart_);
}

void ShareCard::copy() {
    // If the copy did not succeed, "Copied." does not appear; a line left from an earlier copy
    // stays.
    if (!actions_.copy(content_)) return;
    copied_ = true;
    copiedLine_->setVisible(true);
}

}  // namespace quendra::GetHelp
