#pragma once
// For tests of Get Help's views: a model over a memory store, the help services recording what
// they were asked, an in-memory general pasteboard and the card actions over them; finders for
// the texts, kickers and buttons a view shows; a click at a point as the mouse makes it; and the
// application palette switched to dark while a guard lives.
#include "Platform/AppKit/Pasteboard.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Sources/Quendra/Basics/OffscreenQtApplication.hpp"
#include "Sources/Quendra/Help/CardActions.hpp"
#include "Sources/Quendra/Help/GetHelpModel.hpp"
#include "Sources/Quendra/Help/HelpWidgets.hpp"
#include "Sources/Quendra/Settings/SettingsFixture.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPalette>
#include <filesystem>
#include <string>
#include <vector>

namespace quendra::testing {

class HelpViewFixture : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        offscreenQtApplication();
        make();
        model = std::make_unique<GetHelpModel>(
            store, [this] { return logText; }, [this] { return live; });
        actions = std::make_unique<GetHelp::CardActions>(*model, services(), pasteboard);
    }
    void TearDown() override {
        actions.reset();
        model.reset();
        SettingsFixture::TearDown();
    }
    GetHelp::HelpServices services() {
        return GetHelp::HelpServices{*settings,
                                     notifications,
                                     [this] { settings->listenTest = !settings->listenTest; },
                                     [this](std::string_view page) { done.push_back("open " + std::string(page)); },
                                     [this](std::string_view anchor, double) { done.push_back("flash " + std::string(anchor)); },
                                     [](double, std::function<void()> work) { work(); },
                                     [this](const std::string& url) {
                                         done.push_back("url " + url);
                                         return true;
                                     },
                                     {}};
    }

    // Our widget classes carry no meta-object of their own (qobject_cast would take any widget
    // for them), so children are told apart by their C++ type.
    template <class T>
    static std::vector<T*> childrenOf(const QWidget& root) {
        std::vector<T*> found;
        for (QWidget* child : root.findChildren<QWidget*>())
            if (auto* typed = dynamic_cast<T*>(child)) found.push_back(typed);
        return found;
    }
    template <class T>
    static T* childOf(const QWidget& root) {
        auto all = childrenOf<T>(root);
        return all.empty() ? nullptr : all.front();
    }

    // The visible texts, kickers and buttons under `root`, in the order Qt keeps its children.
    static std::vector<std::string> texts(const QWidget& root) {
        std::vector<std::string> found;
        for (auto* label : root.findChildren<QLabel*>())
            if (label->isVisibleTo(&root)) found.push_back(label->text().toStdString());
        return found;
    }
    static bool shows(const QWidget& root, const std::string& text) {
        for (const std::string& shown : texts(root))
            if (shown == text) return true;
        return false;
    }
    static std::vector<std::string> kickers(const QWidget& root) {
        std::vector<std::string> found;
        for (auto* kicker : childrenOf<GetHelp::Kicker>(root))
            if (kicker->isVisibleTo(&root)) found.push_back(kicker->shownText());
        return found;
    }
    static QAbstractButton* button(const QWidget& root, const std::string& title) {
        for (auto* button : root.findChildren<QAbstractButton*>())
            if (button->isVisibleTo(&root) && button->text().toStdString() == title) return button;
        return nullptr;
    }
    // A left click at `point` of `root`, delivered to the widget the mouse would hit there.
    static void clickAt(QWidget& root, QPoint point) {
        QWidget* target = root.childAt(point);
        if (!target) target = &root;
        const QPointF local = target->mapFrom(&root, point);
        const QPointF global = target->mapToGlobal(local);
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    }
    // Shown off screen at `width`, as tall as its content wants there.
    static void laidOut(QWidget& widget, int width) {
        widget.setFixedWidth(width);
        widget.show();
        settle();
        for (int pass = 0; pass < 3; ++pass) {  // a new width can change what the parts want
            const int height = widget.hasHeightForWidth() ? widget.heightForWidth(width) : widget.sizeHint().height();
            widget.resize(width, std::max(height, widget.minimumSizeHint().height()));
            settle();
        }
    }
    static void settle() {
        for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
    }
    static QImage grabbed(QWidget& widget, const std::string& pngName = {}) {
        QImage image = widget.grab().toImage();
        if (!pngName.empty()) image.save(QString::fromStdString((std::filesystem::current_path() / pngName).string()));
        return image;
    }
    static int pixelsOf(const QImage& image, QRgb rgb) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) count += (image.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF);
        return count;
    }

    // The application palette dark while it lives.
    class DarkPalette {
    public:
        DarkPalette() : previous_(QApplication::palette()) {
            QPalette dark = previous_;
            dark.setColor(QPalette::Window, QColor(30, 30, 30));
            dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
            dark.setColor(QPalette::Base, QColor(20, 20, 20));
            dark.setColor(QPalette::Button, QColor(60, 60, 60));
            dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
            dark.setColor(QPalette::Link, QColor(76, 157, 255));
            QApplication::setPalette(dark);
        }
        ~DarkPalette() { QApplication::setPalette(previous_); }

    private:
        QPalette previous_;
    };

    foundation::NotificationCenter notifications;
    appkit::MemoryPasteboard pasteboard;
    std::optional<std::string> logText;
    std::optional<LiveSettings> live;
    std::vector<std::string> done;
    std::unique_ptr<GetHelpModel> model;
    std::unique_ptr<GetHelp::CardActions> actions;
};

}  // namespace quendra::testing
