#pragma once
// The website editor sheet: the address with its note, the three options, the cleanup level and
// Cancel / Add or Save, on a copy of the profile; "Add" or "Save" (only while the address is a
// website address) hands the copy to `save`. Private to this folder.
#include "Sources/Quendra/VocabularyPages/AppsAndWebsitesPane.hpp"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quendra {

class SiteEditorDialog final : public QDialog {
public:
    SiteEditorDialog(const SiteDraft& draft, std::function<void(SiteProfile)> save, QWidget* parent);
    QLineEdit* addressField() const { return address_; }
    QPushButton* confirmButton() const { return confirm_; }
    QLabel* note() const { return note_; }

private:
    void redraw();

    SiteProfile profile_;
    std::function<void(SiteProfile)> save_;
    QLineEdit* address_;
    QLabel* note_;
    QPushButton* confirm_;
};

// The options of a profile as checkboxes and the "Text Cleanup" picker, calling `changed` with
// the new options after every change. Shared by the app rows and the website editor.
QWidget* makeTextOptionsEditor(const TextOptions& options, bool sideBySide, std::function<void(TextOptions)> changed,
                               QWidget* parent);

}  // namespace quendra
