#pragma once
// The guide panel's content (Qt 6 Widgets), 310 pt wide and as tall as its content, over a
// GuideModel: while waiting, the app's icon and headline, the path line with "Open it again",
// the two steps with the switch demonstration and the draggable icon, the waiting dot and the
// fold-out trouble section; once the grant came, the done notice with its OK button. Every
// word comes from the model's GuideText. Rebuilt when the model changes; the demonstrations
// redraw 30 times a second unless the panel is a still or Reduce Motion is on.
#include <QWidget>
#include <memory>

#include "Platform/Foundation/Observers.hpp"

namespace quendra {

class GuideModel;
class PermissionGuide;

class GuidePanelView final : public QWidget {
public:
    // `guide` (may be null for a still) opens the pane again and closes the guide.
    GuidePanelView(GuideModel& model, PermissionGuide* guide, bool still, QWidget* parent = nullptr);

    bool still() const { return still_; }
    bool animates() const;
    void rebuild();

private:
    GuideModel& model_;
    PermissionGuide* guide_;
    bool still_;
    QWidget* body_ = nullptr;
    foundation::Subscription changes_;
};

// The live panel's content for the controller.
std::unique_ptr<QWidget> makeGuidePanelView(GuideModel& model, PermissionGuide& guide);

}  // namespace quendra
