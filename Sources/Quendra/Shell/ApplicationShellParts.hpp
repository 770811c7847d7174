#pragma once
// What the shell's launch makes; it lives as long as the shell. Private to the shell's files.
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/TimerHandle.hpp"
#include "Sources/Quendra/Bar/Overlay.hpp"
#include "Sources/Quendra/Capture/MicRouter.hpp"
#include "Sources/Quendra/Commands/SendPhraseOffer.hpp"
#include "Sources/Quendra/Dictation/DictationParts.hpp"
#include "Sources/Quendra/Dictation/ReadingVoiceWait.hpp"
#include "Sources/Quendra/Finishing/LocalModelSettings.hpp"
#include "Sources/Quendra/Help/LiveSettingsLog.hpp"
#include "Sources/Quendra/Hotkey/Hotkey.hpp"
#include "Sources/Quendra/ReadAloud/ReadingSpeaker.hpp"
#include "Sources/Quendra/Shell/AppDelegate.hpp"
#include "Sources/Quendra/Shell/ApplicationShell.hpp"
#include "Sources/Quendra/Shell/LinkRouter.hpp"
#include "Sources/Quendra/Shell/ShellMenus.hpp"
#include "Sources/Quendra/Shell/SpeechModelDownloadLine.hpp"
#include "Sources/Quendra/Shell/SpeechModelLoading.hpp"
#include "Sources/Quendra/Sounds/BarWordNoticeBoard.hpp"
#include "Sources/Quendra/Sounds/SoundPlayback.hpp"

#include <mutex>

namespace quendra {

// The transcriber in use, read by recognitions off the main loop while the main loop may
// replace it.
class TranscriberInUse {
public:
    std::shared_ptr<Transcriber> get() const {
        std::lock_guard lock(mutex_);
        return transcriber_;
    }
    void set(std::shared_ptr<Transcriber> transcriber) {
        std::lock_guard lock(mutex_);
        transcriber_ = std::move(transcriber);
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<Transcriber> transcriber_;
};

struct ApplicationShell::Parts {
    std::shared_ptr<appkit::StatusItem> item;
    std::shared_ptr<appkit::Menu> menu = std::make_shared<appkit::Menu>("Quendra");
    std::shared_ptr<StatusMenuWatch> menuWatch;
    std::unique_ptr<MicRouter> router;
    std::unique_ptr<SpeechModelDownloadLine> downloadLine;  // the model download's progress for the menu
    std::unique_ptr<SpeechModelLoading> model;
    bool readingVoiceReconciled = false;  // its launch check ran
    TranscriberInUse transcriber;
    // The dictation's parts and views; the session the delegate owns works with them.
    std::unique_ptr<DictationParts> dictation;
    std::unique_ptr<Overlay> bar;
    std::unique_ptr<SoundPlayback> sounds;
    std::unique_ptr<BarWordNoticeBoard> notices;
    Speaker* reader = nullptr;  // Read Aloud's
    std::unique_ptr<ReadingVoiceLink> readingVoice;  // what a read for the natural voice waits for
    std::shared_ptr<foundation::Executor> firstUseQueue;
    bool firstUseReady = false;
    // Work posted for later holds this weakly: it does nothing once the shell is gone.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    std::unique_ptr<AppDelegate> delegate;
    std::unique_ptr<Hotkey> hotkey;  // its callbacks reach the delegate's session
    foundation::Subscription hotkeyChoice, barSwitch;
    foundation::ObserverToken noticeWatch, accessibilityWatch, wakeWatch;
    std::unique_ptr<LinkRouter> links;
    std::unique_ptr<LocalModelLink> localModel;  // the rewrite's model server, as the settings choose it
    std::unique_ptr<LiveSettingsLog> settingsLine;
    std::unique_ptr<SendPhraseOffer> sendPhraseOffer;
    std::unique_ptr<DockWatcher> dock;
    foundation::ObserverToken retries;
    foundation::Subscription settingsWatch;
    foundation::TimerHandle whatsNew;
    bool menuUpdatePending = false;
    std::optional<StatusMenu::State> shownState;  // what the menu was last filled from
};

}  // namespace quendra
