/*
 * Keeps the two microphone routes current and tells others when they change. Hardware events are
 * gathered into one delayed refresh and settings changes are posted to the main loop; both end in
 * a refresh that reads the hardware, works out the routes and publishes them. The dictation UID is
 * also copied into a process-wide value behind a mutex, which lets the static lookups answer
 * without a router. Work scheduled on the main loop holds the router weakly, so it does nothing
 * once the router is gone.
 */
#include "Sources/Quendra/Capture/MicRouter.hpp"

#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"

#include <mutex>

namespace quendra {
namespace {

// The dictation microphone of the last refresh, for `deviceUID` on any thread.
struct LastDictationUID {
    // Guards the UID, which a refresh writes while other threads may be reading it.
    std::mutex lock;
    std::optional<std::string> uid;
};

// One value for the whole process, created on first use and shared by any routers that exist.
LastDictationUID& lastDictationUID() {
    static LastDictationUID cache;
    return cache;
}

std::string describe(const MicInput& input) {
    auto kind = MicKindClassify::classify(input);
    return input.name + " [" + (kind ? std::string(foundation::rawValue(*kind)) : "never automatic") + "]";
}

// None means that no list is stored, which differs from a stored list that is empty. Items that
// are not strings are dropped and the rest keep their order.
std::optional<std::vector<std::string>> storedOrderNames(const KeyValueStore& defaults) {
    auto value = defaults.object("micOrder");
    if (!value) return std::nullopt;
    auto* list = std::get_if<foundation::DefaultsList>(&value->storage);
    if (!list) return std::nullopt;
    std::vector<std::string> names;
    for (const auto& item : *list)
        if (auto* text = std::get_if<std::string>(&item.storage)) names.push_back(*text);
    return names;
}

}  // namespace

MicRouter::MicRouter(coreaudio::AudioHardware& hardware, Settings& settings, foundation::MainLoop& mainLoop)
    : hardware_(hardware), settings_(settings), mainLoop_(mainLoop), self_(std::make_shared<MicRouter*>(this)) {}

// Cancels the delayed refresh; posted work that cannot be cancelled finds its weak pointer expired
// instead.
MicRouter::~MicRouter() { pending_.invalidate(); }

void MicRouter::start() {
    if (started_) return;
    started_ = true;
    hardwareListener_ = hardware_.addChangeListener([this](coreaudio::HardwareChange change) { hardwareChanged(change); });
    // Settings changes are looked at on the next turn of the main loop, when the settings
    // object already holds the new value.
    std::weak_ptr<MicRouter*> weak = self_;
    // Runs inside the settings notification and so does no more than post; the posted step
    // captures the weak pointer, not the router itself.
    auto later = [this, weak] {
        mainLoop_.post([weak] {
            if (auto self = weak.lock()) (*self)->refresh("settings");
        });
    };
    using foundation::Delivery;
    subscriptions_.push_back(settings_.microphoneUID.subscribe([later](const std::string&) { later(); }, Delivery::immediate));
    subscriptions_.push_back(settings_.micOrder.subscribe([later](const std::vector<MicKind>&) { later(); }, Delivery::immediate));
    subscriptions_.push_back(settings_.headphonesForPower.subscribe([later](const bool&) { later(); }, Delivery::immediate));
    refresh("launch");
}

// A lid change needs one refresh. A device change gets a second look, because the list may still
// be settling: it is scheduled after 1.5 s and runs about 0.25 s later.
void MicRouter::hardwareChanged(coreaudio::HardwareChange change) {
    if (change == coreaudio::HardwareChange::lid) {
        scheduleRefresh("lid");
        return;
    }
    appLog("mic devices: the sound server says the device list or default input changed");
    scheduleRefresh("devices");
    std::weak_ptr<MicRouter*> weak = self_;
    mainLoop_.postAfter(againDelay, [weak] {
        if (auto self = weak.lock()) (*self)->scheduleRefresh("devices, again");
    });
}

// Dropping the pending refresh first turns a burst into one: events at 0, 0.1 and 0.2 s lead to a
// single refresh at about 0.45 s, logged with the last reason.
void MicRouter::scheduleRefresh(std::string reason) {
    pending_.invalidate();
    std::weak_ptr<MicRouter*> weak = self_;
    pending_ = mainLoop_.postAfter(refreshDelay, [weak, reason = std::move(reason)] {
        if (auto self = weak.lock()) (*self)->refresh(reason);
    });
}

// The headset check reads the stored inputs, so it has to come after they have been replaced.
void MicRouter::refresh(const std::string& reason) {
    apply(quendra::inputDevices(hardware_), quendra::defaultInputUID(hardware_), quendra::isLidClosed(hardware_), reason);
    checkBluetoothHeadsets();
}

void MicRouter::apply(std::vector<MicInput> inputs, std::optional<std::string> defaultUID, bool lidClosed,
                      const std::string& reason) {
    if (inputs != inputs_) {
        std::string list;
        for (const auto& input : inputs) list += (list.empty() ? "" : ", ") + describe(input);
        appLog("mic devices (" + reason + "): " + list);
    }
    // Both routes come from the same snapshot of devices and settings; the second differs by one
    // flag.
    MicRoute::Request request{settings_.microphoneUID.get(), defaultUID, settings_.micOrder.get(), lidClosed, false,
                              settings_.headphonesForPower.get()};
    auto dictation = MicRoute::route(inputs, request);
    request.forPower = true;
    auto power = MicRoute::route(inputs, request);

    // All comparisons with the old state must be made before the members are overwritten below.
    bool changed = inputs != inputs_ || defaultUID != defaultUID_ || lidClosed != lidClosed_;
    inputs_ = std::move(inputs);
    defaultUID_ = std::move(defaultUID);
    lidClosed_ = lidClosed;
    const bool dictationChanged = dictation != dictation_, powerChanged = power != power_;
    dictation_ = std::move(dictation);
    power_ = std::move(power);
    {
        // Updated before anyone is notified, so an observer that asks for the device UID gets the
        // new route. The block releases the lock first, since the lookup takes the same mutex and
        // would otherwise deadlock.
        auto& cache = lastDictationUID();
        std::lock_guard lock(cache.lock);
        cache.uid = dictation_ ? std::optional(dictation_->uid) : std::nullopt;
    }
    // Observers hear of any change, even one that leaves both routes alone, such as plugging in a
    // device that is not picked. The callback below is kept for changes of route.
    if (changed || dictationChanged || powerChanged) changes_.notify();
    if (dictationChanged || powerChanged) {
        appLog("mic route (" + reason + "): dictation " + (dictation_ ? dictation_->name : "system default") +
               ", wake word " + (power_ ? power_->name : "paused") + (lidClosed_ ? ", lid closed" : ""));
        if (onChange) onChange(dictationChanged, powerChanged);
    }
}

void MicRouter::checkBluetoothHeadsets() {
    // Once a headphone microphone is offered, the note about silent headsets no longer applies,
    // and the Bluetooth query is skipped.
    if (MicRoute::anyInputOfKind(inputs_, {MicKind::headphones})) {
        if (!bluetoothHeadsets_.empty()) {
            bluetoothHeadsets_.clear();
            changes_.notify();
        }
        return;
    }
    auto headsets = hardware_.connectedBluetoothHeadsets();
    if (headsets == bluetoothHeadsets_ || headsets.empty()) return;
    std::string names;
    for (const auto& name : headsets) names += (names.empty() ? "" : ", ") + name;
    appLog("mic devices: Bluetooth says " + names + " connected, but no headphone mic is offered");
    bluetoothHeadsets_ = std::move(headsets);
    changes_.notify();
}

std::string MicRouter::deviceUID(const std::string& choice, const coreaudio::AudioHardware& hardware,
                                 const KeyValueStore& defaults) {
    if (choice != MicRoute::automaticChoice) return choice;
    {
        auto& cache = lastDictationUID();
        std::lock_guard lock(cache.lock);
        // Returning the last route avoids querying the hardware. Without one, the lock is released
        // before the slower path starts.
        if (cache.uid) return *cache.uid;
    }
    // The wake-route fields keep their defaults, because this lookup is for dictation.
    MicRoute::Request request{std::string(MicRoute::automaticChoice), quendra::defaultInputUID(hardware),
                              MicKindOrder::order(storedOrderNames(defaults)), quendra::isLidClosed(hardware)};
    auto chosen = MicRoute::route(quendra::inputDevices(hardware), request);
    return chosen ? chosen->uid : std::string();
}

bool MicRouter::choiceIsBluetooth(const std::string& choice, const coreaudio::AudioHardware& hardware,
                                  const KeyValueStore& defaults) {
    std::string uid = deviceUID(choice, hardware, defaults);
    std::optional<std::string> device = uid.empty() ? std::nullopt : inputDeviceID(hardware, uid);
    // An empty UID, or one that no longer resolves to a device, is judged by the default input
    // instead.
    if (!device) device = quendra::defaultInputUID(hardware);
    if (!device) return false;
    for (const auto& candidate : hardware.devices())
        if (candidate.uid == *device) return isBluetoothTransport(candidate.transport);
    // A device that is not in the hardware list counts as not Bluetooth.
    return false;
}

void MicRouter::forgetLastDictationUID() {
    auto& cache = lastDictationUID();
    std::lock_guard lock(cache.lock);
    cache.uid.reset();
}

std::string MicRouter::noMicText() const {
    return noMicText(inputs_, settings_.headphonesForPower.get(), lidClosed_);
}

}  // namespace quendra
