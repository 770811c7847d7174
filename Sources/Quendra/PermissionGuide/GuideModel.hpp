#pragma once
// The guide's step and the model its panel shows. A guide opened while its grant is on starts
// closed; otherwise it waits. Waiting turns into a done notice when the grant comes; a done
// notice closes 3 s after it began, whatever the grant says by then; closed stays closed. So
// each grant shows the notice once, for 3 s. Main loop only.
#include <chrono>
#include <functional>
#include <string>

#include "Platform/Foundation/Observers.hpp"
#include "Sources/Quendra/PermissionGuide/GuideText.hpp"

namespace quendra {

namespace GuideDone {

struct Step {
    enum class Kind { done, waiting, closed };
    Kind kind = Kind::waiting;
    std::chrono::system_clock::time_point since;  // when the grant came (done only)
    static Step done(std::chrono::system_clock::time_point since) { return {Kind::done, since}; }
    static Step waiting() { return {Kind::waiting, {}}; }
    static Step closed() { return {Kind::closed, {}}; }
    bool isDone() const { return kind == Kind::done; }
    bool operator==(const Step& other) const {
        return kind == other.kind && (kind != Kind::done || since == other.since);
    }
};

inline constexpr double noticeSeconds = 3.0;

Step initial(bool granted);
Step next(const Step& step, bool granted, std::chrono::system_clock::time_point now);
// "done notice", "waiting" or "closed".
std::string word(const Step& step);

}  // namespace GuideDone

class GuideModel {
public:
    GuideModel(SystemSettingsPane pane, int systemVersion, GuideDone::Step step);

    SystemSettingsPane pane() const { return pane_; }
    int systemVersion() const { return systemVersion_; }
    const GuideDone::Step& step() const { return step_; }
    bool listOnRight() const { return listOnRight_; }
    bool troubleOpen() const { return troubleOpen_; }
    // The desktop's place of the pane, when the settings app has one.
    const std::optional<SettingsPlace>& place() const { return place_; }

    void setStep(GuideDone::Step step);
    void setListOnRight(bool onRight);
    void setTroubleOpen(bool open);
    void setPlace(std::optional<SettingsPlace> place);

    GuideText text() const { return GuideText::onLinux(pane_, systemVersion_, listOnRight_, place_); }

    // Told at once after a field changed.
    [[nodiscard]] foundation::Subscription subscribeChanges(std::function<void()> observer);

private:
    SystemSettingsPane pane_;
    int systemVersion_;
    GuideDone::Step step_;
    bool listOnRight_ = false;
    bool troubleOpen_ = false;
    std::optional<SettingsPlace> place_;
    foundation::ObserverList<> changes_;
};

}  // namespace quendra
