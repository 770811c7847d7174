/*
 * Builds the main menu and runs the two watches that follow the status menu and the application's
 * windows. An open status menu has a repeating timer that calls back until it closes. Window
 * notices make DockWatcher work out afresh, in a later turn of the main loop, whether the
 * application belongs in the task bar. A refused quit closes the windows that count towards that
 * decision and leaves the application running.
 */
#include "Sources/Quendra/Shell/ShellMenus.hpp"

#include "Platform/AppKit/Application.hpp"
#include "Platform/AppKit/Panels.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Sources/Quendra/Basics/DockPolicy.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"

namespace quendra {
namespace {

std::vector<appkit::Rect> screenFrames(const appkit::Application& application) {
    std::vector<appkit::Rect> frames;
    for (const auto& screen : application.screens()) frames.push_back(screen.frame);
    return frames;
}

}  // namespace

// The Close and Quit actions hold the application by reference, so it must outlive the returned
// menu.
std::shared_ptr<appkit::Menu> makeMainMenu(appkit::Application& application) {
    auto main = std::make_shared<appkit::Menu>("Main");
    auto app = std::make_shared<appkit::Menu>("Quendra");
    app->addItem(appkit::MenuItem::make("Close Window", [&application] {
        for (const auto& window : application.windows())
            if (window.key) application.closeWindow(window.number);
    }, "w"));
    app->addItem(appkit::MenuItem::make("Quit Quendra", [&application] { application.terminate(); }, "q"));
    auto edit = std::make_shared<appkit::Menu>("Edit");
    // The editing commands go to the focused field through the toolkit's own key bindings.
    auto redo = appkit::MenuItem::make("Redo", {}, "z");
    // Undo and Redo share the key "z"; adding shift to the modifiers the item already has is what
    // tells them apart.
    redo->keyEquivalentModifiers |= appkit::ModifierFlag::shift;
    for (auto item : {appkit::MenuItem::make("Undo", {}, "z"), redo, appkit::MenuItem::separator(),
                      appkit::MenuItem::make("Cut", {}, "x"), appkit::MenuItem::make("Copy", {}, "c"),
                      appkit::MenuItem::make("Paste", {}, "v"), appkit::MenuItem::make("Select All", {}, "a")})
        edit->addItem(item);
    for (auto [title, submenu] : {std::pair{"", app}, std::pair{"Edit", edit}}) {
        auto holder = appkit::MenuItem::make(title);
        holder->submenu = submenu;
        main->addItem(holder);
    }
    return main;
}

StatusMenuWatch::StatusMenuWatch(appkit::KeyboardEvents&, foundation::MainLoop& loop, std::function<void()> rebuild,
                                 std::function<void()> followOption)
    : loop_(loop), rebuild_(std::move(rebuild)), followOption_(std::move(followOption)) {}

StatusMenuWatch::~StatusMenuWatch() { watch_.invalidate(); }

void StatusMenuWatch::menuNeedsUpdate(appkit::Menu&) { rebuild_(); }

void StatusMenuWatch::menuWillOpen(appkit::Menu&) {
    // Ends any watch still running, so two openings without a close between them leave one timer
    // and not two.
    watch_.invalidate();
    watch_ = loop_.scheduleRepeating(0.1, followOption_);
}

void StatusMenuWatch::menuDidClose(appkit::Menu&) { watch_.invalidate(); }

DockWatcher::DockWatcher(appkit::Application& application, appkit::Panels& panels, KeyValueStore& defaults,
                         foundation::MainLoop& loop)
    : application_(application), panels_(panels), defaults_(defaults), loop_(loop) {}

// Blocks already posted to the loop share this flag and outlive the watcher. They read false and
// return before touching the destroyed object.
DockWatcher::~DockWatcher() { *alive_ = false; }

void DockWatcher::start() {
    // Held tokens mean the observers are in place; a second call would otherwise register each of
    // them again and double the updates.
    if (!tokens_.empty()) return;
    for (const char* name : {appkit::windowDidBecomeKeyNotification, appkit::windowDidResignKeyNotification,
                             appkit::windowWillCloseNotification})
        // After the notice's own handling: a closing window is gone by then.
        tokens_.push_back(application_.notificationCenter().addObserver(name, [this](const foundation::Notification&) {
            loop_.post([this, alive = alive_] {
                if (*alive) update();
            });
        }));
    // Windows opened before this call sent their notices unobserved, so the rule is applied once
    // by hand.
    update();
}

void DockWatcher::update() {
    const auto policy = application_.activationPolicy();
    // An application barred from activation stays so, whatever windows it has.
    if (policy == appkit::ActivationPolicy::prohibited) return;
    std::vector<DockPolicy::Window> windows;
    for (const auto& info : application_.windows()) windows.push_back(DockPolicy::window(info));
    const auto wanted = DockPolicy::wantsDockIcon(windows, screenFrames(application_))
                            ? appkit::ActivationPolicy::regular
                            : appkit::ActivationPolicy::accessory;
    // Most notices change nothing: with two counted windows open, closing one still wants regular.
    // Returning here keeps activate() below to the actual switch from accessory to regular, so a
    // mere change of key window does not bring the application forward again.
    if (wanted == policy) return;
    application_.setActivationPolicy(wanted);
    if (wanted == appkit::ActivationPolicy::regular) application_.activate();
}

void DockWatcher::closeWindowsInsteadOfQuit() {
    const auto screens = screenFrames(application_);
    for (const auto& info : application_.windows())
        if (DockPolicy::counts(DockPolicy::window(info), screens)) application_.closeWindow(info.number);
    // The note is shown unless the stored value is true, so a store without the key shows it.
    if (defaults_.boolValue("dockQuitNoteShown") == true) return;
    // Stored before the modal note runs, so another refused quit while the note is up does not
    // raise a second one.
    defaults_.set(DefaultsValue(true), "dockQuitNoteShown");
    appkit::Alert note;
    note.messageText = "Quendra is still running";
    note.informativeText =
        "Quitting from the taskbar closes Settings. Quendra keeps working from the tray. To quit it completely, "
        "click the Quendra icon in the tray and choose Quit.";
    note.buttons = {"OK"};
    note.style = appkit::AlertStyle::informational;
    application_.activate();
    panels_.runModal(note);
}

}  // namespace quendra
