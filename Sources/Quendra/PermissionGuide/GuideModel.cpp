/*
 * Moves the guide through its steps and holds the values its panel is built from. next only
 * computes a step from the old one, the grant and the time; observers hear of it through setStep.
 * The setters return early on an equal value, so passing the same value again on every tick causes
 * no redraw.
 */
#include "Sources/Quendra/PermissionGuide/GuideModel.hpp"

namespace quendra {

namespace GuideDone {

Step initial(bool granted) { return granted ? Step::closed() : Step::waiting(); }

Step next(const Step& step, bool granted, std::chrono::system_clock::time_point now) {
    switch (step.kind) {
    case Step::Kind::done: {
        // A notice begun at 10 s stays at 12.8 s and closes at 13 s.
        const double shown = std::chrono::duration<double>(now - step.since).count();
        // A hair under 3 s counts as 3 s: ticks every 0.2 s add up with rounding.
        return shown >= noticeSeconds - 1e-9 ? Step::closed() : step;
    }
    case Step::Kind::waiting: return granted ? Step::done(now) : step;
    case Step::Kind::closed: return step;
    }
    return step;
}

std::string word(const Step& step) {
    switch (step.kind) {
    case Step::Kind::done: return "done notice";
    case Step::Kind::waiting: return "waiting";
    case Step::Kind::closed: return "closed";
    }
    return "closed";
}

}  // namespace GuideDone

GuideModel::GuideModel(SystemSettingsPane pane, int systemVersion, GuideDone::Step step)
    : pane_(pane), systemVersion_(systemVersion), step_(step) {}

void GuideModel::setStep(GuideDone::Step step) {
    // Steps compare their time only when done, so a done step with a new time does notify.
    if (step == step_) return;
    step_ = step;
    changes_.notify();
}

void GuideModel::setListOnRight(bool onRight) {
    if (onRight == listOnRight_) return;
    listOnRight_ = onRight;
    changes_.notify();
}

void GuideModel::setTroubleOpen(bool open) {
    if (open == troubleOpen_) return;
    troubleOpen_ = open;
    changes_.notify();
}

void GuideModel::setPlace(std::optional<SettingsPlace> place) {
    if (place == place_) return;
    place_ = std::move(place);
    changes_.notify();
}

foundation::Subscription GuideModel::subscribeChanges(std::function<void()> observer) {
    return changes_.subscribe(std::move(observer), foundation::Delivery::immediate);
}

}  // namespace quendra
