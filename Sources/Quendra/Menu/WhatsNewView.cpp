/*
 * Shows the update notes in one reusable dialog and draws the same view into preview images.
 * `showWindow` empties the dialog, puts in a new view from `make`, then sizes, places and shows
 * it. A view made without a `Preview` reads the live settings and redraws when the wake phrase or
 * the listening state changes; one made with a `Preview` keeps its fixed values. The settings and
 * the store are used by reference after construction, so both must outlive the view.
 */
#include "Sources/Quendra/Menu/WhatsNewView.hpp"

#include "Sources/Quendra/Menu/WhatsNew.hpp"
#include "Sources/Quendra/CardWidgets/PreviewPalette.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/SettingsWindow/Caption.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <stdexcept>

namespace quendra::WhatsNewView {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

// Each run is escaped before its tags are added, so a phrase such as "a<b" arrives as "a&lt;b" and
// is shown as typed; escaping the joined string would also destroy the bold tags.
QString itemHTML(const WhatsNew::Item& item) {
    QString html;
    for (const auto& run : item) {
        const QString text = qt(run.text).toHtmlEscaped();
        html += run.bold ? "<b>" + text + "</b>" : text;
    }
    return html;
}

QLabel* wrapping(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    return label;
}

// The labels are created once, and `fill` rewrites just the texts that depend on the phrase or the
// listening state. Child widgets belong to this widget through their Qt parent, so the raw
// pointers need no delete.
class WhatsNewWidget final : public QWidget {
public:
    WhatsNewWidget(const Context& context, const std::optional<std::string>& from,
                   const std::optional<Preview>& preview, std::function<void()> close)
        : settings_(context.settings), preview_(preview) {
        setFixedWidth(360);
        auto* layout = new QVBoxLayout(this);
        layout->setSpacing(12);
        layout->setContentsMargins(20, 10, 20, 16);

        auto* header = new QHBoxLayout;
        header->setSpacing(12);
        auto* icon = new QLabel(this);
        icon->setPixmap(QApplication::windowIcon().pixmap(44, 44));
        icon->setFixedSize(44, 44);
        header->addWidget(icon);
        auto* titles = new QVBoxLayout;
        titles->setSpacing(2);
        auto* heading = new QLabel(qt(WhatsNew::heading()), this);
        heading->setStyleSheet("font-weight: 600;");
        titles->addWidget(heading);
        // With no earlier version there is no caption, and the heading stands alone beside the
        // icon.
        if (auto line = WhatsNew::updatedFrom(from)) titles->addWidget(new Caption(*line, this));
        header->addLayout(titles, 1);
        layout->addLayout(header);

        auto* itemsLayout = new QVBoxLayout;
        itemsLayout->setSpacing(6);
        for (int i = 0; i < 3; ++i) {
            auto* row = new QHBoxLayout;
            row->setSpacing(6);
            row->addWidget(new QLabel(QString::fromUtf8("\u2022"), this), 0, Qt::AlignTop);
            items_[i] = wrapping(this);
            // Set explicitly because the label would otherwise guess from the text whether it is
            // markup, and escaped characters in a text taken as plain would show as entities.
            items_[i]->setTextFormat(Qt::RichText);
            row->addWidget(items_[i], 1);
            itemsLayout->addLayout(row);
        }
        layout->addLayout(itemsLayout);

        tourHint_ = wrapping(this);
        tourHint_->setObjectName("tourHint");
        // The selector names this one label, so the padding and border don't spread to other
        // widgets.
        tourHint_->setStyleSheet("QLabel#tourHint { padding: 8px 10px; border-radius: 9px; "
                                 "background: rgba(0, 122, 255, 31); border: 1px solid rgba(0, 122, 255, 89); }");
        layout->addWidget(tourHint_);

        auto* dontShow = new QCheckBox(WhatsNew::dontShowTitle, this);
        // Set before `toggled` is connected, so showing the stored choice doesn't write it back;
        // an absent value counts as unticked.
        dontShow->setChecked(context.defaults.boolValue(WhatsNew::optOutKey).value_or(false));
        // The handler keeps a pointer to the store itself, since the `Context` it came from may be
        // gone by the time the box is clicked.
        KeyValueStore* defaults = &context.defaults;
        connect(dontShow, &QCheckBox::toggled, this,
                [defaults](bool checked) { defaults->set(DefaultsValue(checked), WhatsNew::optOutKey); });
        layout->addWidget(dontShow);

        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto* closeButton = new QPushButton(WhatsNew::closeTitle, this);
        closeButton->setShortcut(QKeySequence(Qt::Key_Escape));
        auto* tourButton = new QPushButton(WhatsNew::tourTitle, this);
        tourButton->setDefault(true);
        tourButton->setShortcut(QKeySequence(Qt::Key_Return));
        buttons->addWidget(closeButton);
        buttons->addWidget(tourButton);
        layout->addLayout(buttons);
        connect(closeButton, &QPushButton::clicked, this, [close] { if (close) close(); });
        // Copied for the same reason: the click comes long after the constructor has returned.
        std::function<void()> openTour = context.openTour;
        connect(tourButton, &QPushButton::clicked, this, [close, openTour] {
            // The notes close before the tour opens, so the two windows don't overlap. Both
            // callbacks may be empty, as `close` is for the preview images.
            if (close) close();
            if (openTour) openTour();
        });

        if (!preview_) {
            // The handler ignores whatever it is passed and lets `fill` read both settings again,
            // so one handler serves both subscriptions.
            auto redraw = [this](auto&&...) { fill(); };
            subscriptions_.push_back(settings_.wakePhrase.subscribe(redraw, foundation::Delivery::immediate));
            subscriptions_.push_back(settings_.listenTest.subscribe(redraw, foundation::Delivery::immediate));
        }
        // Must come after the item and hint labels exist, because `fill` writes to them without a
        // null check.
        fill();
    }

private:
    // Takes both values from the same source, the preview if there is one, else the settings. The
    // loop relies on `WhatsNew::items` returning exactly as many entries as there are labels.
    void fill() {
        const std::string wake = preview_ ? preview_->wake : settings_.wakePhrase.get();
        const bool listening = preview_ ? preview_->listening : settings_.listenTest.get();
        const auto items = WhatsNew::items(wake, listening);
        for (int i = 0; i < 3; ++i) items_[i]->setText(itemHTML(items[size_t(i)]));
        tourHint_->setText(qt(WhatsNew::tourHint(wake)));
    }

    Settings& settings_;
    std::optional<Preview> preview_;
    QLabel* items_[3] = {};
    QLabel* tourHint_ = nullptr;
    // Declared last, so it is destroyed before the other members that the handlers reach through
    // `this`.
    std::vector<foundation::Subscription> subscriptions_;
};

// Turns null by itself if the dialog is ever destroyed; `showWindow` would then make a new one.
QPointer<QDialog> theWindow;

// Needs the window's final width, so it is called after sizing. `QRect::right()` is the last
// column inside the rectangle, hence the + 1: with a free area 1920 wide starting at 0 and a
// window 360 wide, x is 1919 + 1 - 360 - 24 = 1536. Without a screen the window stays where it is.
void placeTopRight(QWidget& window) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect free = screen->availableGeometry();
    window.move(free.right() + 1 - window.width() - 24, free.top() + 16);
}

}  // namespace

std::unique_ptr<QWidget> make(const Context& context, const std::optional<std::string>& from,
                              const std::optional<Preview>& preview, std::function<void()> close) {
    return std::make_unique<WhatsNewWidget>(context, from, preview, std::move(close));
}

QWidget* window() { return theWindow.data(); }

// The dialog is reused but its content is built anew, so each showing has the current `from` line
// and the stored state of the checkbox.
void showWindow(const Context& context, const std::optional<std::string>& from, bool activate) {
    if (!theWindow) {
        // Kept for the run: closing only hides it.
        theWindow = new QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                             Qt::CustomizeWindowHint);
        theWindow->setWindowTitle(WhatsNew::windowTitle);
        new QVBoxLayout(theWindow);
        theWindow->layout()->setContentsMargins(0, 0, 0, 0);
        theWindow->layout()->setSizeConstraint(QLayout::SetFixedSize);  // not resizable
    }
    QDialog* dialog = theWindow.data();
    // Taking an item out of a layout leaves its widget a child of the dialog, so the old view must
    // be detached by hand or it would remain beside the new one.
    while (auto* item = dialog->layout()->takeAt(0)) {
        // Out of the window at once, deleted once its events are done.
        if (auto* old = item->widget()) {
            old->setParent(nullptr);
            old->deleteLater();
        }
        // `takeAt` hands the layout item to the caller; deleting it doesn't delete the widget it
        // held.
        delete item;
    }
    // `release` gives the view up to the layout, which makes it a child of the dialog. The close
    // handler can hold the raw dialog pointer because the view is part of that dialog.
    dialog->layout()->addWidget(make(context, from, std::nullopt, [dialog] { dialog->hide(); }).release());
    dialog->adjustSize();
    placeTopRight(*dialog);
    // Has to be set before `show` to take effect, and is set both ways because the reused dialog
    // still carries the value of its last showing.
    dialog->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
    dialog->show();
    // `show` does nothing for a dialog that is already visible, so it is raised as well.
    dialog->raise();
    if (activate) dialog->activateWindow();
}

void previewStates(const Context& context, const std::filesystem::path& folder, const std::string& appearance,
                   const std::string& suffix) {
    const std::string word = commandWordDisplay(CommandWord::current());
    // The first image has the update line with listening off, the second has no update line with
    // listening on, so the pair covers both forms of each.
    const struct {
        std::string name;
        std::optional<std::string> from;
        Preview preview;
    } images[] = {{"whats-new", "1.0.4", {WhatsNew::previewWakePhrase(word), false}},
                  {"whats-new-existing-no-version", std::nullopt, {"hey quendra", true}}};
    const QPalette palette = previewPalette(appearance == "dark");
    for (const auto& image : images) {
        auto view = make(context, image.from, image.preview, {});
        view->setPalette(palette);
        view->setAutoFillBackground(true);
        // The view is never shown, so its size must be settled here before `grab` draws it.
        view->adjustSize();
        const auto path = folder / (image.name + suffix + ".png");
        // Images are written one after the other, so the first may already be on disk when the
        // second one throws.
        if (!view->grab().save(QString::fromStdString(path.string()), "PNG"))
            throw std::runtime_error("could not write " + path.string());
    }
}

}  // namespace quendra::WhatsNewView
