/*
 * Builds the self-test's bar with all it depends on in one hidden struct, and draws its view into
 * an image that is then thrown away. What counts is what drawing leaves in the view, such as
 * `countRect`, so call `render` before reading that.
 */
#include "Sources/Quendra/Bar/SelfTestBar.hpp"

#include "Platform/Desktop/MemoryAppKit.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Sources/Quendra/Basics/OffscreenQtApplication.hpp"
#include "Sources/Quendra/Bar/Overlay.hpp"
#include "Sources/Quendra/Bar/OverlayView.hpp"

#include <QImage>
#include <QPainter>

namespace quendra {

struct SelfTestBar::Impl {
    // Members are built in the order they are declared, so this has to stay first: the Qt
    // application must exist before the bar.
    struct QtApplicationFirst {
        QtApplicationFirst() { testing::offscreenQtApplication(); }
    } qtApplication;
    desktop::MemoryPanels panels;
    appkit::Screen screen{"SELFTEST-SCREEN", "Test Display", {{0, 0}, {1440, 925}}, {{0, 25}, {1440, 900}}};
    Overlay bar{Overlay::Environment{panels, [this] { return std::vector<appkit::Screen>{screen}; },
                                     foundation::RunLoop::main(), foundation::SystemClock::shared()}};
};

SelfTestBar::SelfTestBar() : impl_(std::make_unique<Impl>()) {}
SelfTestBar::~SelfTestBar() = default;

Overlay& SelfTestBar::bar() const { return impl_->bar; }

void SelfTestBar::render() const {
    OverlayView& view = impl_->bar.view();
    // The casts drop any fraction of a point.
    QImage image(static_cast<int>(view.size.width), static_cast<int>(view.size.height), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    view.draw(&painter);
}

}  // namespace quendra
