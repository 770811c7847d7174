/*
 * Keeps checkable buttons in an exclusive group, where a button's id is its position from 0.
 * Clicks reach the callback through the group's idClicked signal, which a change made by
 * setSelected does not raise. Setting new segments replaces the buttons and drops the selection,
 * so setSelected has to come after it.
 */
#include "Sources/Quendra/SettingsWindow/SegmentedControl.hpp"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

namespace quendra {

SegmentedControl::SegmentedControl(const std::string& name, std::function<void(int)> chosen, QWidget* parent)
    : QWidget(parent), chosen_(std::move(chosen)), group_(new QButtonGroup(this)), layout_(new QHBoxLayout(this)) {
    setAccessibleName(QString::fromStdString(name));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    group_->setExclusive(true);
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
        if (chosen_) chosen_(id);
    });
}

void SegmentedControl::setSegments(const std::vector<std::string>& titles) {
    // Equal titles keep the present buttons, and with them the selection.
    if (this->titles() == titles) return;
    for (QAbstractButton* button : group_->buttons()) {
        group_->removeButton(button);
        delete button;
    }
    for (size_t i = 0; i < titles.size(); ++i) {
        auto* button = new QPushButton(QString::fromStdString(titles[i]), this);
        button->setCheckable(true);
        group_->addButton(button, static_cast<int>(i));
        layout_->addWidget(button);
    }
}

void SegmentedControl::setSelected(int index) {
    // A position without a button is ignored and the old selection stays.
    if (QAbstractButton* button = group_->button(index)) button->setChecked(true);
}

// Gives -1 while no segment is selected.
int SegmentedControl::selected() const { return group_->checkedId(); }

std::vector<std::string> SegmentedControl::titles() const {
    std::vector<std::string> out;
    // Ids run from 0 without gaps, so the first missing one ends the list.
    for (int i = 0; group_->button(i); ++i) out.push_back(group_->button(i)->text().toStdString());
    return out;
}

QPushButton* SegmentedControl::segment(int index) const { return qobject_cast<QPushButton*>(group_->button(index)); }

}  // namespace quendra
