/*
 * The settings are the only source here: a click on a segment writes them, and refresh() rebuilds
 * the segments, the link and the hint from what they then hold. Changes made elsewhere arrive
 * through two subscriptions, which ask for a refresh through refreshSoon_. offered_ remembers
 * which choice stands behind each segment index.
 */
#include "Sources/Quendra/SettingsWindow/BarPositionRow.hpp"

#include "Sources/Quendra/Bar/BarPlacement.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/SettingsWindow/Caption.hpp"
#include "Sources/Quendra/SettingsWindow/SegmentedControl.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendra {

BarPositionRow::BarPositionRow(Settings& settings, QWidget* parent)
    : QWidget(parent),
      settings_(settings),
      segments_(new SegmentedControl("Position", [this](int index) {
          // The control reports only an index, which counts in offered_ as last built by
          // refresh(). With two choices offered, -1 and 2 are both ignored.
          if (index >= 0 && static_cast<size_t>(index) < offered_.size()) choose(offered_[static_cast<size_t>(index)]);
      })),
      putBack_(new QPushButton("Put it back")),
      hint_(new Caption("")) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel("Position", this));
    line->addStretch();
    putBack_->setFlat(true);
    putBack_->setCursor(Qt::PointingHandCursor);
    putBack_->setStyleSheet("color: palette(link); border: none;");
    connect(putBack_, &QPushButton::clicked, this, [this] { clearSpots(); });
    line->addWidget(putBack_);
    line->addWidget(segments_);
    column->addLayout(line);
    column->addWidget(hint_);
    subscriptions_.push_back(settings_.barPosition.subscribe([this](const BarPosition&) { refreshSoon_.request(); },
                                                             foundation::Delivery::immediate));
    subscriptions_.push_back(settings_.barSpots.subscribe([this](const BarSpot::ByScreen&) { refreshSoon_.request(); },
                                                          foundation::Delivery::immediate));
    refresh();
}

// Position and spots are read together before either is written, so picking() works from one
// matching pair, not from a half-changed one.
void BarPositionRow::choose(BarChoice choice) {
    const BarPlacementSetting now{settings_.barPosition.get(), settings_.barSpots.get()};
    const BarPlacementSetting next = picking(choice, now);
    settings_.barPosition = next.position;  // stored again even when unchanged
    // The spots are written only when they differ, so a choice that keeps them doesn't set them
    // again.
    if (next.spots != now.spots) settings_.barSpots = next.spots;
    refresh();
}

void BarPositionRow::clearSpots() {
    settings_.barSpots = BarSpot::ByScreen{};
    refresh();
}

void BarPositionRow::refresh() {
    const BarSpot::ByScreen& spots = settings_.barSpots.get();
    // offered_ and the titles are built in the same order in one go; a click would otherwise pick
    // another choice than the one it shows.
    offered_ = offeredBarChoices(spots);
    std::vector<std::string> titles;
    for (BarChoice choice : offered_) titles.push_back(barChoiceTitle(choice));
    segments_->setSegments(titles);
    const BarChoice current = currentBarChoice(settings_.barPosition.get(), spots);
    // If no offered choice equals the current one, no segment is selected here.
    for (size_t i = 0; i < offered_.size(); ++i)
        if (offered_[i] == current) segments_->setSelected(static_cast<int>(i));
    putBack_->setVisible(!spots.empty());
    std::vector<std::string> names;
    for (const auto& [key, spot] : spots) names.push_back(spot.screenName);
    hint_->setTextValue(barPositionHintText(names, settings_.barPosition.get()));
}

}  // namespace quendra
