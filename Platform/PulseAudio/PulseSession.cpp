/*
 * Keeps a copy of the server's devices and default input by asking for everything again whenever
 * the server reports a change. Three queries run side by side on the loop's thread and gather in
 * one `Refresh`; the last answer hands the result to `commit`, which compares it with the copy,
 * replaces it and announces the differences. Readers take only `lock_`, while the refresh state
 * belongs to the loop's lock. When the server goes away, the copy is emptied and announced in the
 * same manner.
 */
#include "Platform/PulseAudio/PulseSession.hpp"

#include "Platform/Foundation/Executor.hpp"
#include "Platform/PulseAudio/DeviceProperties.hpp"

#include <type_traits>

namespace pulsedesktop {

// One pass over the server's sources, sinks and defaults; it ends when all three answered.
struct PulseSession::Refresh {
    std::vector<ServerDevice> sources, sinks;
    std::optional<std::string> defaultInput;
    // Answers still awaited: sources, sinks and the server's defaults.
    int pending = 3;
    // One failed part discards the whole pass, so a half-read list does not replace the copy.
    bool failed = false;
};

namespace {

const char* const hardwareChangeNotification = "coreaudio.hardwareChange";

}  // namespace

std::shared_ptr<PulseSession> PulseSession::connect(foundation::MainLoop& mainLoop, double timeoutSeconds) {
    auto connection = PulseConnection::connect("Quendra", timeoutSeconds);
    if (!connection) return nullptr;
    // The constructor is private, so `make_shared` cannot reach it.
    std::shared_ptr<PulseSession> session(new PulseSession(mainLoop));
    session->connection_ = std::move(connection);
    PulseSession* self = session.get();
    // Declared after `session`, so on an early return the lock is released before the session and
    // its connection are destroyed.
    PulseConnection::Lock lock(*self->connection_);
    pa_context* context = self->connection_->context();
    // The callbacks hold a plain pointer: a shared one would keep the session alive through its
    // own connection. The destructor ends the connection before the other members go.
    self->connection_->onStateChange = [self](pa_context_state_t state) {
        if (!PA_CONTEXT_IS_GOOD(state)) self->serverLost();
    };
    pa_context_set_subscribe_callback(
        context,
        [](pa_context*, pa_subscription_event_type_t, uint32_t, void* userdata) {
            static_cast<PulseSession*>(userdata)->startRefresh();
        },
        self);
    auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SINK |
                                                    PA_SUBSCRIPTION_MASK_SERVER);
    // Subscribed before the first query, so a change that happens during the query is not missed.
    if (!self->connection_->finish(pa_context_subscribe(context, mask, nullptr, nullptr), timeoutSeconds)) return nullptr;
    self->startRefresh();
    // `commit` sets `loaded_` and wakes this wait. A first pass that fails leaves it false, and
    // unless a later pass succeeds in time the result is nullptr.
    if (!self->connection_->waitUntil([self] { return self->loaded_; }, timeoutSeconds)) return nullptr;
    return session;
}

PulseSession::PulseSession(foundation::MainLoop& mainLoop) : mainLoop_(mainLoop) {}

PulseSession::~PulseSession() {
    // The loop stops first, so no callback of it runs on a session being taken apart.
    connection_.reset();
}

// Returns a copy taken under `lock_` alone, so the caller neither waits for the loop nor sees the
// list change while reading it.
std::vector<ServerDevice> PulseSession::devices() const {
    std::lock_guard guard(lock_);
    return devices_;
}

std::optional<std::string> PulseSession::defaultInput() const {
    std::lock_guard guard(lock_);
    return defaultInput_;
}

bool PulseSession::isMicrophone(const std::string& uid) const {
    std::lock_guard guard(lock_);
    for (const auto& entry : devices_)
        if (!entry.isOutput && entry.device.uid == uid) return true;
    return false;
}

// Events during a pass are merged: ten of them set the same flag and cause one further pass, which
// reads the state after them all.
void PulseSession::startRefresh() {
    if (refresh_) {
        refreshAgain_ = true;  // a query is under way: look once more when it ends
        return;
    }
    refresh_ = std::make_unique<Refresh>();
    pa_context* context = connection_->context();
    auto partDone = [](PulseSession* self, bool failed) {
        if (!self->refresh_) return;  // the server went away meanwhile
        Refresh& refresh = *self->refresh_;
        refresh.failed = refresh.failed || failed;
        if (--refresh.pending > 0) return;
        // Taken out of `refresh_` before the commit, so that the member is free for the pass
        // started below.
        auto finished = std::move(self->refresh_);
        if (!finished->failed) {
            auto devices = std::move(finished->sources);
            devices.insert(devices.end(), finished->sinks.begin(), finished->sinks.end());
            self->commit(std::move(devices), std::move(finished->defaultInput));
        }
        if (self->refreshAgain_ && self->connection_->isReady()) {
            self->refreshAgain_ = false;
            self->startRefresh();
        }
    };
    using PartDone = decltype(partDone);
    // The callbacks below become plain C function pointers and cannot capture `partDone`; having
    // no state, it can be made anew inside them from its type.
    static_assert(std::is_empty_v<PartDone>);

    auto onSource = [](pa_context*, const pa_source_info* info, int eol, void* userdata) {
        auto* self = static_cast<PulseSession*>(userdata);
        if (!self->refresh_) return;
        // Nonzero marks the end of the list, negative an error. No device comes with that call, so
        // `info` may be read only after this check.
        if (eol != 0) return PartDone{}(self, eol < 0);
        if (info->monitor_of_sink != PA_INVALID_INDEX) return;  // an output's monitor is no microphone
        self->refresh_->sources.push_back(
            {{info->name, readableName(info->proplist, info->description, info->name),
              transportOf(info->proplist, info->name, info->driver), int(info->sample_spec.channels)},
             false,
             info->card});
    };
    auto onSink = [](pa_context*, const pa_sink_info* info, int eol, void* userdata) {
        auto* self = static_cast<PulseSession*>(userdata);
        if (!self->refresh_) return;
        if (eol != 0) return PartDone{}(self, eol < 0);
        self->refresh_->sinks.push_back(
            {{info->name, readableName(info->proplist, info->description, info->name), transportOf(info->proplist), 0},
             true,
             info->card});
    };
    auto onServer = [](pa_context*, const pa_server_info* info, void* userdata) {
        auto* self = static_cast<PulseSession*>(userdata);
        if (!self->refresh_) return;
        // A missing or empty name leaves the default unset, which is an answer and not a failure.
        if (info && info->default_source_name && *info->default_source_name)
            self->refresh_->defaultInput = std::string(info->default_source_name);
        PartDone{}(self, info == nullptr);
    };
    pa_operation* operations[] = {pa_context_get_source_info_list(context, onSource, this),
                                  pa_context_get_sink_info_list(context, onSink, this),
                                  pa_context_get_server_info(context, onServer, this)};
    for (pa_operation* operation : operations) {
        // Releasing the handle does not cancel the query. One that could not be sent is counted as
        // a failed answer at once, or `pending` would not reach zero and later events would only
        // set `refreshAgain_`.
        if (operation) pa_operation_unref(operation);
        else partDone(this, true);
    }
}

void PulseSession::commit(std::vector<ServerDevice> devices, std::optional<std::string> defaultInput) {
    bool devicesChanged, defaultChanged;
    {
        std::lock_guard guard(lock_);
        // The default names a microphone only while it is one (not an output's monitor).
        bool defaultIsMicrophone = false;
        for (const auto& entry : devices)
            if (!entry.isOutput && defaultInput && entry.device.uid == *defaultInput) defaultIsMicrophone = true;
        if (!defaultIsMicrophone) defaultInput.reset();
        // Compared after the reset above, so a default moving from one output monitor to another
        // counts as no change.
        devicesChanged = devices != devices_;
        defaultChanged = defaultInput != defaultInput_;
        devices_ = std::move(devices);
        defaultInput_ = std::move(defaultInput);
    }
    const bool first = !loaded_;
    loaded_ = true;
    // Lets `connect` look at `loaded_` again. The first load is not announced, since nobody has
    // seen an earlier state.
    connection_->wake();
    if (first) return;
    if (devicesChanged) announce(coreaudio::HardwareChange::devices);
    if (defaultChanged) announce(coreaudio::HardwareChange::defaultInput);
}

// Dropping `refresh_` makes answers that still arrive return at once. The copy is emptied before
// the announcements, so a listener that asks for the devices finds none, and only what was there
// before is announced as changed.
void PulseSession::serverLost() {
    captureRefused();
    refresh_.reset();
    bool hadDevices, hadDefault;
    {
        std::lock_guard guard(lock_);
        hadDevices = !devices_.empty();
        hadDefault = defaultInput_.has_value();
        devices_.clear();
        defaultInput_.reset();
    }
    if (hadDevices) announce(coreaudio::HardwareChange::devices);
    if (hadDefault) announce(coreaudio::HardwareChange::defaultInput);
}

// The main loop may get here after the session is gone, so the posted work holds it weakly and
// then does nothing.
void PulseSession::announce(coreaudio::HardwareChange change) {
    std::weak_ptr<PulseSession> weak = weak_from_this();
    mainLoop_.post([weak, change] {
        if (auto session = weak.lock()) session->changes_.post(hardwareChangeNotification, {{"change", change}});
    });
}

}  // namespace pulsedesktop
