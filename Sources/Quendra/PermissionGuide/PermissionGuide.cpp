/*
 * Runs one guide at a time: it starts a settings app, builds a model, its content and a floating
 * panel, then polls the grant on a repeating timer. Each tick goes through update(), which works
 * out the next step and then places the panel, shows the done notice or closes everything.
 * Placement looks up the settings window again on each waiting tick, so the panel follows it when
 * it moves and hides when it goes. The app that was started and whether any could be started
 * outlive a single guide; the rest is reset on closing.
 */
#include "Sources/Quendra/PermissionGuide/PermissionGuide.hpp"

#include <QWidget>

#include <algorithm>

#include "Platform/AppKit/Application.hpp"
#include "Platform/AppKit/Panels.hpp"
#include "Platform/AppKit/Workspace.hpp"
#include "Platform/Foundation/AsciiText.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/PermissionGuide/GuidePanelView.hpp"
#include "Sources/Quendra/PermissionGuide/PermissionGrants.hpp"

namespace quendra {
namespace {

// Built on first use. Installing another guide destroys the one held before, and its destructor
// closes its panel.
std::unique_ptr<PermissionGuide>& installed() {
    static std::unique_ptr<PermissionGuide> guide;
    return guide;
}

// Ignores the case of ASCII letters only, so "Gnome-Control-Center" matches
// "gnome-control-center".
bool sameName(const std::string& a, const std::string& b) {
    return foundation::asciiLowercased(a) == foundation::asciiLowercased(b);
}

// The desktop's prompts for accessibility: the portal's consent dialogs.
const std::vector<std::string>& promptOwners() {
    static const std::vector<std::string> owners{"universalAccessAuthWarn", "xdg-desktop-portal-gnome",
                                                 "xdg-desktop-portal-kde"};
    return owners;
}

// Strict comparisons: rectangles that only share an edge do not intersect. A window starting at x
// 1920 therefore belongs to the screen from 1920 on, not to the one ending there.
bool intersects(const appkit::Rect& a, const appkit::Rect& b) {
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

}  // namespace

void showPermissionGuide(SystemSettingsPane pane) {
    if (auto* guide = PermissionGuide::shared()) guide->show(pane);
}

PermissionGuide::PermissionGuide(Services services) : services_(std::move(services)) {}

// The timers' callbacks hold this object's address, so they must be stopped before it goes.
PermissionGuide::~PermissionGuide() { close(); }

void PermissionGuide::install(std::unique_ptr<PermissionGuide> guide) { installed() = std::move(guide); }
PermissionGuide* PermissionGuide::shared() { return installed().get(); }

std::string PermissionGuide::deepLink(SystemSettingsPane pane) {
    return std::string("x-apple.systempreferences:com.apple.preference.security?") +
           (pane == SystemSettingsPane::microphone ? "Privacy_Microphone" : "Privacy_Accessibility");
}

void PermissionGuide::show(SystemSettingsPane pane) {
    // Comes first so that showPanel() already knows the app's place. A failure is not fatal,
    // because the panel then stands alone.
    openPane(pane);
    showPanel(pane);
}

void PermissionGuide::askForAccessibility() {
    services_.grants.promptForAccessibility();
    appLog("setup: asked for accessibility");
    showPanel(SystemSettingsPane::accessibility);
    // Must follow showPanel(), which begins with close() and would cancel a recheck scheduled
    // earlier.
    recheck_ = services_.dispatcher.mainLoop().postAfter(recheckSeconds, [this] { recheckAfterAsking(); });
}

void PermissionGuide::recheckAfterAsking() {
    // A visible prompt or settings window means the user already has somewhere to act. Where
    // windows cannot be listed, neither is ever found, so the pane is opened unless the grant has
    // come.
    if (services_.grants.isProcessTrusted() || promptOnScreen() || systemSettingsFrame()) return;
    openPane(SystemSettingsPane::accessibility);
}

bool PermissionGuide::openPane(SystemSettingsPane pane) {
    for (const SettingsApp& app : apps()) {
        // Candidates are tried in their listed order and the first one that launches is
        // remembered.
        if (!services_.workspace.launchApplication(app.arguments(pane))) continue;
        app_ = app;
        noSettingsApp_ = false;
        // An open guide for the same pane takes the new place at once; otherwise showPanel() sets
        // it on the model it creates.
        if (model_ && model_->pane() == pane) model_->setPlace(app.place(pane));
        return true;
    }
    // app_ keeps an app started earlier; this flag alone makes place() stop looking for a window.
    noSettingsApp_ = true;
    return false;
}

void PermissionGuide::showPanel(SystemSettingsPane pane) {
    close();
    const bool granted = services_.grants.granted(pane);
    // A grant already held starts at the closed step, so the update() at the end of this method
    // closes the guide again straight away.
    model_ = std::make_unique<GuideModel>(pane, guideSystemVersion(), GuideDone::initial(granted));
    if (app_) model_->setPlace(app_->place(pane));
    // The content is handed a reference to the model, so the model has to exist first and be
    // destroyed last.
    content_ = services_.makeContent ? services_.makeContent(*model_, *this) : makeGuidePanelView(*model_, *this);
    const appkit::Size size = fittingSize();
    appkit::FloatingPanelStyle style;
    style.level = 3;  // floating, above ordinary windows
    panel_ = services_.panels.makeFloatingPanel(style, {{0, 0}, size});
    panel_->setContent(content_.get());
    // The tick reads its own model's pane; close() ends it before another guide starts.
    timer_ = services_.dispatcher.mainLoop().scheduleRepeating(
        pollSeconds, [this, pane] { update(services_.grants.granted(pane)); });
    // Told before update(), which may close the guide and send its own notice; listeners then hear
    // of the opening before the closing.
    if (onChange_) onChange_();
    update(granted);
}

void PermissionGuide::update(bool granted) {
    if (!model_) return;
    const GuideDone::Step step = GuideDone::next(model_->step(), granted, services_.dispatcher.clock().now());
    if (!(step == model_->step())) {
        if (step.isDone() && !placedOnce_) {
            close();  // never stood beside the settings: no notice
            return;
        }
        model_->setStep(step);
        appLog("setup: guide " + paneWord(model_->pane()) + " " + GuideDone::word(step));
    }
    switch (step.kind) {
    case GuideDone::Step::Kind::done:
        if (!panel_) return;
        // The top edge is taken once, when the notice first shows, so a notice of another height
        // keeps hanging from the same line.
        if (!doneTop_) doneTop_ = panel_->frame().maxY();
        fitSize(*doneTop_);
        if (!panel_->isVisible()) panel_->orderFront();
        return;
    case GuideDone::Step::Kind::waiting: place(); return;
    case GuideDone::Step::Kind::closed: close(); return;
    }
}

void PermissionGuide::close() {
    // Read before the model is dropped, so that closing when nothing is open notifies nobody.
    const bool wasOpen = model_ != nullptr;
    timer_.invalidate();
    recheck_.invalidate();
    if (panel_) {
        panel_->orderOut();
        // The panel lets go of the content before the content is destroyed, and the content goes
        // before the model it refers to.
        panel_->setContent(nullptr);
    }
    panel_.reset();
    content_.reset();
    model_.reset();
    placedOnce_ = false;
    doneTop_.reset();
    // Last, so a listener that asks for model() or panel() already gets null.
    if (wasOpen && onChange_) onChange_();
}

appkit::Size PermissionGuide::fittingSize() const {
    if (!content_) return {panelWidth, 200};
    const int width = static_cast<int>(panelWidth);
    const int height = content_->hasHeightForWidth() ? content_->heightForWidth(width) : content_->sizeHint().height();
    // A widget without a layout has a size hint of -1, which the lower bound turns into a height
    // of 1.
    return {panelWidth, double(std::max(height, 1))};
}

void PermissionGuide::fitSize(double keepingTop) {
    if (!panel_) return;
    const appkit::Size size = fittingSize();
    const appkit::Rect frame = panel_->frame();
    if (frame.size == size) return;
    // The origin is at the bottom left, so a fixed top means moving y: with the top at 700, a
    // height of 250 gives y 450 and a height of 100 gives y 600.
    panel_->setFrame({{frame.minX(), keepingTop - size.height}, size});
}

bool PermissionGuide::windowListKnown() const { return services_.workspace.onScreenWindows().has_value(); }

appkit::Rect PermissionGuide::visibleFrameFor(const appkit::Rect& frame) const {
    const auto screens = services_.application.screens();
    for (const auto& screen : screens)
        if (intersects(screen.frame, frame)) return screen.visibleFrame;
    return screens.empty() ? frame : screens.front().visibleFrame;
}

// Needs an existing panel, which place() has checked. On a visible area of 1920 by 1080 at the
// origin, a 310 by 250 panel goes to x 1598, y 818.
void PermissionGuide::standAlone() {
    const auto screens = services_.application.screens();
    const appkit::Rect visible = screens.empty() ? appkit::Rect{} : screens.front().visibleFrame;
    const appkit::Rect frame = panel_->frame();
    panel_->setFrame({{std::max(visible.minX(), visible.maxX() - gap - frame.size.width),
                       std::max(visible.minY(), visible.maxY() - gap - frame.size.height)},
                      frame.size});
    placedOnce_ = true;
    if (!panel_->isVisible()) panel_->orderFront();
}

void PermissionGuide::place() {
    if (!panel_ || !model_) return;
    fitSize(panel_->frame().maxY());
    if (!windowListKnown() || noSettingsApp_) {
        standAlone();
        return;
    }
    const auto settings = systemSettingsFrame();
    // Hidden, not closed: the next tick looks again and brings the panel back once the window is
    // there and the prompt is gone.
    if (!settings || (model_->pane() == SystemSettingsPane::accessibility && promptOnScreen())) {
        panel_->orderOut();
        return;
    }
    const appkit::Rect visible = visibleFrameFor(*settings);
    const appkit::Size size = panel_->frame().size;
    // The right side is preferred. On a screen ending at 1920, a window from 400 to 1300 puts a
    // 310 wide panel at 1312; one from 800 to 1700 would need 2022, so the panel goes left, to
    // 478.
    double x = visible.maxX() >= settings->maxX() + gap + size.width ? settings->maxX() + gap
                                                                     : settings->minX() - gap - size.width;
    x = std::max(visible.minX(), std::min(visible.maxX() - size.width, x));
    double y = settings->maxY() - topDrop - size.height;
    // The lower bound is applied last, so a panel taller than the visible area keeps its bottom
    // edge on the screen.
    y = std::max(visible.minY(), std::min(visible.maxY() - size.height, y));
    panel_->setFrame({{x, y}, size});
    // True only when the panel lies wholly left of the window: 478 + 310 = 788 is below 800. A
    // panel pushed over the window by the screen edge counts as not left of it.
    model_->setListOnRight(x + size.width <= settings->minX());
    placedOnce_ = true;
    if (!panel_->isVisible()) panel_->orderFront();
}

std::optional<appkit::Rect> PermissionGuide::systemSettingsFrame() const {
    const auto windows = services_.workspace.onScreenWindows();
    if (!windows) return std::nullopt;
    // The app the guide started, or before it started one, any settings app the user opened.
    const std::vector<SettingsApp> candidates = app_ ? std::vector<SettingsApp>{*app_} : apps();
    const auto found = std::find_if(windows->begin(), windows->end(), [&](const appkit::WindowListEntry& entry) {
        return entry.layer == 0 && std::any_of(candidates.begin(), candidates.end(), [&](const SettingsApp& app) {
                   return sameName(entry.ownerName, app.windowClass);
               });
    });
    if (found == windows->end()) return std::nullopt;
    const appkit::Rect& bounds = found->bounds;
    if (bounds.size.width <= 300 || bounds.size.height <= 200) return std::nullopt;
    const auto screens = services_.application.screens();
    const double height = screens.empty() ? 0 : screens.front().frame.size.height;
    // The window list measures y downwards from the top of the first screen, so it is flipped: on
    // a height of 1080, a window from 100 to 700 gets y 380.
    return appkit::Rect{{bounds.minX(), height - bounds.maxY()}, bounds.size};
}

bool PermissionGuide::promptOnScreen() const {
    const auto windows = services_.workspace.onScreenWindows();
    // An unknown window list counts as no prompt.
    if (!windows) return false;
    return std::any_of(windows->begin(), windows->end(), [](const appkit::WindowListEntry& entry) {
        return std::any_of(promptOwners().begin(), promptOwners().end(),
                           [&](const std::string& owner) { return sameName(owner, entry.ownerName); });
    });
}

}  // namespace quendra
