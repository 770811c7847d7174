#pragma once
// The sheet the previous-version flow opens, in one of its four forms (confirm, none eligible,
// offline, fallback), rebuilt from the model at every change. It reads the model and calls its
// actions; while an attempt runs it cannot be closed.
#include "Sources/Quendra/Updates/PreviousVersionModel.hpp"

#include <QDialog>

class QVBoxLayout;

namespace quendra {

class PreviousVersionSheet : public QDialog {
public:
    PreviousVersionSheet(PreviousVersionModel& model, QWidget* parent = nullptr);
    // The form on show; none once the model closed the sheet.
    const std::optional<PreviousVersionModel::Sheet>& form() const { return form_; }
    void reject() override;  // Escape and the window's close button: refused while busy

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void rebuild();
    QWidget* confirmForm();
    QWidget* noneForm();
    QWidget* offlineForm();
    QWidget* fallbackForm();
    QWidget* progressBlock();

    PreviousVersionModel& model_;
    foundation::Subscription subscription_;
    std::optional<PreviousVersionModel::Sheet> form_;
    QWidget* content_ = nullptr;
    QVBoxLayout* frame_ = nullptr;
};

}  // namespace quendra
