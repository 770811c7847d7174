/*
 * Builds the dictionary page and keeps its widgets in step with a DictionarySettings model. What
 * the user does goes to the model or straight into the settings; both report changes through
 * callbacks that ask redraw_ for a redraw, and redraw() then copies the current state into the
 * widgets. The word rows, suggestion card and empty box are rebuilt each time, so what must
 * survive, such as the selection and the query, lives in the model. As its last step redraw()
 * opens the sheets the model wants, and their callbacks lead back to the model.
 */
#include "Platform/Qt/QtImages.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/SettingsWindow/RedrawSoon.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsAnchor.hpp"
#include "Sources/Quendra/VocabularyPages/DictionaryChip.hpp"
#include "Sources/Quendra/VocabularyPages/DictionaryPane.hpp"
#include "Sources/Quendra/VocabularyPages/DictionarySheets.hpp"
#include "Sources/Quendra/VocabularyPages/PaneWidgets.hpp"
#include "Sources/Quendra/VocabularyPages/SuggestionCardWidget.hpp"
#include "Sources/Quendra/VocabularyPages/VocabularyPages.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QVBoxLayout>

namespace quendra {

using namespace PaneWidgets;

namespace {

// The test is strict: a height of 499 is compact, 500 is not.
constexpr int kCompactBelow = 500;  // a page lower than this uses its compact layout
constexpr const char* kLongPrivacyNote = "Only the word pair is kept, on this computer.";
constexpr const char* kShortPrivacyNote = "Word pairs stay on this computer.";

// A label that runs its action on a single click.
class ClickableLabel final : public QLabel {
public:
    ClickableLabel(const QString& text, std::function<void()> clicked, QWidget* parent)
        : QLabel(text, parent), clicked_(std::move(clicked)) {}

protected:
    // Acts on release, and only for the left button with the pointer still inside, so dragging off
    // the label before letting go cancels the click.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) clicked_();
        QLabel::mouseReleaseEvent(event);
    }

private:
    std::function<void()> clicked_;
};

class DictionaryPage final : public QWidget {
public:
    // Creates every widget that redraw() touches before calling it once at the end. The helper
    // methods called here also fill in the member pointers, so a new widget used by redraw() has
    // to be created before that call.
    DictionaryPage(Settings& settings, appkit::Panels& panels, foundation::MainLoop& mainLoop,
                   SettingsHighlight& highlight, SuggestionActions suggestions, QWidget* parent)
        : QWidget(parent),
          settings_(settings),
          model_(settings, panels, mainLoop),
          card_(settings, std::move(suggestions)),
          redraw_(this, [this] { redraw(); }) {
        setObjectName("dictionaryPage");
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(20, 14, 20, 14);
        column->setSpacing(0);
        column->addWidget(learningBlock(highlight));
        learningGap_ = new QWidget(this);
        column->addWidget(learningGap_);
        column->addLayout(searchBar());
        column->addSpacing(10);
        cardHolder_ = new QVBoxLayout;
        cardHolder_->setContentsMargins(0, 0, 0, 0);
        column->addLayout(cardHolder_);
        column->addLayout(header());
        list_ = wordList();
        column->addWidget(list_, 1);
        emptyHolder_ = new QVBoxLayout;
        column->addLayout(emptyHolder_);
        column->addSpacing(9);
        column->addLayout(suggestionLine());

        // The model reports its own state here, such as the query, notice and open sheets. The
        // subscriptions below cover the settings, which can also change from outside this page.
        model_.setOnChange([this] { redraw_.request(); });
        dictionaryChange_ = settings.dictionary.subscribe([this](const auto&) { redraw_.request(); },
                                                          foundation::Delivery::immediate);
        suggestionsChange_ = settings.suggestions.subscribe([this](const auto&) { redraw_.request(); },
                                                            foundation::Delivery::immediate);
        flagsChange_ = settings.autoAddWords.subscribe([this](bool) { redraw_.request(); }, foundation::Delivery::immediate);
        noticesChange_ = settings.newWordNotices.subscribe([this](const auto&) { redraw_.request(); },
                                                           foundation::Delivery::immediate);
        learnChange_ = settings.learnFromCorrections.subscribe([this](bool) { redraw_.request(); },
                                                               foundation::Delivery::immediate);
        redraw();
    }

    DictionarySettings& model() { return model_; }

protected:
    // Asks for a redraw only when the height crosses the compact limit, because a redraw rebuilds
    // all rows. The privacy note depends on the width, so it is placed again on every resize.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        const bool compact = event->size().height() < kCompactBelow;
        if (compact != compact_) {
            compact_ = compact;
            redraw_.request();
        }
        placePrivacyNote();
    }

private:
    // Makes the learning controls, sets autoAdd_ and notices_, and returns them wrapped in an
    // anchor named "dictionary.autoAdd", which receives the highlight object.
    QWidget* learningBlock(SettingsHighlight& highlight) {
        auto* block = new QWidget;
        auto* column = new QVBoxLayout(block);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        column->addWidget(boldLabel("Learning", 12, block));
        auto* frame = box(8, 0.16, block);
        auto* inside = new QVBoxLayout(frame);
        inside->setContentsMargins(12, 10, 12, 10);
        inside->setSpacing(8);
        autoAdd_ = new QCheckBox("Add corrected words automatically", frame);
        autoAdd_->setObjectName("autoAddWords");
        // redraw() also sets this box, and that emits toggled as well. The comparison stops such a
        // change from being written back to the setting it came from.
        connect(autoAdd_, &QCheckBox::toggled, this, [this](bool on) {
            if (settings_.autoAddWords.get() != on) settings_.autoAddWords = on;
        });
        inside->addWidget(autoAdd_);
        auto* explanation = secondaryLabel("When you correct the same word the same way twice, it goes into your "
                                           "dictionary. Off: it waits as a suggestion for you to Add.",
                                           11.5, true, frame);
        explanation->setContentsMargins(22, 0, 0, 0);
        inside->addWidget(explanation);
        auto* divider = new QFrame(frame);
        divider->setFrameShape(QFrame::HLine);
        inside->addWidget(divider);
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel("Tell me about new words", frame));
        row->addStretch();
        notices_ = new QComboBox(frame);
        notices_->setObjectName("newWordNotices");
        notices_->addItems({"Every time", "Once a week", "Never"});
        // Listens to activated, which Qt emits only for a choice by the user, so setting the index
        // in redraw() writes nothing. The array must keep the order of the items above: row 1,
        // "Once a week", stores weekly.
        connect(notices_, &QComboBox::activated, this, [this](int index) {
            static constexpr NewWordNotices order[] = {NewWordNotices::everyTime, NewWordNotices::weekly,
                                                       NewWordNotices::never};
            if (index >= 0 && index < 3) settings_.newWordNotices = order[index];
        });
        row->addWidget(notices_);
        inside->addLayout(row);
        column->addWidget(frame);
        return new SettingsAnchor("dictionary.autoAdd", highlight, block, this);
    }

    // Sets query_, clear_ and export_, which redraw() or the clear button need later. The buttons
    // and menu entries only call the model; the resulting sheets open through a redraw.
    QHBoxLayout* searchBar() {
        auto* bar = new QHBoxLayout;
        bar->setSpacing(8);
        auto* search = box(6, 0.25, this);
        search->setFixedHeight(26);
        auto* inside = new QHBoxLayout(search);
        inside->setContentsMargins(8, 0, 8, 0);
        inside->setSpacing(6);
        auto* glass = new QLabel(search);
        glass->setPixmap(qtdesktop::symbolIcon("magnifyingglass", textColour(*glass, 0.8)).pixmap(14, 14));
        inside->addWidget(glass);
        query_ = new QLineEdit(search);
        query_->setObjectName("searchField");
        query_->setFrame(false);
        query_->setPlaceholderText("Search your words");
        // textEdited fires for typing but not for changes made by code, which is why the clear
        // button below has to tell the model itself.
        connect(query_, &QLineEdit::textEdited, this, [this](const QString& text) { model_.setQuery(text.toStdString()); });
        inside->addWidget(query_, 1);
        // Both steps are needed: the first empties the field without emitting textEdited, the
        // second makes the model drop the filter and ask for a redraw.
        clear_ = symbolButton("xmark.circle.fill", "Clear the search", [this] {
            query_->clear();
            model_.setQuery("");
        }, search);
        inside->addWidget(clear_);
        bar->addWidget(search, 1);
        auto* add = new QPushButton(qtdesktop::symbolIcon("plus", palette().color(QPalette::ButtonText)), "Add Word", this);
        add->setObjectName("addWord");
        add->setDefault(true);
        connect(add, &QPushButton::clicked, this, [this] { model_.openNewWord(); });
        bar->addWidget(add);
        auto* actions = new QToolButton(this);
        actions->setObjectName("dictionaryActions");
        actions->setIcon(qtdesktop::symbolIcon("ellipsis", textColour(*actions, 0.8)));
        actions->setToolTip("Add several words, import or export");
        actions->setFixedSize(30, 24);
        actions->setPopupMode(QToolButton::InstantPopup);
        // Qt draws a small arrow on a button that has a menu; this hides it, leaving just the
        // ellipsis.
        actions->setStyleSheet("QToolButton::menu-indicator { image: none; }");
        auto* menu = new QMenu(actions);
        menu->addAction("Add Several Words\u2026", this, [this] { model_.openBulk(); });
        menu->addAction("Import from File\u2026", this, [this] { model_.importWordList(); });
        export_ = menu->addAction("Export to File\u2026", this, [this] { model_.exportWordList(); });
        menu->addSeparator();
        // Disabled, so it reads as a hint about the file format and can't be chosen.
        menu->addAction("Files are plain text: one word per line, then how it's heard after a comma.")->setEnabled(false);
        actions->setMenu(menu);
        bar->addWidget(actions);
        return bar;
    }

    // The caption starts empty and gets its text in redraw(): a word count, or for a while the
    // model's notice.
    QHBoxLayout* header() {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(2, 0, 2, 6);
        headerTitle_ = boldLabel("Your words", 12, this);
        row->addWidget(headerTitle_, 0, Qt::AlignBaseline);
        row->addStretch();
        caption_ = secondaryLabel("", 11.5, false, this);
        caption_->setObjectName("wordsCaption");
        row->addWidget(caption_, 0, Qt::AlignBaseline);
        return row;
    }

    // Creates the list and its connections, but no rows. The handlers use list_, which is assigned
    // only after this method returns, so nothing here may emit a list signal.
    QListWidget* wordList() {
        auto* list = new QListWidget(this);
        list->setObjectName("wordList");
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        list->setStyleSheet(QString("QListWidget { background: %1; border: 1px solid %2; border-radius: 8px; }")
                                .arg(css(palette().color(QPalette::Base)))
                                .arg(css(textColour(*this, 0.16))));
        // A child of the list outside any layout, so that it can lie over the empty rows; redraw()
        // gives it its size.
        noMatch_ = secondaryLabel("", 13, true, list);
        noMatch_->setAlignment(Qt::AlignCenter);
        // Sends the whole selection to the model as ids, since the items themselves are thrown
        // away at the next redraw.
        connect(list, &QListWidget::itemSelectionChanged, this, [this] {
            DictionarySettings::Ids ids;
            for (auto* item : list_->selectedItems()) ids.insert(idOf(item));
            model_.setSelection(std::move(ids));
        });
        // The activated item is ignored in favour of the selection, and the model opens an editor
        // only when exactly one word is selected.
        connect(list, &QListWidget::itemActivated, this, [this](QListWidgetItem*) { model_.primaryAction(model_.selection()); });
        connect(list, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) { contextMenu(at); });
        // The widget context limits both shortcuts to when the list has the focus, so Delete and
        // Backspace still edit text in the search field.
        auto* remove = new QShortcut(QKeySequence::Delete, list, nullptr, nullptr, Qt::WidgetShortcut);
        connect(remove, &QShortcut::activated, this, [this] { model_.deleteCommand(); });
        auto* backspace = new QShortcut(QKeySequence(Qt::Key_Backspace), list, nullptr, nullptr, Qt::WidgetShortcut);
        connect(backspace, &QShortcut::activated, this, [this] { model_.deleteCommand(); });
        return list;
    }

    QHBoxLayout* suggestionLine() {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(2, 0, 2, 0);
        row->setSpacing(8);
        learn_ = new QCheckBox(this);
        learn_->setObjectName("learnFromCorrections");
        learn_->setAccessibleName("Suggest words from my corrections");
        connect(learn_, &QCheckBox::toggled, this, [this](bool on) {
            if (settings_.learnFromCorrections.get() != on) settings_.learnFromCorrections = on;
        });
        row->addWidget(learn_);
        // Clicking the text changes the setting alone; the check box follows when the subscription
        // to that setting leads to a redraw.
        suggestText_ = new ClickableLabel("Suggest words from my corrections", [this] {
            settings_.learnFromCorrections = !settings_.learnFromCorrections.get();
        }, this);
        QFont font = suggestText_->font();
        font.setPixelSize(12);
        suggestText_->setFont(font);
        row->addWidget(suggestText_);
        row->addStretch();
        row->addSpacing(10);
        privacy_ = secondaryLabel(kLongPrivacyNote, 12, false, this);
        privacy_->setObjectName("privacyNote");
        // Without this a label can't get narrower than its text, so the long note would hold the
        // page wide and the switch to the short one might never come.
        privacy_->setMinimumWidth(1);
        row->addWidget(privacy_);
        return row;
    }

    // Relies on redraw() having stored the entry's UUID text in the item under the user role. The
    // parsed value is used without a check, so an item without that text must never be put in this
    // list.
    static foundation::UUID idOf(const QListWidgetItem* item) {
        return *foundation::UUID::fromString(item->data(Qt::UserRole).toString().toStdString());
    }

    // A click on a selected row applies to the whole selection, a click on another row to that row
    // alone. With three words selected, clicking a fourth offers to remove only the fourth. Empty
    // space gives no ids, so the model returns no items and no menu appears.
    void contextMenu(const QPoint& at) {
        QListWidgetItem* clicked = list_->itemAt(at);
        DictionarySettings::Ids ids;
        if (clicked && clicked->isSelected())
            ids = model_.selection();
        else if (clicked)
            ids = {idOf(clicked)};
        const auto items = model_.contextMenu(ids);
        if (items.empty()) return;
        QMenu menu;
        // The ids are captured by value, so the action applies to the words the menu was opened
        // for.
        for (const auto& item : items) menu.addAction(qs(item.title), [this, item, ids] { model_.chooseContextItem(item, ids); });
        menu.exec(list_->viewport()->mapToGlobal(at));
    }

    // The longer note when it fits beside the switch and its text, else the shorter one.
    void placePrivacyNote() {
        // Subtracts the page margins, the row margins, two gaps and the extra spacing, 40 + 4 + 16
        // + 10 = 70, and the widths of the box and its text. At a page width of 600 with 20 and
        // 220 for those two, 290 remain for the note.
        const int room = width() - 20 * 2 - 2 * 2 - learn_->sizeHint().width() - suggestText_->sizeHint().width() -
                         8 * 2 - 10;
        const bool fits = privacy_->fontMetrics().horizontalAdvance(kLongPrivacyNote) <= room;
        privacy_->setText(fits ? kLongPrivacyNote : kShortPrivacyNote);
    }

    // Copies the state of the settings and the model into the widgets. It may run at any time
    // after construction and as often as needed, so it must not write settings or model state
    // itself.
    void redraw() {
        const auto& dictionary = settings_.dictionary.get();
        autoAdd_->setChecked(settings_.autoAddWords.get());
        // Uses the enum's number as the row, so the values of NewWordNotices must run in the same
        // order as the items in the box.
        notices_->setCurrentIndex(static_cast<int>(settings_.newWordNotices.get()));
        // The choice about notices can only be changed while words are added automatically.
        notices_->setEnabled(settings_.autoAddWords.get());
        learn_->setChecked(settings_.learnFromCorrections.get());
        learningGap_->setFixedHeight(compact_ ? 8 : 12);
        clear_->setVisible(!model_.query().empty());
        export_->setEnabled(model_.canExport());

        // takeAt hands over the layout item but not its widget, so the two are released
        // separately. Spacing items have no widget. deleteLater waits for the event loop, so a
        // card isn't destroyed in the middle of its own event.
        while (QLayoutItem* item = cardHolder_->takeAt(0)) {
            if (item->widget()) item->widget()->deleteLater();
            delete item;
        }
        // No card comes back as null, and then the spacing is left out too, so the holder takes no
        // room.
        if (QWidget* card = makeSuggestionCard(card_, compact_, this)) {
            cardHolder_->addWidget(card);
            cardHolder_->addSpacing(compact_ ? 8 : 12);
        }

        const bool showsHeader = model_.showsHeader(compact_);
        headerTitle_->setVisible(showsHeader);
        caption_->setVisible(showsHeader);
        caption_->setText(qs(model_.headerCaption()));

        list_->setVisible(!dictionary.empty());
        // Otherwise clear() would report an empty selection, the handler would store it in the
        // model, and the loop below would find nothing to select again.
        const QSignalBlocker quiet(list_);  // rebuilding the rows leaves the selection as it is
        list_->clear();
        for (const auto& entry : model_.shownEntries()) {
            auto* item = new QListWidgetItem(list_);
            item->setData(Qt::UserRole, QString::fromStdString(entry.id.uuidString()));
            // A copy, because the callbacks outlive both the loop variable and the temporary list
            // of entries.
            const auto id = entry.id;
            auto* row = new DictionaryWordRow(entry, [this, id] { model_.openEditor(id); },
                                              [this, id] { model_.confirmRemoval({id}); }, list_);
            // The list doesn't size an item from the widget placed in it, so the row's height has
            // to be passed on, including the space for chips.
            item->setSizeHint(row->sizeHint());
            list_->setItemWidget(item, row);
            item->setSelected(model_.selection().count(id) > 0);
        }
        noMatch_->setText(qs(model_.noMatchText()));
        noMatch_->setVisible(!model_.noMatchText().empty());
        noMatch_->setGeometry(list_->rect());

        while (QLayoutItem* item = emptyHolder_->takeAt(0)) {
            if (item->widget()) item->widget()->deleteLater();
            delete item;
        }
        // Depends on the dictionary itself and not on the filter: a search without a match keeps
        // the list visible with its message, while an empty dictionary hides the list and shows
        // this box.
        if (dictionary.empty())
            emptyHolder_->addWidget(makeDictionaryEmptyBox([this] { model_.openNewWord(); },
                                                           [this] { model_.importWordList(); }, this));
        openSheets();
    }

    // Opens a dialog when the model wants one and none is visible. A visible dialog is left alone,
    // so redraws while it is open don't throw away what was typed. The model must drop its request
    // when a sheet ends, or the next redraw would open it again.
    void openSheets() {
        if (model_.sheet() && (!wordSheet_ || wordSheet_->isHidden())) {
            if (wordSheet_) wordSheet_->deleteLater();
            const auto& item = *model_.sheet();
            WordSheetDialog::Actions actions{[this](std::vector<DictionaryEntry> d) { model_.sheetSaved(std::move(d)); },
                                             nullptr, [this] { model_.sheetCancelled(); }};
            // Only a word that is already in the dictionary can be deleted, so for a new word the
            // action stays null.
            if (item.draft.editing) actions.remove = [this] { model_.sheetDeleted(); };
            wordSheet_ = new WordSheetDialog(WordSheet(item.draft, settings_.dictionary.get()), std::move(actions), this);
            wordSheet_->setObjectName("wordSheet");
            wordSheet_->open();
        }
        if (model_.bulkOpen() && (!bulkSheet_ || bulkSheet_->isHidden())) {
            if (bulkSheet_) bulkSheet_->deleteLater();
            bulkSheet_ = new BulkSheetDialog(BulkSheet(settings_.dictionary.get()), model_.panels(),
                                             [this](std::string text) { model_.addSeveral(text); },
                                             [this] { model_.bulkCancelled(); }, this);
            bulkSheet_->setObjectName("bulkSheet");
            bulkSheet_->open();
        }
    }

    Settings& settings_;
    // Holds the query, selection, notice and sheet requests; it is built before redraw_ and
    // therefore destroyed after it.
    DictionarySettings model_;
    SuggestionCard card_;
    RedrawSoon redraw_;
    // Starts as false, so a page that is first laid out low asks for a redraw in its first resize
    // event.
    bool compact_ = false;
    QCheckBox* autoAdd_ = nullptr;
    QComboBox* notices_ = nullptr;
    QWidget* learningGap_ = nullptr;
    QLineEdit* query_ = nullptr;
    QToolButton* clear_ = nullptr;
    QAction* export_ = nullptr;
    QVBoxLayout* cardHolder_ = nullptr;
    QLabel* headerTitle_ = nullptr;
    QLabel* caption_ = nullptr;
    QListWidget* list_ = nullptr;
    QLabel* noMatch_ = nullptr;
    QVBoxLayout* emptyHolder_ = nullptr;
    QCheckBox* learn_ = nullptr;
    QLabel* suggestText_ = nullptr;
    QLabel* privacy_ = nullptr;
    // These become null by themselves when Qt deletes the dialog, so openSheets() can test them
    // without risk of a dangling pointer.
    QPointer<WordSheetDialog> wordSheet_;
    QPointer<BulkSheetDialog> bulkSheet_;
    // Declared last and so destroyed first: the callbacks capture this and use redraw_, which must
    // still exist while a subscription is active.
    foundation::Subscription dictionaryChange_, suggestionsChange_, flagsChange_, noticesChange_, learnChange_;
};

}  // namespace

// The page keeps a reference to the settings, so they must outlive it.
std::unique_ptr<QWidget> makeDictionaryPage(Settings& settings, appkit::Panels& panels, foundation::MainLoop& mainLoop,
                                            SettingsHighlight& highlight, SuggestionActions suggestions,
                                            QWidget* parent) {
    return std::make_unique<DictionaryPage>(settings, panels, mainLoop, highlight, std::move(suggestions), parent);
}

}  // namespace quendra
