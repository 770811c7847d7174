/*
 * Builds the content of each settings tab and opens the window that shows it. One State for the
 * whole process holds the services, which configure completes with the shared ones; each tab's
 * builder reads that state when its page is shown, and either makes the page or a notice naming
 * what is missing. open configures with the shared services if nobody has, then creates the
 * window's controller once and reuses it until forget. The services are mostly borrowed pointers
 * that pages go on using, so what they point to must outlive the pages.
 */
#include "Sources/Quendra/Shell/SettingsPages.hpp"

#include "Platform/AppKit/Panels.hpp"
#include "Platform/AppKit/Pasteboard.hpp"
#include "Platform/Qt/DesktopFileIds.hpp"
#include "Platform/Foundation/Calendar/Calendar.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/Folders.hpp"
#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Sources/Quendra/Help/GetHelpSection.hpp"
#include "Sources/Quendra/Help/LiveSettings.hpp"
#include "Sources/Quendra/History/History.hpp"
#include "Sources/Quendra/Menu/TroubleshootingPage.hpp"
#include "Sources/Quendra/Menu/TroubleshootingSettings.hpp"
#include "Sources/Quendra/Onboarding/LoginPrompt.hpp"
#include "Sources/Quendra/Onboarding/SetupChecks.hpp"
#include "Sources/Quendra/PermissionGuide/PermissionGrants.hpp"
#include "Sources/Quendra/PermissionGuide/PermissionGuide.hpp"
#include "Sources/Quendra/ReadAloud/ReadingSpeaker.hpp"
#include "Sources/Quendra/ReadAloud/ReadingVoice.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Shell/ShellParts.hpp"
#include "Sources/Quendra/SettingsWindow/AgentInstructions.hpp"
#include "Sources/Quendra/SettingsWindow/Caption.hpp"
#include "Sources/Quendra/SettingsWindow/GeneralSettings.hpp"
#include "Sources/Quendra/SettingsWindow/MicrophonePageWidget.hpp"
#include "Sources/Quendra/SettingsWindow/MicrophoneSettings.hpp"
#include "Sources/Quendra/SettingsWindow/PermissionRows.hpp"
#include "Sources/Quendra/SettingsWindow/PrivacyPage.hpp"
#include "Sources/Quendra/SettingsWindow/PrivacySettings.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsHighlight.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsScroller.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsWindow.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsWindowController.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsAnchor.hpp"
#include "Sources/Quendra/SettingsWindow/SoundPreview.hpp"
#include "Sources/Quendra/Speed/SpeedStore.hpp"
#include "Sources/Quendra/Speed/YourSpeedPane.hpp"
#include "Sources/Quendra/VocabularyPages/VocabularyPages.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsTab.hpp"
#include "Sources/Quendra/SettingsWindow/TabSelection.hpp"
#include "Sources/Quendra/Updates/PreviousVersionSection.hpp"
#include "Sources/Quendra/Updates/PreviousVersionSheet.hpp"
#include "Sources/Quendra/Updates/UpdateCheck.hpp"
#include "Sources/Quendra/Updates/UpdateCheckWindow.hpp"
#include "Sources/Quendra/Updates/Updater.hpp"
#include "Sources/Quendra/VoiceCommands/ShortcutSheetView.hpp"
#include "Sources/Quendra/VoiceCommands/VoiceCommandSettings.hpp"

#include <QLabel>
#include <QVBoxLayout>
#include <memory>

namespace quendra::SettingsPages {
namespace {

// A page over a view model it owns: the view goes first, so it never outlives the model.
template <class Model>
class ModelPage final : public QWidget {
public:
    // The view is made from the member, since the parameter has already been moved from. Adding it
    // to the layout makes it a child of this page, which is why its unique_ptr gives it up.
    ModelPage(std::unique_ptr<Model> model, const std::function<std::unique_ptr<QWidget>(Model&)>& makeView)
        : model_(std::move(model)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        view_ = makeView(*model_).release();
        layout->addWidget(view_);
    }
    // Without this, QWidget's own destructor would delete the view, and that runs after model_ is
    // gone. Deleting a child also takes it off its parent's list, so it isn't deleted twice.
    ~ModelPage() override { delete view_; }

private:
    std::unique_ptr<Model> model_;
    QWidget* view_ = nullptr;
};

// Callers must spell out Model, as in modelPage<PrivacySettings>: it can't be deduced when
// makeView is given as a lambda.
template <class Model>
std::unique_ptr<QWidget> modelPage(std::unique_ptr<Model> model,
                                   const std::function<std::unique_ptr<QWidget>(Model&)>& makeView) {
    return std::make_unique<ModelPage<Model>>(std::move(model), makeView);
}

// The services are what the caller gave, completed; the other three are objects this code creates
// and owns.
struct State {
    Services services;
    // Set only when the caller gave no grants but did give the hardware and accessibility to ask.
    std::unique_ptr<PermissionGrants> ownGrants;
    // Null when the services have no sounds.
    std::unique_ptr<SoundPreview> preview;
    // Null until the first open and again after forget.
    std::unique_ptr<SettingsWindowController> controller;
};

State& state() {
    // Allocated and never deleted, so no widget or service is torn down by static destruction
    // after the application object has gone. forget is the way to release what it holds.
    static State* value = new State;
    return *value;
}

// The services with the shared ones filled in.
Services completed(Services services) {
    // Must come before the settings are filled in, because it tells apart settings that were left
    // out from settings of the caller's own. With settings that aren't the shared ones, the
    // reading voice stays null unless the caller gave one.
    if (!services.readingVoice && (!services.settings || services.settings->isShared()))
        services.readingVoice = &ReadingVoice::shared();
    // Only null pointers are replaced. After these lines the settings, defaults, dispatcher,
    // highlight and history can be used unchecked; the router, workspace, panels and the rest may
    // still be null, and missingFor or the page's builder has to deal with that.
    if (!services.settings) services.settings = &Settings::shared();
    if (!services.defaults) services.defaults = &UserDefaultsStore::standard();
    if (!services.dispatcher) services.dispatcher = &foundation::systemDispatcher();
    if (!services.highlight) services.highlight = &SettingsHighlight::shared();
    if (!services.history) services.history = &History::shared();
    return services;
}

// The application's one update check behind the General page's version line and "Check Now"
// (whose window opens links through the workspace; none: the line alone).
UpdateChecks updateChecks(const Services& s) {
    if (!s.workspace) return {};
    // Copies the workspace pointer, not the reference to the services, because the window is
    // opened long after this function has returned.
    return {[workspace = s.workspace] { UpdateCheckWindow::showWindow(*workspace); },
            [] { return UpdateCheck::shared().lastChecked(); },
            [](std::function<void()> observer) { return UpdateCheck::shared().onChange(std::move(observer)); }};
}

// The Read Aloud section's question for a Kokoro voice file (the maker's voices/<name>.bin).
std::function<std::optional<std::filesystem::path>()> voiceFileChooser(const Services& s) {
    // An empty function, not one that returns nothing, so the receiver can tell that no chooser
    // exists.
    if (!s.panels) return {};
    return [panels = s.panels] {
        return panels->runOpenPanel({"Choose a Kokoro voice file (voices/<name>.bin from its maker)", {"bin"}, {}, "Use",
                                     {}});
    };
}

// The General page: the sound preview and the login prompt live for the run.
std::unique_ptr<QWidget> generalPage(const Services& s, SoundPreview* preview) {
    return std::make_unique<GeneralSettings>(GeneralSettings::Services{
        *s.settings, *s.defaults, *s.highlight,
        [preview] {
            // There is no preview when the services came without sounds; asking for one then does
            // nothing.
            if (preview) preview->play();
        },
        [] { return LoginPrompt::isOn(); }, [](bool on) { LoginPrompt::setAskAtLogin(on); }, Updater::appVersion(),
        [] { return std::make_unique<ShortcutSheetLink>(); }, s.keyboard, s.applicationCenter, s.readingVoice,
        [](const std::string& text) { Speaker::shared().speak(text, false, false); }, voiceFileChooser(s),
        updateChecks(s), s.desktopShortcut});
}

// The Privacy page over its model, with the permission rows when the grants are known.
std::unique_ptr<QWidget> privacyPage(const Services& s, PermissionGrants* grants) {
    // Static, so it outlives every model it is passed to; it is taken once, when the first Privacy
    // page is built.
    static const foundation::Calendar calendar = foundation::Calendar::current();
    auto model = std::make_unique<PrivacySettings>(*s.settings, *s.history, foundation::SystemClock::shared(), calendar);
    return modelPage<PrivacySettings>(std::move(model), [s, grants](PrivacySettings& privacy) {
        // Stays null without grants, and the page is then built without permission rows.
        PermissionRows* rows = nullptr;
        if (grants) {
            // The checks ask the grants each time they are called, so a permission given while the
            // page is open shows up at the next check.
            rows = new PermissionRows(
                PermissionChecks{[grants] { return grants->microphoneAuthorization(); },
                                 [grants] { grants->requestMicrophoneAccess([](bool) {}); },
                                 [grants] { return grants->isProcessTrusted(); },
                                 [](SystemSettingsPane pane) { showPermissionGuide(pane); }},
                s.dispatcher->mainLoop());
        }
        return std::make_unique<PrivacyPage>(PrivacyPage::Services{privacy, *s.settings, *s.history, *s.highlight, rows,
                                                                   s.openHistory,
                                                                   [] { open(SettingsTab::speed); }});
    });
}

// What the Troubleshooting page hosts: Get Help over a model of its own (with the pasteboard its
// share card copies to), and last the previous version (with the application that quits for it).
TroubleshootingSections troubleshootingSections(const Services& s) {
    // A section whose services are missing stays null. The Troubleshooting page isn't built
    // without a workspace, so there the pasteboard alone decides on Get Help and the application
    // alone on the previous version.
    TroubleshootingSections sections;
    if (s.pasteboard && s.workspace) {
        // A function and not a value, so the settings are read when help is asked for, not when
        // the page is built. Missing accessibility counts as not trusted.
        auto live = [settings = s.settings, router = s.router, accessibility = s.accessibility] {
            return std::optional<LiveSettings>(
                LiveSettings::current(*settings, router, accessibility && accessibility->isProcessTrusted(false)));
        };
        sections.getHelp = std::make_unique<GetHelpSection>(GetHelpSection::Services{
            *s.defaults, std::move(live),
            GetHelp::applicationServices(*s.settings, foundation::NotificationCenter::defaultCenter(),
                                         s.dispatcher->mainLoop(), *s.workspace, s.toggleListening),
            *s.pasteboard, *s.dispatcher});
    }
    if (s.application && s.workspace)
        sections.previousVersion = std::make_unique<PreviousVersionSection>(
            PreviousVersionModel::standardServices(*s.workspace, *s.application));
    return sections;
}

// Wraps a page's content in the scroller that brings a lit row into view.
std::unique_ptr<QWidget> scrolling(std::unique_ptr<QWidget> content, const Services& s) {
    // The content is released because the scroller takes a plain pointer.
    return std::make_unique<SettingsScroller>(content.release(), *s.highlight, s.dispatcher->mainLoop());
}

// What a page needs that the services lack, in the words of its notice.
std::vector<std::string> missingFor(SettingsTab tab, const Services& s) {
    // An empty result is a promise to pageContent: every service it dereferences for this tab is
    // there. A page that starts to dereference another service that completed doesn't fill in
    // needs a line here too.
    std::vector<std::string> missing;
    // Takes any service as an untyped pointer, since only null or not null matters.
    auto need = [&missing](const void* service, const char* name) {
        if (!service) missing.push_back(name);
    };
    switch (tab) {
    case SettingsTab::agents:
        need(s.pasteboard, "the clipboard");
        need(s.workspace, "the list of running apps");
        break;
    case SettingsTab::microphone: need(s.router, "the microphone list"); break;
    // The router and the board also go to this page, but as pointers that may be null, so they
    // aren't required.
    case SettingsTab::voice: need(s.applicationCenter, "the application's window news"); break;
    // The pasteboard isn't listed: without it the page only loses its Get Help section.
    case SettingsTab::troubleshooting:
        need(s.router, "the microphone list");
        need(s.hardware, "the sound devices");
        need(s.applicationCenter, "the application's window news");
        need(s.workspace, "the list of running apps");
        break;
    case SettingsTab::apps:
        need(s.panels, "the file choosers");
        need(s.workspace, "the list of running apps");
        break;
    case SettingsTab::dictionary:
    case SettingsTab::snippets: need(s.panels, "the file choosers"); break;
    // These three need nothing beyond what completed fills in; what else they use is optional and
    // checked where it is used.
    case SettingsTab::general:
    case SettingsTab::privacy:
    case SettingsTab::speed: break;
    }
    return missing;
}

// A page whose services are missing: its title and what it lacks, never a blank page.
std::unique_ptr<QWidget> unavailablePage(SettingsTab tab, const std::vector<std::string>& missing) {
    // The labels get the page as their parent and are deleted with it, while the page itself stays
    // with the unique_ptr until it is returned.
    auto page = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(page.get());
    auto* heading = new QLabel(QString::fromStdString(std::string(title(tab))), page.get());
    QFont font = heading->font();
    font.setPointSizeF(font.pointSizeF() + 4);
    font.setBold(true);
    heading->setFont(font);
    layout->addWidget(heading);
    std::string names;
    // Joins the names as in a sentence: one stands alone, two become "the clipboard and the list
    // of running apps", and with four the first three are separated by commas and the last follows
    // " and ".
    for (size_t i = 0; i < missing.size(); ++i)
        names += (i == 0 ? "" : i + 1 == missing.size() ? " and " : ", ") + missing[i];
    auto* why = new QLabel(QString::fromStdString("This page can't be shown here: Quendra was started without " + names +
                                                  "."),
                           page.get());
    // A fixed name by which the label can be found among the page's children.
    why->setObjectName("unavailableReason");
    why->setWordWrap(true);
    layout->addWidget(why);
    layout->addStretch();
    return page;
}

// A page's content as the services now allow.
std::unique_ptr<QWidget> pageContent(SettingsTab tab, const State& now) {
    const Services& s = now.services;
    // Has to come before the switch, whose cases dereference these services without checking
    // again.
    if (auto missing = missingFor(tab, s); !missing.empty()) return unavailablePage(tab, missing);
    switch (tab) {
    case SettingsTab::general: return generalPage(s, now.preview.get());
    // The caller's grants come before the ones made in configure. Both may be null, and the page
    // then has no permission rows.
    case SettingsTab::privacy: return privacyPage(s, s.grants ? s.grants : now.ownGrants.get());
    case SettingsTab::agents:
        return std::make_unique<AgentInstructions>(AgentInstructions::Services{
            *s.pasteboard, *s.workspace, s.dispatcher->mainLoop(), foundation::Folders::home()});
    case SettingsTab::microphone:
        return modelPage<MicrophoneSettings>(std::make_unique<MicrophoneSettings>(*s.settings, *s.router),
                                             [](MicrophoneSettings& model) { return makeMicrophonePage(model); });
    case SettingsTab::voice:
        return std::make_unique<VoiceCommandSettings>(*s.settings, *s.defaults, *s.applicationCenter, s.router, s.board);
    case SettingsTab::troubleshooting: {
        // The model gets references to services that missingFor has just found present. Its
        // callbacks, such as the one looking for the speech model, are run when the page asks.
        auto model = std::make_unique<TroubleshootingSettings>(TroubleshootingSettings::Services{
            *s.settings, *s.router, *s.hardware, *s.dispatcher, *s.defaults, *s.applicationCenter, *s.workspace,
            [] { return speechModelOnDisk(); }, s.runSetup,
            [] { showPermissionGuide(SystemSettingsPane::microphone); }});
        // The sections are made along with the page, so each time it is built it gets a new Get
        // Help section.
        return modelPage<TroubleshootingSettings>(std::move(model), [s](TroubleshootingSettings& page) {
            return makeTroubleshootingPage(page, troubleshootingSections(s));
        });
    }
    case SettingsTab::apps:
        return makeAppsAndWebsitesPage(*s.settings, *s.workspace, *s.panels, s.ownIdentifier,
                                       qtdesktop::applicationFolders());
    case SettingsTab::dictionary:
        return makeDictionaryPage(*s.settings, *s.panels, s.dispatcher->mainLoop(), *s.highlight,
                                  SuggestionActions{s.acceptSuggestion, s.dismissSuggestion});
    case SettingsTab::snippets:
        return makeSnippetsPage(*s.settings, *s.panels);
    case SettingsTab::speed: {
        // A local copy of the pointer lets the callback below hold the highlight without referring
        // to `s`.
        SettingsHighlight* highlight = s.highlight;
        return std::make_unique<YourSpeedPane>(
            *s.settings, SpeedStore::shared(), *s.defaults, *s.dispatcher,
            YourSpeedPane::Decor{[](const std::string& text, QWidget* parent) -> QWidget* { return new Caption(text, parent); },
                                 [highlight](const std::string& anchor, QWidget* row) -> QWidget* {
                                     return new SettingsAnchor(anchor, *highlight, row);
                                 }});
    }
    }
    // Each tab returns above, so this is reached only by a value that is no enumerator.
    return nullptr;
}

// Every page is built from the services in force when it is shown.
SettingsWindow::PageTable pageTable() {
    SettingsWindow::PageTable pages;
    for (SettingsTab tab : foundation::allCases<SettingsTab>()) {
        // The tab's numeric value is its place in the table, so the two must keep agreeing. The
        // builder captures the tab alone and looks the state up when called, which lets a later
        // configure reach pages built after it.
        pages[static_cast<size_t>(tab)] = [tab]() -> std::unique_ptr<QWidget> {
            const State& now = state();
            return scrolling(pageContent(tab, now), now.services);
        };
    }
    return pages;
}

}  // namespace

// May be called again: the services, grants and preview are replaced, while the controller and its
// window stay.
void configure(Services services) {
    State& s = state();
    s.services = completed(std::move(services));
    // Dropped before the check below, so grants made for earlier services don't remain when the
    // caller now brings its own.
    s.ownGrants.reset();
    if (!s.services.grants && s.services.hardware && s.services.accessibility)
        s.ownGrants = std::make_unique<PermissionGrants>(*s.services.hardware, *s.services.accessibility, nullptr);
    // Relies on completed having run, which guarantees the settings and dispatcher dereferenced
    // here.
    s.preview = s.services.sounds ? std::make_unique<SoundPreview>(*s.services.settings, *s.services.sounds,
                                                                    s.services.dispatcher->mainLoop())
                                  : nullptr;
}

// Returns the services with the shell's parts put in, replacing any router, sounds, board or
// callbacks already set; the other fields are kept. Nothing changes for the pages until the result
// is passed to configure. The router, sounds and board are pointed to, not copied, and must
// outlive their use.
Services adding(Services services, const ShellParts& parts) {
    services.router = &parts.router;
    services.sounds = &parts.sounds;
    services.board = &parts.board;
    services.acceptSuggestion = parts.acceptSuggestion;
    services.dismissSuggestion = parts.dismissSuggestion;
    services.toggleListening = parts.toggleListening;
    return services;
}

void open(std::optional<SettingsTab> tab) {
    State& s = state();
    // completed always sets the settings, so a null here means that configure hasn't run, or that
    // forget has run since.
    if (!s.services.settings) configure({});
    // Made on the first open with the defaults and main loop of that moment, and reused by later
    // ones. The window function reads the state again when it is called, so it uses the services
    // in force then.
    if (!s.controller) {
        s.controller = std::make_unique<SettingsWindowController>(
            *s.services.defaults, TabSelection::shared(), s.services.dispatcher->mainLoop(), [] {
                const Services& services = state().services;
                return std::make_unique<SettingsWindow>(
                    SettingsWindow::Context{*services.settings, *services.defaults, TabSelection::shared(),
                                            *services.highlight},
                    pageTable());
            });
    }
    s.controller->open(tab);
}

// Only looks: it never creates a window, and gives null before the first open and after forget.
SettingsWindow* window() { return state().controller ? state().controller->window() : nullptr; }

void forget() {
    State& s = state();
    // The controller goes first because pages in its window may still point to the preview and the
    // grants released after it.
    s.controller.reset();
    s.preview.reset();
    s.ownGrants.reset();
    // Leaves the settings null, which makes the next open configure again.
    s.services = {};
}

}  // namespace quendra::SettingsPages
