/*
 * Builds the Microphone page and keeps it in step with its model. User actions go to the model,
 * never straight to the labels: the model changes a setting, its change notice reaches
 * scheduleRebuild, and a queued rebuild reads everything back from the model. The flag
 * rebuildScheduled_ merges several notices into one redraw, and rebuilding_ keeps a redraw from
 * being taken for a user's action or starting inside itself.
 */
#include "Sources/Quendra/SettingsWindow/MicrophonePageWidget.hpp"

#include "Sources/Quendra/SettingsWindow/Caption.hpp"
#include "Sources/Quendra/SettingsWindow/MicrophoneSettings.hpp"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

namespace quendra {
namespace {

using MicRoute::RowStatus;

QString text(const std::string& value) { return QString::fromStdString(value); }

QLabel* caption(const std::string& value, QWidget* parent) { return new Caption(value, parent); }

QLabel* header(const char* value, QWidget* parent) {
    auto* label = new QLabel(value, parent);
    label->setStyleSheet("font-weight: 600; margin-top: 10px;");
    return label;
}

// Text colour and background of a status badge.
QString badgeStyle(RowStatus status) {
    switch (status) {
        case RowStatus::usingNow: return "color: white; background: palette(highlight);";
        case RowStatus::available: return "color: #1f9d3a; background: rgba(52, 199, 89, 38);";
        case RowStatus::notOfferedAsMic: return "color: #d97700; background: rgba(255, 149, 0, 38);";
        case RowStatus::notConnected:
        case RowStatus::lidClosed: return "color: #6e6e73; background: rgba(142, 142, 147, 38);";
    }
    return "";
}

// The constructor makes the lasting widgets once; rebuild only updates them and replaces the
// picker's items and the list's rows. Pointers to row widgets are therefore not kept in fields.
class MicrophonePage final : public QWidget {
public:
    MicrophonePage(MicrophoneSettings& model, QWidget* parent) : QWidget(parent), model_(model) {
        auto* layout = new QVBoxLayout(this);

        layout->addWidget(header(MicrophoneSettings::choiceHeader, this));
        auto* choiceRow = new QWidget(this);
        choiceRow->setProperty("settingsAnchor", "mic.choice");
        auto* choiceLayout = new QHBoxLayout(choiceRow);
        choiceLayout->setContentsMargins(0, 0, 0, 0);
        auto* labels = new QVBoxLayout;
        labels->addWidget(new QLabel(MicrophoneSettings::choiceLabel, choiceRow));
        choiceCaption_ = caption("", choiceRow);
        labels->addWidget(choiceCaption_);
        choiceLayout->addLayout(labels, 1);
        picker_ = new QComboBox(choiceRow);
        picker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        choiceLayout->addWidget(picker_, 0, Qt::AlignTop);
        layout->addWidget(choiceRow);
        // activated is emitted for a user's pick and not for setCurrentIndex, so the selection
        // made in rebuild is never written back as a choice. The item's data carries the value to
        // store, its text only the label.
        connect(picker_, &QComboBox::activated, this, [this](int index) {
            model_.choose(picker_->itemData(index).toString().toStdString());
        });

        list_ = new QListWidget(this);
        list_->setDragDropMode(QAbstractItemView::InternalMove);
        list_->setDefaultDropAction(Qt::MoveAction);
        list_->setSelectionMode(QAbstractItemView::SingleSelection);
        list_->setSpacing(2);
        // The list takes ownership of the effect; the pointer is kept so that rebuild can change
        // the opacity.
        opacity_ = new QGraphicsOpacityEffect(list_);
        list_->setGraphicsEffect(opacity_);
        layout->addWidget(list_);
        // destination is the gap in the order before the move, which is what moveRows expects:
        // dragging the last of four rows to the top reports start 3 and destination 0, dragging
        // the first to the end reports 0 and 4. One start index is enough because the list allows
        // a single selection.
        connect(list_->model(), &QAbstractItemModel::rowsMoved, this,
                [this](const QModelIndex&, int start, int, const QModelIndex&, int destination) {
                    // The list moved its own item; the order is the truth, so redraw from it.
                    if (!rebuilding_) model_.moveRows({start}, destination);
                    scheduleRebuild();
                });
        bluetoothCaption_ = caption(MicrophoneSettings::bluetoothStartCaption, this);
        layout->addWidget(bluetoothCaption_);
        layout->addWidget(caption(MicrophoneSettings::listeningCaption, this));

        layout->addWidget(header(MicrophoneSettings::nowHeader, this));
        nowBox_ = new QFrame(this);
        nowBox_->setObjectName("nowBox");
        auto* nowLayout = new QHBoxLayout(nowBox_);
        dot_ = new QLabel(nowBox_);
        dot_->setFixedSize(10, 10);
        nowLayout->addWidget(dot_, 0, Qt::AlignTop);
        auto* nowTexts = new QVBoxLayout;
        nowTitle_ = new QLabel(nowBox_);
        nowTitle_->setStyleSheet("font-weight: 600;");
        nowTitle_->setWordWrap(true);
        nowCaption_ = caption("", nowBox_);
        nowTexts->addWidget(nowTitle_);
        nowTexts->addWidget(nowCaption_);
        nowLayout->addLayout(nowTexts, 1);
        layout->addWidget(nowBox_);
        layout->addStretch(1);

        // The subscriptions are kept as long as the page. The first rebuild is called directly, so
        // the page has its contents before the event loop runs.
        subscriptions_ = model_.subscribeChanges([this] { scheduleRebuild(); });
        rebuild();
    }

protected:
    // Runs each time the page is shown, so the headsets are checked again on every visit and not
    // just at construction.
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        model_.pageAppeared();
    }

private:
    // Changes arrive while a button or the list is still handling the click or the drop that
    // made them, so the rows are rebuilt once control is back in the event loop.
    void scheduleRebuild() {
        // A drop can ask twice, once through the setting's notice and once from the rowsMoved
        // handler; the second request is absorbed here.
        if (rebuildScheduled_) return;
        rebuildScheduled_ = true;
        // With this page as the context object, Qt discards the queued call if the page is
        // destroyed first.
        QMetaObject::invokeMethod(this, [this] {
            // Cleared before the redraw, so a change that arrives during it can queue another one.
            rebuildScheduled_ = false;
            rebuild();
        }, Qt::QueuedConnection);
    }

    void rebuild() {
        if (rebuilding_) return;
        rebuilding_ = true;
        // Clearing and refilling moves the current index several times; listeners should not see
        // those steps.
        picker_->blockSignals(true);
        picker_->clear();
        int selected = 0;
        for (const auto& choice : model_.choices()) {
            // Before the item is added, count() is the index it is about to get. If no value
            // matches, the first entry stays selected.
            if (choice.value == model_.choice()) selected = picker_->count();
            picker_->addItem(text(choice.label), text(choice.value));
        }
        picker_->setCurrentIndex(selected);
        picker_->blockSignals(false);
        choiceCaption_->setText(text(model_.choiceCaption()));

        list_->clear();
        const auto rows = model_.rows();
        for (size_t i = 0; i < rows.size(); ++i) addRow(int(i), rows[i], int(rows.size()));
        // The list is as tall as its rows: the page scrolls, not the list.
        int height = 2 * list_->frameWidth();
        // Spacing lies above and below each row, and the frame at both ends. With a frame of 1,
        // spacing of 2 and four rows of 40, the height is 2 + 4 * (40 + 4) = 178.
        for (int i = 0; i < list_->count(); ++i) height += list_->sizeHintForRow(i) + 2 * list_->spacing();
        list_->setFixedHeight(height);
        opacity_->setOpacity(model_.orderOpacity());
        bluetoothCaption_->setVisible(model_.showsBluetoothStartCaption());

        const auto summary = model_.currentSummary();
        // The dot has three colours but the box only two: ok and listening share the green
        // background, paused gets grey.
        const bool paused = summary.dot == MicrophoneSettings::Dot::paused;
        const char* dotColour = summary.dot == MicrophoneSettings::Dot::ok          ? "#34c759"
                                : summary.dot == MicrophoneSettings::Dot::listening ? "#ff9500"
                                                                                    : "#8e8e93";
        dot_->setStyleSheet(QString("background: %1; border-radius: 5px;").arg(dotColour));
        // The rule selects by object name because QLabel is itself a QFrame; a plain QFrame rule
        // would also paint the labels inside the box.
        nowBox_->setStyleSheet(paused ? "QFrame#nowBox { background: rgba(142, 142, 147, 26); border-radius: 8px; }"
                                      : "QFrame#nowBox { background: rgba(52, 199, 89, 26); border-radius: 8px; }");
        nowTitle_->setText(text(summary.title));
        nowCaption_->setText(text(summary.caption));
        nowCaption_->setVisible(!summary.caption.empty());
        rebuilding_ = false;
    }

    // Builds one row from scratch and appends it to the list. index counts from 0 and is fixed
    // into the row's buttons, so it is right only until the order changes; the rebuild after each
    // change renews it.
    void addRow(int index, const MicRoute::Row& row, int count) {
        // Made without a parent, since setItemWidget at the end hands it to the list.
        auto* widget = new QFrame;
        widget->setProperty("settingsAnchor", text(MicrophoneSettings::orderAnchor(index)));
        if (row.status == RowStatus::usingNow)
            widget->setStyleSheet("QFrame#orderRow { background: rgba(0, 122, 255, 26); border: 1px solid rgba(0, 122, 255, 128); "
                                  "border-radius: 6px; }");
        // The name the highlight rule above selects by, which keeps the border off the row's
        // labels.
        widget->setObjectName("orderRow");
        auto* layout = new QHBoxLayout(widget);
        layout->setContentsMargins(6, 4, 6, 4);
        auto* handle = new QLabel("\u2261", widget);
        handle->setStyleSheet("color: palette(placeholder-text);");
        layout->addWidget(handle);
        // The number on screen is one more than the index in the anchor: the row showing 2 has the
        // anchor mic.order.1.
        auto* position = new QLabel(QString::number(index + 1), widget);
        position->setFixedWidth(16);
        layout->addWidget(position);
        auto* texts = new QVBoxLayout;
        auto* title = new QLabel(text(MicrophoneSettings::kindTitle(row.kind)), widget);
        title->setStyleSheet("font-weight: 600;");
        texts->addWidget(title);
        texts->addWidget(caption(MicrophoneSettings::subtitle(row), widget));
        // The text is empty for a row without this problem, and then no label is added, so the row
        // stays shorter.
        if (auto warning = MicrophoneSettings::notOfferedText(row); !warning.empty()) {
            auto* label = caption(warning, widget);
            label->setStyleSheet("color: #d97700; font-size: 11px;");
            texts->addWidget(label);
        }
        layout->addLayout(texts, 1);
        auto* badge = new QLabel(text(MicrophoneSettings::badgeText(row.status)), widget);
        badge->setStyleSheet(badgeStyle(row.status) + " border-radius: 4px; padding: 1px 6px; font-size: 11px;");
        badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        layout->addWidget(badge, 0, Qt::AlignVCenter);
        auto button = [&](const char* arrow, const char* help, int offset, bool enabled) {
            auto* tool = new QToolButton(widget);
            tool->setText(arrow);
            tool->setToolTip(help);
            tool->setEnabled(enabled);
            // index and offset are copied, because the click comes long after addRow has returned;
            // the outer lambda may use references, as it is called only within addRow.
            connect(tool, &QToolButton::clicked, this, [this, index, offset] { model_.moveRow(index, offset); });
            layout->addWidget(tool, 0, Qt::AlignVCenter);
        };
        // The ends of the list have nowhere to go: with four rows, up is off at index 0 and down
        // is off at index 3.
        button("\u2191", "Move up", -1, index > 0);
        button("\u2193", "Move down", +1, index + 1 < count);

        auto* item = new QListWidgetItem(list_);
        // An item does not measure the widget placed on it. Without this hint the row would get
        // the wrong height, and so would the sum in rebuild.
        item->setSizeHint(widget->sizeHint());
        list_->setItemWidget(item, widget);
    }

    MicrophoneSettings& model_;
    QComboBox* picker_ = nullptr;
    QLabel* choiceCaption_ = nullptr;
    QListWidget* list_ = nullptr;
    QGraphicsOpacityEffect* opacity_ = nullptr;
    QLabel* bluetoothCaption_ = nullptr;
    QFrame* nowBox_ = nullptr;
    QLabel* dot_ = nullptr;
    QLabel* nowTitle_ = nullptr;
    QLabel* nowCaption_ = nullptr;
    // True from the start to the end of rebuild, when changes in the list come from the code and
    // not from a drag.
    bool rebuilding_ = false;
    // True while a queued rebuild has not yet run.
    bool rebuildScheduled_ = false;
    std::vector<foundation::Subscription> subscriptions_;
};

}  // namespace

std::unique_ptr<QWidget> makeMicrophonePage(MicrophoneSettings& model, QWidget* parent) {
    return std::make_unique<MicrophonePage>(model, parent);
}

}  // namespace quendra
