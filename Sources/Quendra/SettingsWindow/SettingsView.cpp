/*
 * Keeps the opener and the latest request in one function-local static, created at first use, so
 * requests can be made before an opener is installed.
 */
#include "Sources/Quendra/SettingsWindow/SettingsView.hpp"

namespace quendra::SettingsView {
namespace {

struct State {
    Opener opener;
    std::optional<SettingsTab> last;
    bool opened = false;
};

State& state() {
    static State value;
    return value;
}

}  // namespace

void open(std::optional<SettingsTab> tab) {
    State& s = state();
    s.last = tab;
    s.opened = true;
    // Called after the request is recorded, so an opener that asks lastRequested() already gets
    // this one.
    if (s.opener) s.opener(tab);
}

void setOpener(Opener opener) {
    state() = State{std::move(opener), std::nullopt, false};
}

std::optional<SettingsTab> lastRequested() { return state().last; }

bool wasOpened() { return state().opened; }

}  // namespace quendra::SettingsView
