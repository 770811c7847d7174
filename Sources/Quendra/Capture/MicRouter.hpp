#pragma once
// The microphone router: applies the user's choice and order of microphone kinds twice, for
// dictation and for the wake listener ("Power"), and keeps both current while devices come and
// go and the lid opens and shuts, logging every change of devices and routes. Main loop only,
// except `deviceUID`, which any thread may call. The texts that explain the choice are static
// functions of the values they name (MicRouterTexts.cpp).
#include "Platform/Foundation/Observers.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/TimerHandle.hpp"
#include "Sources/Quendra/Capture/MicRoute.hpp"

#include <functional>
#include <memory>

namespace coreaudio {
class AudioHardware;
enum class HardwareChange;
}
namespace foundation {
class MainLoop;
}

namespace quendra {

class KeyValueStore;
class Settings;

class MicRouter {
public:
    // Seconds from the last of a burst of changes to the refresh, and from a device change to
    // its second look.
    static constexpr double refreshDelay = 0.25;
    static constexpr double againDelay = 1.5;

    MicRouter(coreaudio::AudioHardware& hardware, Settings& settings, foundation::MainLoop& mainLoop);
    ~MicRouter();
    MicRouter(const MicRouter&) = delete;
    MicRouter& operator=(const MicRouter&) = delete;

    // Starts watching the hardware and the settings and routes once ("launch"); once only.
    void start();
    // Refreshes `reason` after `refreshDelay`, replacing a refresh already scheduled. Screen
    // changes ("screens") and waking from sleep ("wake from sleep") come this way.
    void scheduleRefresh(std::string reason);
    // Publishes the connected Bluetooth headsets that offer no microphone.
    void checkBluetoothHeadsets();

    // Published state.
    const std::vector<MicInput>& inputs() const { return inputs_; }
    const std::optional<std::string>& defaultUID() const { return defaultUID_; }
    bool lidClosed() const { return lidClosed_; }
    const std::optional<MicInput>& dictation() const { return dictation_; }
    const std::optional<MicInput>& power() const { return power_; }
    const std::vector<std::string>& bluetoothHeadsets() const { return bluetoothHeadsets_; }
    // Told after any published value changed.
    [[nodiscard]] foundation::Subscription subscribeChanges(std::function<void()> observer) {
        return changes_.subscribe(std::move(observer), foundation::Delivery::immediate);
    }
    // Called after a refresh that changed a route: (dictation changed, wake microphone changed).
    std::function<void(bool dictationChanged, bool powerChanged)> onChange;

    // The device UID a recording with `choice` uses: a non-automatic choice as it is (empty for
    // the system default); for "auto" the dictation microphone of the last refresh, or, before
    // one or when it found none, the automatic route worked out now from the hardware and the
    // order stored under "micOrder". Empty when nothing is found.
    static std::string deviceUID(const std::string& choice, const coreaudio::AudioHardware& hardware,
                                 const KeyValueStore& defaults);
    // Whether the microphone a recording with `choice` would use is a Bluetooth device.
    static bool choiceIsBluetooth(const std::string& choice, const coreaudio::AudioHardware& hardware,
                                  const KeyValueStore& defaults);
    // Forgets the dictation UID of the last refresh (a process-wide value); for tests.
    static void forgetLastDictationUID();

    // Texts.
    static std::string reason(const std::optional<MicInput>& dictation, const std::string& choice,
                              const std::vector<MicInput>& inputs, const std::vector<MicKind>& order,
                              const std::vector<std::string>& headsets);
    static std::string shortName(const MicInput& input);
    static std::optional<std::string> micNote(const std::optional<MicInput>& previous,
                                              const std::optional<MicInput>& current,
                                              const std::vector<MicInput>& inputs,
                                              const std::vector<std::string>& headsets);
    struct WakeState {
        bool listening = false;  // wake listening on or being practised
        std::optional<MicInput> power;
        std::vector<MicInput> inputs;
        bool headphonesForPower = true;
        bool lidClosed = false;
        std::vector<std::string> headsets;
    };
    static std::string wakeStatusLine(const WakeState& state, const std::string& quotedWakePhrase, bool naming);
    struct Status {
        std::string title, detail;
        bool operator==(const Status&) const = default;
    };
    static std::optional<Status> powerStatus(const WakeState& state);
    static bool wakeMicMissing(const WakeState& state);
    static std::string noMicText(const std::vector<MicInput>& inputs, bool headphonesForPower, bool lidClosed);
    // noMicText of the published state and the settings.
    std::string noMicText() const;

private:
    void refresh(const std::string& reason);
    void apply(std::vector<MicInput> inputs, std::optional<std::string> defaultUID, bool lidClosed,
               const std::string& reason);
    void hardwareChanged(coreaudio::HardwareChange change);

    coreaudio::AudioHardware& hardware_;
    Settings& settings_;
    foundation::MainLoop& mainLoop_;
    std::vector<MicInput> inputs_;
    std::optional<std::string> defaultUID_;
    bool lidClosed_ = false;
    std::optional<MicInput> dictation_;
    std::optional<MicInput> power_;
    std::vector<std::string> bluetoothHeadsets_;
    bool started_ = false;
    foundation::TimerHandle pending_;
    std::vector<foundation::Subscription> subscriptions_;
    foundation::ObserverToken hardwareListener_;
    foundation::ObserverList<> changes_;
    std::shared_ptr<MicRouter*> self_;  // scheduled work holds this weakly
};

}  // namespace quendra
