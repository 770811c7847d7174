/*
 * Shows the state of an UpdateCheck as a small window. Each announced change makes rebuild() throw
 * away the content widget and build a new one from checking() and answer(), so the window keeps no
 * copy of the state. Buttons either close the window, open the download page or start another
 * check, which comes back as a further rebuild. As the texts wrap, keepTextsWhole() ties the
 * height to the width after each rebuild and resize.
 */
#include "Sources/Quendra/Updates/UpdateCheckWindow.hpp"

#include "Platform/AppKit/Workspace.hpp"
#include "Sources/Quendra/Basics/BreakableText.hpp"
#include "Sources/Quendra/Basics/WindowPlacement.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace quendra {
namespace {

using Kind = UpdateCheck::Answer::Kind;

// Feed text is shown as it stands, never as markup; an address or a host in it may wrap.
QLabel* plainLabel(const std::string& text, bool bold = false) {
    auto* label = new QLabel(breakableText(QString::fromStdString(text)));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // texts() finds the labels by this name.
    label->setObjectName("updateText");
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

}  // namespace

UpdateCheckWindow::UpdateCheckWindow(UpdateCheck& check, appkit::Workspace& workspace, QWidget* parent)
    : QWidget(parent), check_(check), workspace_(workspace) {
    setWindowTitle("Software Update");
    setMinimumWidth(420);
    frame_ = new QVBoxLayout(this);
    frame_->setContentsMargins(20, 20, 20, 16);
    subscription_ = check_.onChange([this] { rebuild(); });
    // Observers hear of changes only, so the state at opening is drawn here. It needs frame_ to
    // exist.
    rebuild();
}

QPushButton* UpdateCheckWindow::addButton(const std::string& title, std::function<void()> action) {
    auto* made = new QPushButton(QString::fromStdString(title));
    connect(made, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
    return made;
}

void UpdateCheckWindow::rebuild() {
    // A button of the old content may be the one being clicked: it goes once its click is over.
    if (content_) {
        content_->hide();
        frame_->removeWidget(content_);
        // "Try Again" calls check(), which announces at once, so this runs inside that button's
        // own clicked signal. Deleting the content directly would destroy the sender in mid-call;
        // until the deferred deletion it stays alive, hidden and out of the layout.
        content_->deleteLater();
    }
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    std::vector<QPushButton*> buttons;
    const auto& answer = check_.answer();
    // A running check goes before a stored answer: after "Try Again" the old failure is still in
    // answer() until the new reply arrives.
    if (check_.checking() || !answer) {
        column->addWidget(plainLabel("Checking for updates\u2026", true));
    } else if (answer->kind == Kind::upToDate) {
        column->addWidget(plainLabel("You're up to date", true));
        column->addWidget(plainLabel("Quendra " + answer->version + " is the newest version."));
        buttons.push_back(addButton("OK", [this] { close(); }));
    } else if (answer->kind == Kind::newer) {
        column->addWidget(plainLabel("Quendra " + answer->version + " is available", true));
        column->addWidget(plainLabel("You have " + check_.version() +
                                     ". Update through your package manager or download the new version."));
        if (!answer->notes.empty()) column->addWidget(plainLabel(answer->notes));
        // The address is copied into the button's action, since the next check replaces the answer
        // it comes from. Without a page "Later" is the only button.
        if (answer->downloadPage)
            buttons.push_back(addButton("Open Download Page", [this, page = *answer->downloadPage] {
                workspace_.open(page.absoluteString());
            }));
        buttons.push_back(addButton("Later", [this] { close(); }));
    } else {
        column->addWidget(plainLabel("Couldn't check for updates", true));
        column->addWidget(plainLabel(answer->failure));
        buttons.push_back(addButton("Try Again", [this] { check_.check(); }));
        buttons.push_back(addButton("OK", [this] { close(); }));
    }
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (auto* made : buttons) row->addWidget(made);
    // The order of adding decides the default: "Open Download Page" if there is one, else "Later";
    // "Try Again" after a failure.
    if (!buttons.empty()) buttons.front()->setDefault(true);
    column->addLayout(row);
    frame_->addWidget(content_);
    // In a window already open the new content would show only later: sized now, without it, the
    // window would cut its texts.
    content_->show();
    // Lays out the new content now instead of at the next event, so that adjustSize() measures the
    // new texts.
    frame_->activate();
    adjustSize();
    keepTextsWhole();
}

void UpdateCheckWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    keepTextsWhole();
}

// Wrapped texts take the height their width asks for: a window sized by its hint at another
// width, or narrowed by the window manager, would squeeze them under the buttons.
void UpdateCheckWindow::keepTextsWhole() {
    if (!frame_->hasHeightForWidth()) return;
    // If the texts need 260 pixels at a width of 420, a window 200 high becomes 420 by 260.
    const int needed = frame_->totalHeightForWidth(width());
    // Set on any difference, not just when more is needed: a widened window needs fewer lines and
    // may then be made lower again. Growing the window comes back here through resizeEvent(), and
    // ends there because the width, and so the needed height, is unchanged.
    if (minimumHeight() != needed) setMinimumHeight(needed);
    if (height() < needed) resize(width(), needed);
}

// Searches below content_ only, so replaced content still waiting for its deletion doesn't show
// up. The break chances that plainLabel() put in are taken out again, which gives the texts as
// they were written.
std::vector<std::string> UpdateCheckWindow::texts() const {
    std::vector<std::string> found;
    for (auto* label : content_->findChildren<QLabel*>("updateText"))
        found.push_back(withoutBreakChances(label->text()).toStdString());
    return found;
}

std::vector<std::string> UpdateCheckWindow::buttonTitles() const {
    std::vector<std::string> found;
    for (auto* made : content_->findChildren<QPushButton*>()) found.push_back(made->text().toStdString());
    return found;
}

// The title must match exactly. Null when the present state has no such button, as with "Try
// Again" unless the last check failed. The pointer is good only until the next rebuild.
QPushButton* UpdateCheckWindow::button(const std::string& title) const {
    for (auto* made : content_->findChildren<QPushButton*>())
        if (made->text().toStdString() == title) return made;
    return nullptr;
}

void UpdateCheckWindow::showWindow(appkit::Workspace& workspace) {
    // Made on the first call and kept for good: closing just hides it, and later calls show the
    // same window. The workspace of the first call is the one it goes on using.
    static UpdateCheckWindow* window = [&workspace] {
        auto* made = new UpdateCheckWindow(UpdateCheck::shared(), workspace);
        WindowPlacement::fitOnScreen(*made);
        return made;
    }();
    // Started before the window is shown, so it opens with the checking text and not with the
    // answer of an earlier check. If a check is already running, this does nothing and the window
    // waits for that one.
    UpdateCheck::shared().check();
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace quendra
