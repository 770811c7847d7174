#pragma once
// The "Previous version" section, the last of the Troubleshooting page: one row with its title,
// caption and the "Install Previous Version…" button, and the sheet it presents while the flow
// model has one. The section owns the model for as long as it lives.
#include "Sources/Quendra/Updates/PreviousVersionModel.hpp"

#include <QPointer>
#include <QWidget>

#include <memory>

class QPushButton;

namespace quendra {

class PreviousVersionSheet;

class PreviousVersionSection : public QWidget {
public:
    explicit PreviousVersionSection(PreviousVersionModel::Services services, QWidget* parent = nullptr);
    ~PreviousVersionSection() override;

    PreviousVersionModel& model() { return *model_; }
    QPushButton* button() const { return button_; }
    // The sheet while one is presented.
    PreviousVersionSheet* sheet() const { return sheet_.data(); }

private:
    void refresh();

    std::unique_ptr<PreviousVersionModel> model_;
    foundation::Subscription subscription_;
    QPushButton* button_ = nullptr;
    QPointer<PreviousVersionSheet> sheet_;  // its parent is the window, which may delete it first
};

}  // namespace quendra
