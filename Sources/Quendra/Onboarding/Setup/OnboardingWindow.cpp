/*
 * Runs a setup flow in one reusable window, held in a function-local static. install() stores the
 * services and has to come before openWindow(), which does nothing without them. A run pairs the
 * window with a new model: the buttons call the model, the model reports a change, and the whole
 * content is built again from what the model then says. Closing ends the run but keeps the window
 * object, so the next opening starts with a new model in the same window.
 */
#include "Sources/Quendra/Onboarding/Setup/OnboardingView.hpp"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include "Platform/AppKit/Application.hpp"
#include "Sources/Quendra/Onboarding/Setup/SetupBlocks.hpp"
#include "Sources/Quendra/Onboarding/Setup/SetupPageViews.hpp"
#include "Sources/Quendra/PermissionGuide/PermissionGuide.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/SettingsWindow/RedrawSoon.hpp"

namespace quendra::OnboardingView {
namespace {

// The one setup window of the run: its content is a fresh model and page area per run.
class SetupWindow final : public QWidget {
public:
    // Only the empty outer layout is made here; rebuild() fills it once a run has a model.
    explicit SetupWindow(const OnboardingModel::Services& services) : services_(services) {
        setFixedSize(580, 520);
        setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    // Covers a window destroyed in mid-run: the model still gets its disappeared() call. After a
    // close there is no model left and this does nothing.
    ~SetupWindow() override { endRun(); }

    SetupFlow flow() const { return flow_; }
    OnboardingModel* model() const { return model_.get(); }

    // Ending the old run first lets a visible window change flow without a close event, so
    // setupOpen is not touched in between. The first rebuild() is direct, so the content is there
    // before openWindow() shows the window.
    void startRun(SetupFlow flow) {
        endRun();
        flow_ = flow;
        setWindowTitle(QString::fromStdString(quendra::windowTitle(flow)));
        // Closed on the next turn of the loop: the model is still finishing when it asks.
        model_ = std::make_unique<OnboardingModel>(services_, flow, [this] {
            // With the window as context object, Qt drops the queued call if the window is
            // destroyed first.
            QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
        });
        changes_ = model_->subscribeChanges([this] { redrawSoon_.request(); });
        rebuild();
        // Comes after the subscription, so a change reported from here on leads to a redraw.
        model_->appeared();
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        endRun();
        services_.settings.setupOpen = false;
        if (services_.guide) services_.guide->close();
        QWidget::closeEvent(event);
    }

private:
    // Can be called twice in a row, as by a close and then the destructor: the second call finds
    // no model. The subscription goes first, so nothing the model reports from disappeared() asks
    // for a redraw of a run that is ending.
    void endRun() {
        if (!model_) return;
        changes_ = {};
        model_->disappeared();
        model_.reset();
    }

    void rebuild() {
        // A redraw asked for during a run can arrive after its end.
        if (!model_) return;
        auto* layout = static_cast<QVBoxLayout*>(this->layout());
        // Never inside a handler of the content: changes redraw on the next turn of the loop.
        while (QLayoutItem* item = layout->takeAt(0)) {
            // takeAt() hands over the layout item only; the widget is still a child of the window
            // and would stay on screen. Deleting it also deletes the widgets and buttons inside
            // it.
            delete item->widget();
            delete item;
        }
        OnboardingModel& model = *model_;
        auto* area = new QWidget;
        auto* column = new QVBoxLayout(area);
        column->setContentsMargins(36, 14, 36, 0);
        column->setSpacing(0);
        column->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        column->addWidget(new StepBar(static_cast<int>(model.stepIndex()), static_cast<int>(model.pages().size()),
                                      model.stepLabel()));
        column->addSpacing(16);
        column->addWidget(makeSetupPageBody(model, area));
        column->addStretch();
        // Stretch 1 gives the page all the height that the divider and footer leave, which keeps
        // the footer at the bottom on a short page.
        layout->addWidget(area, 1);

        auto* divider = new QFrame;
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Sunken);
        layout->addWidget(divider);
        auto* footer = new QWidget;
        footer->setObjectName("footer");
        auto* row = new QHBoxLayout(footer);
        row->setContentsMargins(20, 14, 20, 14);
        row->setSpacing(12);
        if (model.showsBack()) row->addWidget(button("Back", [&model] { model.back(); }));
        if (model.showsModelStatusLine()) row->addWidget(makeModelStatusLine(services_.settings.modelStatus.get()));
        // Splits the row: Back and the model status stay left, the buttons added after this go
        // right.
        row->addStretch();
        if (auto title = model.openSettingsButton())
            row->addWidget(button(*title, [&model] { model.openSystemSettings(); }));
        if (model.showsSkip()) {
            auto* skip = button("Skip", [&model] { model.skip(); });
            skip->setFlat(true);
            skip->setStyleSheet("text-decoration: underline;");
            row->addWidget(skip);
        }
        auto* main = button(model.mainButtonTitle(), [&model] { model.next(); });
        // The tests find the button by this name, since its title changes from page to page.
        main->setObjectName("mainButton");
        main->setEnabled(model.mainButtonEnabled());
        main->setDefault(model.mainButtonIsDefault());
        main->setAutoDefault(model.mainButtonIsDefault());
        row->addWidget(main);
        layout->addWidget(footer);
    }

    QPushButton* button(const std::string& title, std::function<void()> action) {
        auto* button = new QPushButton(QString::fromStdString(title));
        // The model may end the run (and this window's content) inside its action.
        connect(button, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
        return button;
    }

    OnboardingModel::Services services_;
    SetupFlow flow_ = SetupFlow::setup;
    std::unique_ptr<OnboardingModel> model_;
    foundation::Subscription changes_;
    // Declared last and so destroyed first, while the members that rebuild() reads still exist.
    RedrawSoon redrawSoon_{this, [this] { rebuild(); }};
};

// Empty means not installed. As a function-local static it is made at first use, whatever the
// initialization order of other files.
std::optional<OnboardingModel::Services>& services() {
    static std::optional<OnboardingModel::Services> installed;
    return installed;
}

// Empty until the first openWindow() and again after uninstall(). A QWidget has to be destroyed
// while the QApplication exists.
std::unique_ptr<SetupWindow>& setupWindow() {
    static std::unique_ptr<SetupWindow> window;
    return window;
}

}  // namespace

// The old window goes first because it holds its own copy of the previous services and would go on
// using them.
void install(OnboardingModel::Services given) {
    uninstall();
    services().emplace(std::move(given));
}

void uninstall() {
    // Closed before it is destroyed: closeEvent() is what turns setupOpen off and closes the
    // guide, while the destructor only ends the run.
    if (auto& window = setupWindow()) window->close();
    setupWindow().reset();
    services().reset();
}

bool installed() { return services().has_value(); }

// No value means there is nothing to open at launch. Closing the window does not set onboarded, so
// an unfinished setup is offered again.
std::optional<SetupFlow> launchFlow(const Settings& settings) {
    if (settings.onboarded.get()) return std::nullopt;
    return SetupFlow::setup;
}

void openWindow(SetupFlow flow) {
    if (!services()) return;
    auto& window = setupWindow();
    // All four conditions are needed. A closed window still exists and remembers its flow, but it
    // is hidden and has no model, so it gets a new run.
    if (window && window->isVisible() && window->flow() == flow && window->model()) {
        services()->application.activate();
        window->raise();
        window->activateWindow();
        return;
    }
    if (!window) window = std::make_unique<SetupWindow>(*services());
    window->startRun(flow);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect free = screen->availableGeometry();
        // The size is fixed, so it is known before the window is shown. With a free area of 1920
        // by 1040 at the origin the centre is (959, 519), less (290, 260), which puts the window
        // at (669, 259).
        window->move(free.center() - QPoint(window->width() / 2, window->height() / 2));
    }
    services()->settings.setupOpen = true;
    services()->application.activate();
    window->show();
    window->raise();
    window->activateWindow();
}

// Not null after a close: callers must ask isVisible() to know whether the window is showing.
QWidget* window() { return setupWindow().get(); }
// Null before the first opening and also between runs, when the window exists without a model.
OnboardingModel* model() { return setupWindow() ? setupWindow()->model() : nullptr; }

}  // namespace quendra::OnboardingView
