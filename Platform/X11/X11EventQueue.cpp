/*
 * Posts a drain call only if Xlib's own queue, checked without I/O, holds events.
 */
#include "Platform/X11/X11EventQueue.hpp"

namespace x11desktop {

void drainQueuedLater(Display* display, QObject* context, std::function<void()> drain) {
    if (XEventsQueued(display, QueuedAlready) > 0) QMetaObject::invokeMethod(context, std::move(drain), Qt::QueuedConnection);
}

}  // namespace x11desktop
