/*
 * Shows the snippets as editable rows in a scrolling list, with buttons to add one and to delete
 * the ticked ones. The page owns the model; rows write each edit straight to it, and it stores the
 * list in the settings. Rows are built from the stored list, while ticks live only in the model.
 * Ticking refreshes just the delete button, and adding or deleting rebuilds the rows.
 */
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/SettingsWindow/RedrawSoon.hpp"
#include "Sources/Quendra/VocabularyPages/PaneWidgets.hpp"
#include "Sources/Quendra/VocabularyPages/SnippetsPane.hpp"
#include "Sources/Quendra/VocabularyPages/VocabularyPages.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quendra {

using namespace PaneWidgets;

namespace {

// One snippet: the tick, "When I say" and its cue, then its text with the hint over an empty box.
class SnippetRow final : public QWidget {
public:
    // Fills the fields from `snippet` but keeps only its id, by which the handlers find the
    // snippet in the stored list. `model` is held by reference and must outlive the row's
    // handlers.
    SnippetRow(SnippetsSettings& model, const Snippet& snippet, QWidget* parent) : QWidget(parent) {
        setObjectName("snippetRow");
        // As tall as its fields: a lone row is not stretched over the whole list.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 6, 0, 6);
        column->setSpacing(6);
        auto* line = new QHBoxLayout;
        auto* tick = new QCheckBox(this);
        tick->setToolTip("Select to delete");
        // Ticks are read back from the model, so they survive the rebuild after "Add Snippet". The
        // handler is connected afterwards and doesn't run for this call.
        tick->setChecked(model.checked().count(snippet.id) > 0);
        const auto id = snippet.id;
        connect(tick, &QCheckBox::toggled, this, [&model, id, this](bool on) {
            model.setChecked(id, on);
            if (onTick) onTick();
        });
        line->addWidget(tick);
        line->addWidget(secondaryLabel("When I say", 13, false, this));
        auto* cue = new QLineEdit(qs(snippet.trigger), this);
        cue->setObjectName("snippetCue");
        cue->setPlaceholderText("e.g. my calendar link");
        // `textEdited` reports the user's edits only, so setting the text from code would not
        // write to the settings.
        connect(cue, &QLineEdit::textEdited, this, [&model, id](const QString& text) { model.setTrigger(id, text.toStdString()); });
        line->addWidget(cue, 1);
        column->addLayout(line);
        text_ = new QPlainTextEdit(qs(snippet.text), this);
        text_->setObjectName("snippetText");
        text_->setFixedHeight(56);
        text_->setPlaceholderText(SnippetsSettings::textHint);  // shown while empty, never in the way of clicks
        // This signal carries no text, so the handler reads the whole box and stores it on every
        // change.
        connect(text_, &QPlainTextEdit::textChanged, this, [&model, id, this] { model.setText(id, text_->toPlainText().toStdString()); });
        column->addWidget(text_);
    }
    // Run after the model has taken the new tick, so the listener sees the updated count. May be
    // left empty.
    std::function<void()> onTick;

private:
    QPlainTextEdit* text_;
};

class SnippetsPage final : public QWidget {
public:
    SnippetsPage(Settings& settings, appkit::Panels& panels, QWidget* parent)
        : QWidget(parent), settings_(settings), model_(settings, panels) {
        setObjectName("snippetsPage");
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(10);
        column->addWidget(secondaryLabel(SnippetsSettings::explanation, 13, true, this));
        auto* scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        rowsHolder_ = new QWidget(scroll);
        rows_ = new QVBoxLayout(rowsHolder_);
        rows_->setAlignment(Qt::AlignTop);
        // The holder gets its layout before this call, as `QScrollArea` requires for the content
        // to show. The scroll area owns the holder from here on.
        scroll->setWidget(rowsHolder_);
        column->addWidget(scroll, 1);
        auto* buttons = new QHBoxLayout;
        auto* add = new QPushButton("Add Snippet", this);
        add->setObjectName("addSnippet");
        connect(add, &QPushButton::clicked, this, [this] {
            model_.add();
            drawRows();
        });
        buttons->addWidget(add);
        buttons->addStretch();
        delete_ = new QPushButton(this);
        delete_->setObjectName("deleteSnippets");
        connect(delete_, &QPushButton::clicked, this, [this] {
            // The list's size tells whether anything was removed. After "Cancel" it is unchanged,
            // so the rows stay as they are, with their focus and ticks.
            const size_t before = settings_.snippets.get().size();
            model_.deleteChecked();
            if (settings_.snippets.get().size() != before) drawRows();
            drawButton();
        });
        buttons->addWidget(delete_);
        column->addLayout(buttons);
        // Comes before the first drawing, so that the blank snippet added to an empty list gets
        // its row. Both calls come last because drawing also updates `delete_`.
        model_.appeared();
        drawRows();
    }

private:
    // Rows are drawn again only when snippets come or go, so a field keeps its focus while typing.
    void drawRows() {
        // Taking an item out of the layout deletes neither the item nor its widget, so both are
        // disposed of here. The widget goes through `deleteLater`, which leaves it alive until
        // control is back in the event loop.
        while (QLayoutItem* item = rows_->takeAt(0)) {
            if (item->widget()) item->widget()->deleteLater();
            delete item;
        }
        for (const auto& snippet : settings_.snippets.get()) {
            auto* row = new SnippetRow(model_, snippet, rowsHolder_);
            row->onTick = [this] { drawButton(); };
            rows_->addWidget(row);
        }
        drawButton();
    }
    // Title and enabled state both follow the number of ticks: with none the title reads "Delete 0
    // Checked Snippets" and the button is disabled.
    void drawButton() {
        delete_->setText(qs(model_.deleteTitle()));
        delete_->setEnabled(model_.canDelete());
    }

    Settings& settings_;
    SnippetsSettings model_;
    QWidget* rowsHolder_;
    QVBoxLayout* rows_;
    QPushButton* delete_;
};

}  // namespace

std::unique_ptr<QWidget> makeSnippetsPage(Settings& settings, appkit::Panels& panels, QWidget* parent) {
    return std::make_unique<SnippetsPage>(settings, panels, parent);
}

}  // namespace quendra
