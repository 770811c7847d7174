#pragma once
// What the shell's launch makes; it lives as long as the shell. Private to the shell's files.
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/TimerHandle.hpp"
#include "Sources/Quendra/Capture/MicRouter.hpp"
#include "Sources/Quendra/Commands/SendPhraseOffer.hpp"
#include "Sources/Quendra/Help/LiveSettingsLog.hpp"
#include "Sources/Quendra/Shell/AppDelegate.hpp"
#include "Sources/Quendra/Shell/ApplicationShell.hpp"
#include "Sources/Quendra/Shell/LinkRouter.hpp"
#include "Sources/Quendra/Shell/ShellMenus.hpp"
#include "Sources/Quendra/Shell/SpeechModelLoading.hpp"

namespace quendra {

struct ApplicationShell::Parts {
    std::shared_ptr<appkit::StatusItem> item;
    std::shared_ptr<appkit::Menu> menu = std::make_shared<appkit::Menu>("Quendra");
    std::shared_ptr<StatusMenuWatch> menuWatch;
    std::unique_ptr<MicRouter> router;
    std::unique_ptr<SpeechModelLoading> model;
    std::unique_ptr<AppDelegate> delegate;
    std::unique_ptr<LinkRouter> links;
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
