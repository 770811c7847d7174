#include "Sources/Quendra/Shell/SettingsPages.hpp"

#include "Platform/Foundation/Executor.hpp"
#include "Sources/Quendra/History/History.hpp"
#include "Sources/Quendra/Menu/TroubleshootingPage.hpp"
#include "Sources/Quendra/Menu/TroubleshootingSettings.hpp"
#include "Sources/Quendra/Onboarding/SetupChecks.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/SettingsWindow/MicrophonePageWidget.hpp"
#include "Sources/Quendra/SettingsWindow/MicrophoneSettings.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsHighlight.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsScroller.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsWindow.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsWindowController.hpp"
#include "Sources/Quendra/SettingsWindow/TabSelection.hpp"
#include "Sources/Quendra/VoiceCommands/VoiceCommandSettings.hpp"

#include <QVBoxLayout>
#include <memory>

namespace quendra::SettingsPages {
namespace {

// A page over a view model it owns: the view goes first, so it never outlives the model.
template <class Model>
class ModelPage final : public QWidget {
public:
    ModelPage(std::unique_ptr<Model> model, const std::function<std::unique_ptr<QWidget>(Model&)>& makeView)
        : model_(std::move(model)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        view_ = makeView(*model_).release();
        layout->addWidget(view_);
    }
    ~ModelPage() override { delete view_; }

private:
    std::unique_ptr<Model> model_;
    QWidget* view_ = nullptr;
};

template <class Model>
std::unique_ptr<QWidget> modelPage(std::unique_ptr<Model> model,
                                   const std::function<std::unique_ptr<QWidget>(Model&)>& makeView) {
    return std::make_unique<ModelPage<Model>>(std::move(model), makeView);
}

struct State {
    Services services;
    std::unique_ptr<SettingsWindowController> controller;
};

State& state() {
    static State* value = new State;
    return *value;
}

// The services with the shared ones filled in.
Services completed(Services services) {
    if (!services.settings) services.settings = &Settings::shared();
    if (!services.defaults) services.defaults = &UserDefaultsStore::standard();
    if (!services.dispatcher) services.dispatcher = &foundation::systemDispatcher();
    if (!services.highlight) services.highlight = &SettingsHighlight::shared();
    if (!services.history) services.history = &History::shared();
    return services;
}

// Wraps a page's content in the scroller that brings a lit row into view.
std::unique_ptr<QWidget> scrolling(std::unique_ptr<QWidget> content, const Services& s) {
    return std::make_unique<SettingsScroller>(content.release(), *s.highlight, s.dispatcher->mainLoop());
}

SettingsWindow::PageTable pageTable(const Services& s) {
    SettingsWindow::PageTable pages;
    auto at = [&pages](SettingsTab tab) -> SettingsWindow::PageBuilder& { return pages[static_cast<size_t>(tab)]; };
    if (s.router) {
        at(SettingsTab::microphone) = [s] {
            return scrolling(modelPage<MicrophoneSettings>(std::make_unique<MicrophoneSettings>(*s.settings, *s.router),
                                                           [](MicrophoneSettings& model) { return makeMicrophonePage(model); }),
                             s);
        };
    }
    if (s.applicationCenter) {
        at(SettingsTab::voice) = [s] {
            return scrolling(std::make_unique<VoiceCommandSettings>(*s.settings, *s.defaults, *s.applicationCenter,
                                                                    s.router, s.board),
                             s);
        };
    }
    if (s.router && s.hardware && s.applicationCenter && s.workspace) {
        at(SettingsTab::troubleshooting) = [s] {
            auto model = std::make_unique<TroubleshootingSettings>(TroubleshootingSettings::Services{
                *s.settings, *s.router, *s.hardware, *s.dispatcher, *s.defaults, *s.applicationCenter, *s.workspace,
                [] { return speechModelOnDisk(); }, s.runSetup, {}});
            return scrolling(modelPage<TroubleshootingSettings>(
                                 std::move(model),
                                 [](TroubleshootingSettings& page) { return makeTroubleshootingPage(page); }),
                             s);
        };
    }
    return pages;
}

}  // namespace

void configure(Services services) { state().services = completed(std::move(services)); }

void open(std::optional<SettingsTab> tab) {
    State& s = state();
    if (!s.services.settings) s.services = completed({});
    if (!s.controller) {
        s.controller = std::make_unique<SettingsWindowController>(
            *s.services.defaults, TabSelection::shared(), s.services.dispatcher->mainLoop(), [] {
                const Services& services = state().services;
                return std::make_unique<SettingsWindow>(
                    SettingsWindow::Context{*services.settings, *services.defaults, TabSelection::shared(),
                                            *services.highlight},
                    pageTable(services));
            });
    }
    s.controller->open(tab);
}

}  // namespace quendra::SettingsPages
