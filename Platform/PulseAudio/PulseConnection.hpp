#pragma once
// One connection to the sound server: a threaded main loop of libpulse (its own thread, never
// ours) and a context on it. Callers take `Lock` around every call into libpulse and may wait
// for the server's answers under it, with a time limit; the loop's callbacks run on its thread
// with the lock held. The server is never started on our behalf (no autospawn).
#include <pulse/pulseaudio.h>

#include <functional>
#include <memory>
#include <string>

namespace pulsedesktop {

class PulseConnection {
public:
    // A connected, ready context, or nullptr when no server answered within the time limit.
    static std::unique_ptr<PulseConnection> connect(const std::string& applicationName, double timeoutSeconds);
    ~PulseConnection();  // stops the loop thread, then frees the context
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    class Lock {
    public:
        explicit Lock(PulseConnection& connection);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        PulseConnection& connection_;
    };

    pa_context* context() const { return context_; }
    pa_threaded_mainloop* loop() const { return loop_; }
    // Under the lock: whether the context is ready (not failed, not ended).
    bool isReady() const;
    // Under the lock, from any thread but the loop's: waits until `done` holds or the time is
    // up; false when it is up. The loop's callbacks wake the waiter through `wake`.
    bool waitUntil(const std::function<bool()>& done, double seconds);
    // Under the lock (from the loop's callbacks): wakes every waiter to look again.
    void wake();
    // Under the lock: waits for an operation to end (or the time to run out) and releases it;
    // false when it did not end in time or the context failed meanwhile.
    bool finish(pa_operation* operation, double seconds);
    // Called on the loop's thread whenever the context's state changes.
    std::function<void(pa_context_state_t)> onStateChange;

private:
    PulseConnection() = default;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
};

}  // namespace pulsedesktop
