#include "Sources/Quendra/Vocabulary/BrowserURL.hpp"

namespace quendra::BrowserURL {

const std::set<std::string>& browsers() {
    static const std::set<std::string> identifiers{
        "com.apple.Safari",
        "com.apple.SafariTechnologyPreview",
        "com.google.Chrome",
        "com.google.Chrome.beta",
        "com.google.Chrome.dev",
        "com.google.Chrome.canary",
        "company.thebrowser.Browser",
        "company.thebrowser.dia",
        "com.brave.Browser",
        "com.brave.Browser.beta",
        "com.brave.Browser.nightly",
        "com.microsoft.edgemac",
        "com.microsoft.edgemac.Beta",
        "com.microsoft.edgemac.Dev",
        "org.mozilla.firefox",
        "org.mozilla.firefoxdeveloperedition",
        "org.mozilla.nightly",
        "com.vivaldi.Vivaldi",
        "com.operasoftware.Opera",
        "org.chromium.Chromium",
        // The same browsers' desktop-file ids on Linux; Debian ships Firefox as "firefox-esr".
        "firefox",
        "firefox-esr",
        "google-chrome",
        "chromium",
        "brave-browser",
        "microsoft-edge",
        "vivaldi-stable",
        "opera",
    };
    return identifiers;
}

}  // namespace quendra::BrowserURL
