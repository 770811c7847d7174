/*
 * Maps each settings page to its title and a symbol name. The switches have no default, so a
 * compiler can warn when a new page is left out of one. The views point at string literals, which
 * live for the whole run.
 */
#include "Sources/Quendra/SettingsWindow/SettingsTab.hpp"

namespace quendra {

std::string_view title(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::general: return "General";
    case SettingsTab::microphone: return "Microphone";
    case SettingsTab::voice: return "Voice Commands";
    case SettingsTab::apps: return "Apps & Websites";
    case SettingsTab::dictionary: return "Dictionary";
    case SettingsTab::snippets: return "Snippets";
    case SettingsTab::speed: return "Your Speed";
    case SettingsTab::privacy: return "Privacy";
    case SettingsTab::agents: return "AI Agents";
    case SettingsTab::troubleshooting: return "Troubleshooting";
    }
    // Reached for a value that is no enumerator, such as a number cast to SettingsTab; the caller
    // then gets an empty view.
    return {};
}

// The sidebar takes its symbols from pageSymbol() in SettingsWindow.cpp instead, where the
// microphone page is "mic.fill" and not "mic", so a change here does not alter its rows.
std::string_view icon(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::general: return "gearshape";
    case SettingsTab::microphone: return "mic";
    case SettingsTab::voice: return "waveform";
    case SettingsTab::apps: return "square.grid.2x2";
    case SettingsTab::dictionary: return "character.book.closed";
    case SettingsTab::snippets: return "text.insert";
    case SettingsTab::speed: return "gauge.with.dots.needle.67percent";
    case SettingsTab::privacy: return "hand.raised";
    case SettingsTab::agents: return "sparkles";
    case SettingsTab::troubleshooting: return "wrench.and.screwdriver";
    }
    return {};
}

}  // namespace quendra
