#pragma once
// The Troubleshooting page's view model: the microphone permission, test and notice, the speech
// model's step, the log rows and their actions. Plain C++ over the settings, the microphone
// router and the audio hardware; every 0.5 s (once the page has appeared) it reads the
// permission again, stops a test at 30 s, lists the devices while not testing and checks the
// model's files until the model is ready. A test also stops when the page disappears or any
// window of the application is about to close. Main loop only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/Observers.hpp"
#include "Platform/Foundation/TimerHandle.hpp"
#include "Sources/Quendra/Menu/TroubleshootingTexts.hpp"
#include "Sources/Quendra/Onboarding/MicTest.hpp"
#include "Sources/Quendra/Onboarding/MicVerdict.hpp"
#include "Sources/Quendra/SettingsWindow/MicrophoneSettings.hpp"

namespace appkit {
class Workspace;
}
namespace coreaudio {
class AudioHardware;
}
namespace foundation {
class Dispatcher;
}

namespace quendra {

class KeyValueStore;
class MicRouter;
class Settings;

class TroubleshootingSettings {
public:
    struct Services {
        Settings& settings;
        MicRouter& router;
        coreaudio::AudioHardware& hardware;
        foundation::Dispatcher& dispatcher;
        const KeyValueStore& defaults;
        foundation::NotificationCenter& applicationCenter;  // window news
        appkit::Workspace& workspace;                       // opens the logs
        std::function<bool()> modelOnDisk;                  // speechModelOnDisk
        std::function<void()> runSetup;                     // opens the setup window on its setup flow
        std::function<void()> openPermissionGuide;          // the microphone's privacy settings
    };
    // The rows the settings search can point at.
    static constexpr const char* micAnchor = "trouble.mic";
    static constexpr const char* modelAnchor = "trouble.model";
    static constexpr const char* logAnchor = "trouble.log";
    static constexpr const char* fullLogAnchor = "trouble.fullLog";
    static constexpr const char* setupAnchor = "trouble.setup";
    static constexpr double testLimitSeconds = 30;

    explicit TroubleshootingSettings(Services services);
    ~TroubleshootingSettings();
    TroubleshootingSettings(const TroubleshootingSettings&) = delete;
    TroubleshootingSettings& operator=(const TroubleshootingSettings&) = delete;

    // Events of the page.
    void appeared();
    void disappeared();
    void refresh();

    // Its controls.
    void askForMicrophone();
    void openSystemSettings();
    void startTest();
    void stopTest();
    void chooseMicrophone(const std::string& uid);  // restarts a running test on it
    void tryAgain();                                // logs and posts QuendraRetrySpeechModel
    void openLog();
    void openFullLog();
    void runSetupAgain();

    // What it shows.
    PermissionState permission() const { return permission_; }
    bool testing() const { return testing_; }
    std::optional<bool> modelOnDisk() const { return modelOnDisk_; }
    const MicTest& micTest() const { return micTest_; }

    struct Notice {
        std::string title, text;
        bool operator==(const Notice&) const = default;
    };
    std::optional<Notice> micNotice() const;
    enum class MicRows { allow, denied, check, testRow, noMicrophone };
    MicRows micRows() const;
    MicVerdict verdict() const;
    std::string micName() const;
    TroubleshootingTexts::MicResult micResult() const;
    ModelStep modelStep() const;
    std::string modelDownloadSize() const;  // as the model's status gives it
    std::optional<ModelDownload> modelDownload() const;  // the same
    std::string choice() const;
    // The picker's entries: "Automatic (use my order)", the test's devices, a disconnected choice.
    std::vector<MicrophoneSettings::Choice> microphoneChoices() const;
    std::string fullLogCaption() const;

    // Told at once after any change of what the page shows.
    [[nodiscard]] foundation::Subscription subscribeChanges(std::function<void()> observer);

private:
    PermissionState systemPermission() const;
    bool lidSilencesTestedMicrophone() const;
    void changed() { changes_.notify(); }

    Services services_;
    MicTest micTest_;
    PermissionState permission_;
    bool testing_ = false;
    std::optional<bool> modelOnDisk_;
    foundation::TimerHandle timer_;
    foundation::ObserverList<> changes_;
    std::vector<foundation::Subscription> subscriptions_;
    foundation::ObserverToken windowWillClose_;
};

}  // namespace quendra
