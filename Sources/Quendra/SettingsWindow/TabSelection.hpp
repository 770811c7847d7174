#pragma once
// The page the Settings window shows: one selection for the run, which the sidebar, a chosen
// search result and every opening of the window set. Observers hear every assignment, also one of
// the page already shown. Main loop only.
#include "Platform/Foundation/Observers.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsTab.hpp"

#include <functional>

namespace quendra {

class TabSelection {
public:
    static TabSelection& shared();  // starts at General

    SettingsTab tab() const { return tab_; }
    void set(SettingsTab tab) {
        tab_ = tab;
        observers_.notify(tab_);
    }

    [[nodiscard]] foundation::Subscription subscribe(std::function<void(const SettingsTab&)> observer) {
        return observers_.subscribe(std::move(observer), foundation::Delivery::immediate);
    }

private:
    SettingsTab tab_ = SettingsTab::general;
    foundation::ObserverList<SettingsTab> observers_;
};

}  // namespace quendra
