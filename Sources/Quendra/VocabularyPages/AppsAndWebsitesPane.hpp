#pragma once
// The Apps and Websites page's two lists without a display. `AppsSettings`: the app profiles,
// the apps the "Add App" menu offers (running apps with windows, by desktop-file id, never this
// one, none that has a profile) and "Choose from Applications…" (a .desktop file). Every change
// assigns `Settings::appProfiles`, which writes app-profiles.json. `WebsitesSettings`: the
// website profiles, edited on a copy in the editor and stored only by its "Add" or "Save" and by
// a removal (site-profiles.json). Main loop.
#include "Platform/Foundation/UUID.hpp"
#include "Sources/Quendra/Settings/SiteProfile.hpp"
#include "Sources/Quendra/Settings/TextOptions.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace appkit {
class Panels;
class Workspace;
struct RunningApplication;
}  // namespace appkit

namespace quendra {

class Settings;
struct AppProfile;

class AppsSettings {
public:
    struct Candidate {
        int32_t processIdentifier = 0;
        std::string bundleID;
        std::optional<std::string> name;
        std::string title() const { return name ? *name : bundleID; }
        bool operator==(const Candidate&) const = default;
    };

    // `ownIdentifier` is this application's desktop-file id; `applicationFolders` are where
    // desktop files are installed (their ids are paths under them).
    AppsSettings(Settings& settings, appkit::Workspace& workspace, appkit::Panels& panels, std::string ownIdentifier,
                 std::vector<std::string> applicationFolders);

    const std::vector<AppProfile>& profiles() const;
    // Regular apps, not this one, none with a profile, the first of each id, sorted by name
    // (plain character codes: capitals first).
    static std::vector<Candidate> candidates(const std::vector<appkit::RunningApplication>& running,
                                             const std::vector<AppProfile>& profiles, const std::string& ownIdentifier);
    std::vector<Candidate> candidates() const;
    // Nothing without an identifier or when a profile has it already.
    void addApp(const std::optional<std::string>& bundleID, const std::optional<std::string>& name);
    void addCandidate(const Candidate& candidate) { addApp(candidate.bundleID, candidate.name); }
    // "Choose from Applications…": a desktop file from the open panel.
    void chooseApp();
    void remove(const foundation::UUID& id);
    void setOptions(const foundation::UUID& id, const TextOptions& options);

    static constexpr const char* explanation =
        "Set how dictation behaves in particular apps, like all lowercase in WhatsApp and Slack. Anything you don't "
        "set here follows General. Command Mode and snippets aren't changed.";
    static constexpr const char* emptyText = "No apps yet. Add one below.";
    static constexpr const char* chooseTitle = "Choose from Applications\u2026";

private:
    Settings& settings_;
    appkit::Workspace& workspace_;
    appkit::Panels& panels_;
    std::string ownIdentifier_;
    std::vector<std::string> applicationFolders_;
};

// One opening of the website editor.
struct SiteDraft {
    foundation::UUID id;
    SiteProfile profile;
    bool isNew = false;
};

class WebsitesSettings {
public:
    explicit WebsitesSettings(Settings& settings) : settings_(settings) {}

    const std::vector<SiteProfile>& profiles() const;
    const std::optional<foundation::UUID>& selected() const { return selected_; }
    void select(std::optional<foundation::UUID> id) { selected_ = std::move(id); }
    const std::optional<SiteDraft>& editing() const { return editing_; }

    void openNew();
    void openEditor(const foundation::UUID& id);  // nothing for a profile no longer listed
    void closeEditor() { editing_.reset(); }
    // The editor's "Add" or "Save": replaces the profile with its id, else the first with its
    // domain (taking that one's id), else appends; selects it.
    void save(SiteProfile profile);
    void remove(const std::set<foundation::UUID>& ids);

    // A row: the domain shown (normalised when it can be) and its badge letter.
    static std::string shownDomain(const SiteProfile& profile);
    static std::string badge(const SiteProfile& profile);

    static constexpr const char* explanation =
        "Set how dictation behaves on particular websites in a browser, like all lowercase on slack.com. A website's "
        "setting replaces the browser's own app setting on that site; anything you don't set follows General.";
    static constexpr const char* footnote =
        "Optional. With no websites here, a browser follows its own app setting. Works in Safari, Chrome, Arc, Brave, "
        "Edge and Firefox, with Accessibility allowed. Double-click a website to change it.";
    static constexpr const char* emptyText = "No websites yet. Click + to add one.";

private:
    Settings& settings_;
    std::optional<foundation::UUID> selected_;
    std::optional<SiteDraft> editing_;
};

// The editor's texts and rules.
namespace SiteEditor {
std::string title(bool isNew);
std::string confirmTitle(bool isNew);
bool canConfirm(const std::string& domain);
std::string note(const std::string& domain);
inline constexpr const char* placeholder = "e.g. slack.com";
}  // namespace SiteEditor

}  // namespace quendra
