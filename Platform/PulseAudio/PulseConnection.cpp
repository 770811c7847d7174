/*
 * Runs a libpulse context on a threaded loop and turns its callbacks into waits with a time limit.
 * connect starts the loop and waits under the lock until the context is ready or has failed.
 * waitUntil sleeps on the loop's condition and looks again whenever wake signals it, which the
 * context, operation and timer callbacks do. finish uses it to see one operation through.
 */
#include "Platform/PulseAudio/PulseConnection.hpp"

#include <cmath>

namespace pulsedesktop {
namespace {

// Lives on the stack of waitUntil, which frees the timer before it returns, so the callback cannot
// reach it later.
struct Deadline {
    PulseConnection* connection;
    bool passed = false;
};

void deadlinePassed(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userdata) {
    auto* deadline = static_cast<Deadline*>(userdata);
    deadline->passed = true;
    deadline->connection->wake();
}

bool contextGood(pa_context_state_t state) { return PA_CONTEXT_IS_GOOD(state); }

}  // namespace

std::unique_ptr<PulseConnection> PulseConnection::connect(const std::string& applicationName, double timeoutSeconds) {
    // Owned from the start, so an early return lets the destructor release what exists by then.
    std::unique_ptr<PulseConnection> connection(new PulseConnection());
    connection->loop_ = pa_threaded_mainloop_new();
    if (!connection->loop_) return nullptr;
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, applicationName.c_str());
    pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "phone");
    connection->context_ =
        pa_context_new_with_proplist(pa_threaded_mainloop_get_api(connection->loop_), applicationName.c_str(), properties);
    pa_proplist_free(properties);
    if (!connection->context_) return nullptr;
    pa_context_set_state_callback(
        connection->context_,
        [](pa_context* context, void* userdata) {
            auto* self = static_cast<PulseConnection*>(userdata);
            if (self->onStateChange) self->onStateChange(pa_context_get_state(context));
            self->wake();
        },
        connection.get());
    if (pa_context_connect(connection->context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return nullptr;
    if (pa_threaded_mainloop_start(connection->loop_) < 0) return nullptr;
    // Declared after `connection`, so on a failed return the lock is released before the
    // destructor takes it again and stops the loop.
    Lock lock(*connection);
    pa_context* context = connection->context_;
    connection->waitUntil([context] { return pa_context_get_state(context) == PA_CONTEXT_READY ||
                                             !contextGood(pa_context_get_state(context)); },
                          timeoutSeconds);
    if (pa_context_get_state(context) != PA_CONTEXT_READY) return nullptr;
    return connection;
}

PulseConnection::~PulseConnection() {
    if (loop_) {
        if (context_) {
            pa_threaded_mainloop_lock(loop_);
            // Disconnecting changes the context's state, which would otherwise call onStateChange
            // in the middle of the destruction.
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_set_subscribe_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
            pa_threaded_mainloop_unlock(loop_);
        }
        // Called without the lock, since it waits for the loop's thread, which needs the lock to
        // come to its end.
        pa_threaded_mainloop_stop(loop_);
    }
    if (context_) pa_context_unref(context_);
    if (loop_) pa_threaded_mainloop_free(loop_);
}

PulseConnection::Lock::Lock(PulseConnection& connection) : connection_(connection) {
    pa_threaded_mainloop_lock(connection_.loop_);
}
PulseConnection::Lock::~Lock() { pa_threaded_mainloop_unlock(connection_.loop_); }

bool PulseConnection::isReady() const { return pa_context_get_state(context_) == PA_CONTEXT_READY; }

void PulseConnection::wake() { pa_threaded_mainloop_signal(loop_, 0); }

bool PulseConnection::waitUntil(const std::function<bool()>& done, double seconds) {
    if (done()) return true;
    Deadline deadline{this};
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
    struct timeval due;
    pa_gettimeofday(&due);
    // A negative time counts as 0, so the timer is due at once; 0.25 s is 250000 microseconds.
    pa_timeval_add(&due, static_cast<pa_usec_t>(std::max(0.0, seconds) * 1e6));
    pa_time_event* event = api->time_new(api, &due, deadlinePassed, &deadline);
    while (!done() && !deadline.passed) pa_threaded_mainloop_wait(loop_);
    api->time_free(event);
    // Asked once more, so an answer that came together with the deadline still counts.
    return done();
}

bool PulseConnection::finish(pa_operation* operation, double seconds) {
    // libpulse gives a null operation when a request could not be made at all.
    if (!operation) return false;
    pa_operation_set_state_callback(
        operation, [](pa_operation*, void* userdata) { static_cast<PulseConnection*>(userdata)->wake(); }, this);
    pa_context* context = context_;
    bool ended = waitUntil([operation, context] {
        return pa_operation_get_state(operation) != PA_OPERATION_RUNNING || !contextGood(pa_context_get_state(context));
    }, seconds);
    bool done = ended && pa_operation_get_state(operation) == PA_OPERATION_DONE;
    // Cancelled, so its callbacks do not run after the caller has stopped waiting.
    if (!done) pa_operation_cancel(operation);
    pa_operation_unref(operation);
    return done;
}

}  // namespace pulsedesktop
