#pragma once
// The What's New window (Qt 6 Widgets over WhatsNew's texts): the heading, the three items, the
// tour hint, "Don't show this again" (stored under "whatsNewOptOut" the moment it changes) and
// the Close and Take the quick tour buttons. One window per run, kept once made, not resizable,
// placed 24 pt from the right and 16 pt below the top of the main screen's free area at every
// showing, shown without taking the keyboard unless asked. Qt stays out of this header.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace quendra {

class KeyValueStore;
class Settings;

namespace WhatsNewView {

struct Context {
    Settings& settings;               // the wake phrase and whether listening is on
    KeyValueStore& defaults;          // "whatsNewOptOut"
    std::function<void()> openTour;   // the setup window in its tour flow
};
// Fixed values for the preview images.
struct Preview {
    std::string wake;
    bool listening = false;
};

// The view; `close` is what Close does (the tour closes too, then opens the tour).
std::unique_ptr<QWidget> make(const Context& context, const std::optional<std::string>& from,
                              const std::optional<Preview>& preview, std::function<void()> close);

void showWindow(const Context& context, const std::optional<std::string>& from, bool activate);
// The window once made; none before the first showing.
QWidget* window();

// Writes "whats-new<suffix>.png" and "whats-new-existing-no-version<suffix>.png" into `folder`,
// drawn in the appearance ("light" or "dark"); throws std::runtime_error when one cannot be written.
void previewStates(const Context& context, const std::filesystem::path& folder, const std::string& appearance,
                   const std::string& suffix);

}  // namespace WhatsNewView
}  // namespace quendra
