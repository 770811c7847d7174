/*
 * Provides the practice editor's card and an imitation chat. Both classes take a text widget made
 * elsewhere and reparent it into themselves, so its contents outlast a single card as long as it
 * is moved out before that card is deleted. Because such a widget can outlive the card, every
 * connection to it is tied to an object that dies with the card. The chat only draws the messages
 * it is given and passes sending on to a callback.
 */
#include "Sources/Quendra/SetupWindow/PracticeViews.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Sources/Quendra/CardWidgets/OnboardingColors.hpp"

namespace quendra {
namespace {

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet("color: " +
                        OnboardingColors::styleColor(OnboardingColors::tertiaryLabel(*parent)) + ";");
    return line;
}

// `smaller` is in points and comes off the default size, so it must stay below that size.
QLabel* small(const QString& text, QWidget* parent, double smaller) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() - smaller);
    label->setFont(font);
    label->setStyleSheet("color: " + OnboardingColors::styleColor(OnboardingColors::secondaryLabel(*parent)) + ";");
    return label;
}

}  // namespace

PracticeBox::PracticeBox(QPlainTextEdit* editor, const std::string& placeholder, QWidget* parent)
    : Card(parent), editor_(editor) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    editor_->setParent(this);
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->viewport()->setAutoFillBackground(false);
    editor_->setStyleSheet("background: transparent;");
    editor_->setFixedHeight(78);
    QFont font = editor_->font();
    // Measured from the box's font, not the editor's. The editor returns with its enlarged font at
    // each rebuild, so adding to its own size would grow it every time: 13, 17, 21 instead of a
    // steady 17.
    font.setPointSizeF(QWidget::font().pointSizeF() + 4);
    editor_->setFont(font);
    layout->addWidget(editor_);
    editor_->show();
    // A sibling laid over the editor and left out of the layout, so it takes no room and has to be
    // positioned by hand below.
    placeholder_ = new QLabel(QString::fromStdString(placeholder), this);
    placeholder_->setObjectName("placeholder");
    placeholder_->setTextFormat(Qt::PlainText);
    placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);  // clicks reach the editor
    QFont italic = font;
    italic.setItalic(true);
    placeholder_->setFont(italic);
    placeholder_->setStyleSheet("color: " + OnboardingColors::styleColor(OnboardingColors::secondaryLabel(*this)) +
                                "; padding: 6px 11px;");
    // Matches the layout's margins of 6, which puts the label's corner on the editor's.
    placeholder_->move(6, 6);
    placeholder_->adjustSize();
    // The placeholder is the context object, so the connection ends with this box even though the
    // editor lives on; otherwise later typing would call place() on a deleted box.
    connect(editor_, &QPlainTextEdit::textChanged, placeholder_, [this] { place(); });
    // The editor may already hold text from an earlier page, so the first state cannot wait for a
    // change.
    place();
}

void PracticeBox::place() {
    // Any character, a blank or a line break too, hides the placeholder.
    placeholder_->setVisible(editor_->document()->isEmpty());
    placeholder_->raise();
}

// Asks whether the label was hidden explicitly. isVisible would also be false while the window
// itself is not shown.
bool PracticeBox::showsPlaceholder() const { return !placeholder_->isHidden(); }

// The stretch goes on the left of the user's own messages and on the right of the others, which
// pushes the bubbles to opposite sides. Text is plain, so typed markup shows as typed.
Bubble::Bubble(const std::string& text, bool mine, QWidget* parent) : QWidget(parent), text_(text), mine_(mine) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QString::fromStdString(text), this);
    label->setObjectName("bubble");
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    const QColor accent = palette().color(QPalette::Highlight);
    QColor grey = OnboardingColors::secondaryLabel(*this);
    grey.setAlphaF(0.18);
    label->setStyleSheet("QLabel#bubble { padding: 4px 10px; border-radius: 14px; background: " +
                         OnboardingColors::styleColor(mine ? accent : grey) + "; color: " +
                         (mine ? QString("white") : OnboardingColors::styleColor(palette().color(QPalette::WindowText))) +
                         "; }");
    if (mine) row->addStretch();
    row->addWidget(label);
    if (!mine) row->addStretch();
}

PracticeChat::PracticeChat(const std::vector<std::string>& messages, QLineEdit* field, std::function<void()> send,
                           QWidget* parent)
    : Card(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 6, 12, 6);
    auto* title = new QLabel("Team chat", this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    header->addWidget(title);
    header->addStretch();
    header->addWidget(small("practice only, nothing leaves this window", this, 2));
    column->addLayout(header);
    column->addWidget(divider(this));

    auto* area = new QWidget(this);
    area->setObjectName("messageArea");
    area->setFixedHeight(100);
    auto* messagesColumn = new QVBoxLayout(area);
    messagesColumn->setContentsMargins(12, 6, 12, 6);
    messagesColumn->setSpacing(4);
    // Takes up spare height above the messages, so they gather at the bottom as in a chat.
    messagesColumn->addStretch();
    messagesColumn->addWidget(new Bubble("Is the draft ready?", false, area));
    // Keeps the last two: with five messages it starts at index 3, with one at 0. The size is
    // compared before subtracting, because 1 - 2 in an unsigned type would wrap to a huge index.
    const size_t first = messages.size() > 2 ? messages.size() - 2 : 0;
    for (size_t i = first; i < messages.size(); ++i) {
        messagesColumn->addWidget(new Bubble(messages[i], true, area));
        auto* sent = small("Sent", area, 3);
        sent->setAlignment(Qt::AlignRight);
        messagesColumn->addWidget(sent);
    }
    column->addWidget(area);
    column->addWidget(divider(this));

    auto* input = new QHBoxLayout;
    input->setContentsMargins(10, 7, 10, 7);
    input->setSpacing(8);
    field->setParent(this);
    field->setPlaceholderText("Message");
    field->show();
    input->addWidget(field, 1);
    sendButton_ = new QPushButton("Send", this);
    // In a dialog, the Return that sends from the field could also press an auto-default button,
    // and the draft would be sent twice.
    sendButton_->setAutoDefault(false);
    input->addWidget(sendButton_);
    column->addLayout(input);
    // With this card as context, the connection ends when the card is deleted. The field is
    // reused, so leftover connections would make one Return call send once for each earlier card.
    connect(field, &QLineEdit::returnPressed, this, [send] { send(); });
    connect(sendButton_, &QPushButton::clicked, this, [send] { send(); });
}

}  // namespace quendra
