/*
 * Supplies the texts of the panel. The forms without a parameter hand the shared system process to
 * the others, so the "dev" fallback applies either way.
 */
#include "Sources/Quendra/SettingsWindow/AboutPanel.hpp"

#include "Platform/Foundation/ProcessInfo.hpp"

namespace quendra::AboutPanel {
namespace {

std::string orDev(const std::string& text) { return text.empty() ? "dev" : text; }

}  // namespace

// The bundle information is asked for on each call; nothing is kept here between calls.
std::string version(const foundation::ProcessInfo& process) { return orDev(process.bundle().shortVersion); }
std::string version() { return version(foundation::SystemProcessInfo::shared()); }

std::string buildNumber(const foundation::ProcessInfo& process) { return orDev(process.bundle().buildNumber); }
std::string buildNumber() { return buildNumber(foundation::SystemProcessInfo::shared()); }

// The two literals join into one string, whose only line break is the one written at the end of
// the first.
std::string acknowledgements() {
    return "Speech recognition: NVIDIA's Parakeet TDT 0.6B v3 (nvidia/parakeet-tdt-0.6b-v3),\n"
           "licensed under CC-BY-4.0, made into its model set on this computer.";
}

}  // namespace quendra::AboutPanel
