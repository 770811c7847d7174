/*
 * Keeps the installed services and at most one setup window behind a few free functions. Each run
 * pairs a fresh model with the content that draws it; both are made when the run starts and
 * dropped when the window closes, another run begins or the window is destroyed. A closed window
 * stays allocated without a model, and the next opening reuses it.
 */
#include "Sources/Quendra/SetupWindow/OnboardingView.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

#include "Platform/AppKit/Application.hpp"
#include "Sources/Quendra/SetupWindow/SetupContent.hpp"
#include "Sources/Quendra/PermissionGuide/PermissionGuide.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Basics/WindowPlacement.hpp"

namespace quendra::OnboardingView {
namespace {

// The one setup window of the run: its content is a fresh model and page area per run.
class SetupWindow final : public QWidget {
public:
    explicit SetupWindow(const OnboardingModel::Services& services) : services_(services) {
        setFixedSize(580, 520);
        setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    ~SetupWindow() override { endRun(); }

    SetupFlow flow() const { return flow_; }
    OnboardingModel* model() const { return model_.get(); }

    void startRun(SetupFlow flow) {
        endRun();
        flow_ = flow;
        setWindowTitle(QString::fromStdString(quendra::windowTitle(flow)));
        // Closed on the next turn of the loop: the model is still finishing when it asks.
        model_ = std::make_unique<OnboardingModel>(services_, flow, [this] {
            // The window is the context of the queued call, so Qt drops the call if the window is
            // destroyed first.
            QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
        });
        model_->setWindowFacts({[this] { return isActiveWindow(); }, [] {
                                    QWidget* focused = QApplication::focusWidget();
                                    return qobject_cast<QLineEdit*>(focused) || qobject_cast<QPlainTextEdit*>(focused) ||
                                           qobject_cast<QTextEdit*>(focused);
                                }});
        content_ = new SetupContent(*model_, this);
        layout()->addWidget(content_);
        // Comes last, since it starts the timer and the page: the window facts and the content are
        // in place by then.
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
    // Deletes the content before the model it refers to. Does nothing without a model, so the
    // destructor may follow a close.
    void endRun() {
        if (!model_) return;
        delete content_;
        content_ = nullptr;
        model_->disappeared();
        model_.reset();
    }

    OnboardingModel::Services services_;
    SetupFlow flow_ = SetupFlow::setup;
    std::unique_ptr<OnboardingModel> model_;
    SetupContent* content_ = nullptr;
};

std::optional<OnboardingModel::Services>& services() {
    static std::optional<OnboardingModel::Services> installed;
    return installed;
}

std::unique_ptr<SetupWindow>& setupWindow() {
    static std::unique_ptr<SetupWindow> window;
    return window;
}

}  // namespace

void install(OnboardingModel::Services given) {
    // A window keeps its own copy of the services, so one made with the earlier set has to go
    // first.
    uninstall();
    services().emplace(std::move(given));
}

void uninstall() {
    // Closing goes through `closeEvent`, which also clears `setupOpen` and closes the guide; the
    // destructor only ends the run.
    if (auto& window = setupWindow()) window->close();
    setupWindow().reset();
    services().reset();
}

bool installed() { return services().has_value(); }

std::optional<SetupFlow> launchFlow(const Settings& settings) {
    if (settings.onboarded.get()) return std::nullopt;
    return SetupFlow::setup;
}

void openWindow(SetupFlow flow) {
    if (!services()) return;
    auto& window = setupWindow();
    // Compares the flow too: asking for the tips while setup is showing ends the setup run and
    // starts the tips in the same window.
    if (window && window->isVisible() && window->flow() == flow && window->model()) {
        services()->application.activate();
        window->raise();
        window->activateWindow();
        return;
    }
    if (!window) window = std::make_unique<SetupWindow>(*services());
    window->startRun(flow);
    WindowPlacement::fitOnScreen(*window);
    services()->settings.setupOpen = true;
    services()->application.activate();
    window->show();
    window->raise();
    window->activateWindow();
}

QWidget* window() { return setupWindow().get(); }
OnboardingModel* model() { return setupWindow() ? setupWindow()->model() : nullptr; }

}  // namespace quendra::OnboardingView
