#pragma once
// Events Xlib has read but nobody has handled: a question to the server (a property read, a
// sync) reads whatever came before its answer off the connection into Xlib's queue, where the
// connection's socket notifier never sees it. Private to this folder (it names Xlib's types).
// Qt's headers come before Xlib's, whose macros would break them.
#include <QObject>

#include <functional>

#include <X11/Xlib.h>

namespace x11desktop {

// Hands the events waiting in Xlib's queue to `drain` on the next turn of Qt's loop, in
// `context`'s thread (dropped when `context` is gone by then); nothing when none wait. Called
// after each question a backend asks.
void drainQueuedLater(Display* display, QObject* context, std::function<void()> drain);

}  // namespace x11desktop
