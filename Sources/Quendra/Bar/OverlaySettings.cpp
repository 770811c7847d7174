/*
 * Gives the bar closures that read the settings and the microphone choice at the moment of the
 * call, so a changed setting needs no new wiring. They hold references, so the settings, hardware
 * and defaults must outlive them.
 */
#include "Sources/Quendra/Bar/Overlay.hpp"
#include "Sources/Quendra/Capture/MicRouter.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"

namespace quendra {

void Overlay::readSettings(Settings& settings) {
    showsWordCount = [&settings] { return settings.showWordCount.get(); };
    showsLiveSpeed = [&settings] { return settings.trackSpeed.get() && settings.showSpeedOnBar.get(); };
    barPosition = [&settings] { return settings.barPosition.get(); };
    barSpots = [&settings] { return settings.barSpots.get(); };
    saveBarSpot = [&settings](const std::string& key, const BarSpot& spot) {
        // The whole map is copied, changed and written back, which keeps the other keys' spots.
        BarSpot::ByScreen spots = settings.barSpots.get();
        spots[key] = spot;
        settings.barSpots = std::move(spots);
    };
}

void Overlay::readMicrophone(Settings& settings, const coreaudio::AudioHardware& hardware,
                             const KeyValueStore& defaults) {
    bluetoothMic = [&settings, &hardware, &defaults] {
        return MicRouter::choiceIsBluetooth(settings.microphoneUID.get(), hardware, defaults);
    };
}

}  // namespace quendra
