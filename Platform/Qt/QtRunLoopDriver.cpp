#include "Platform/Qt/QtRunLoopDriver.hpp"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>

namespace qtdesktop {
namespace {

int timerMilliseconds(double seconds) {
    double milliseconds = std::ceil(seconds * 1000);
    if (!(milliseconds > 0)) return 0;
    return milliseconds >= INT_MAX ? INT_MAX : static_cast<int>(milliseconds);
}

}  // namespace

struct QtRunLoopDriver::Impl {
    explicit Impl(foundation::RunLoop& runLoop) : loop(runLoop) {
        nextTimer.setSingleShot(true);
        nextTimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&nextTimer, &QTimer::timeout, &context, [this] { drain(); });
    }

    void drain() {
        wakePending = false;  // work posted from here on asks for another drain
        auto wait = loop.runDueWork();
        if (wait)
            nextTimer.start(timerMilliseconds(*wait));
        else
            nextTimer.stop();
    }

    foundation::RunLoop& loop;
    QObject context;  // lives on the main thread; queued calls die with it
    QTimer nextTimer;
    std::atomic<bool> wakePending{false};
    std::atomic<bool> stopRequested{false};
};

QtRunLoopDriver::QtRunLoopDriver(foundation::RunLoop& loop) : impl_(std::make_unique<Impl>(loop)) {
    loop.setDriver(this);
}

QtRunLoopDriver::~QtRunLoopDriver() { impl_->loop.setDriver(nullptr); }

void QtRunLoopDriver::wake() {
    if (impl_->wakePending.exchange(true)) return;
    Impl* impl = impl_.get();
    QMetaObject::invokeMethod(&impl->context, [impl] { impl->drain(); }, Qt::QueuedConnection);
}

void QtRunLoopDriver::run() { runUntil([] { return false; }, 1e12); }

bool QtRunLoopDriver::runUntil(const std::function<bool()>& done, double timeoutSeconds) {
    using SteadyClock = std::chrono::steady_clock;
    impl_->stopRequested = false;
    // Measured in seconds as a double: a run "for ever" (1e12 s) overflows any clock duration.
    const auto started = SteadyClock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(SteadyClock::now() - started).count(); };
    QTimer deadlineTimer;  // only wakes the wait below
    deadlineTimer.setSingleShot(true);
    deadlineTimer.setTimerType(Qt::PreciseTimer);
    deadlineTimer.start(timerMilliseconds(timeoutSeconds));
    for (;;) {
        if (done()) return true;
        if (impl_->stopRequested.exchange(false) || elapsed() >= timeoutSeconds) return done();
        if (!deadlineTimer.isActive()) deadlineTimer.start(timerMilliseconds(timeoutSeconds - elapsed()));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void QtRunLoopDriver::stop() {
    impl_->stopRequested = true;
    // A queued call that does nothing, so a waiting runUntil wakes and sees the request.
    QMetaObject::invokeMethod(&impl_->context, [] {}, Qt::QueuedConnection);
}

}  // namespace qtdesktop
