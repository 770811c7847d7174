/*
 * Holds the rules behind the two lists: which running apps can be added, how profiles are added,
 * changed and removed, and what the website editor accepts. Settings owns the lists; every change
 * copies one, edits the copy and assigns it back whole, so observers see one finished change. The
 * website side adds a selection and a draft, and a draft reaches Settings only through save().
 */
#include "Sources/Quendra/VocabularyPages/AppsAndWebsitesPane.hpp"

#include "Platform/AppKit/Panels.hpp"
#include "Platform/AppKit/Workspace.hpp"
#include "Platform/Qt/DesktopFileIds.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Settings/AppProfile.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"

#include <algorithm>

namespace quendra {
namespace {

bool isBlank(const std::string& text) { return unicode::trimmedWhitespace(text).empty(); }

}  // namespace

AppsSettings::AppsSettings(Settings& settings, appkit::Workspace& workspace, appkit::Panels& panels,
                           std::string ownIdentifier, std::vector<std::string> applicationFolders)
    : settings_(settings),
      workspace_(workspace),
      panels_(panels),
      ownIdentifier_(std::move(ownIdentifier)),
      applicationFolders_(std::move(applicationFolders)) {}

// Refers to the list inside Settings, so don't hold it across an assignment to appProfiles. The
// methods that change the list take a copy with auto first.
const std::vector<AppProfile>& AppsSettings::profiles() const { return settings_.appProfiles.get(); }

std::vector<AppsSettings::Candidate> AppsSettings::candidates(const std::vector<appkit::RunningApplication>& running,
                                                              const std::vector<AppProfile>& profiles,
                                                              const std::string& ownIdentifier) {
    // Starts with the ids that have profiles and grows with each app kept, so one set rules out
    // both existing profiles and repeats.
    std::set<std::string> taken;
    for (const auto& profile : profiles) taken.insert(profile.bundleID);
    std::vector<Candidate> kept;
    for (const auto& app : running) {
        if (app.activationPolicy != appkit::ActivationPolicy::regular || !app.bundleIdentifier) continue;
        const std::string& id = *app.bundleIdentifier;
        // insert() tests and records in one step. If two processes share an id, the first inserts
        // it and is kept; the second gets false and is skipped.
        if (id == ownIdentifier || !taken.insert(id).second) continue;
        kept.push_back({app.processIdentifier, id, app.localizedName});
    }
    // An app without a name sorts as empty text, ahead of all named ones, although its title shows
    // the id. Equal names stay in running order.
    std::stable_sort(kept.begin(), kept.end(), [](const Candidate& a, const Candidate& b) {
        return a.name.value_or("") < b.name.value_or("");  // byte order: capitals before small letters
    });
    return kept;
}

std::vector<AppsSettings::Candidate> AppsSettings::candidates() const {
    return candidates(workspace_.runningApplications(), profiles(), ownIdentifier_);
}

void AppsSettings::addApp(const std::optional<std::string>& bundleID, const std::optional<std::string>& name) {
    if (!bundleID) return;
    auto list = profiles();
    if (std::any_of(list.begin(), list.end(), [&](const AppProfile& p) { return p.bundleID == *bundleID; })) return;
    AppProfile profile;
    profile.bundleID = *bundleID;
    profile.name = name ? *name : *bundleID;
    list.push_back(std::move(profile));
    settings_.appProfiles = std::move(list);
}

void AppsSettings::chooseApp() {
    appkit::FilePanelOptions options;
    options.types = {"desktop"};
    options.directory = "/usr/share/applications";
    options.prompt = "Add";
    // A cancelled panel gives no file, and a file that yields no app is dropped just as quietly.
    // Duplicates are left to addApp().
    auto file = panels_.runOpenPanel(options);
    if (!file) return;
    auto app = qtdesktop::desktopFileApp(file->string(), applicationFolders_);
    if (!app) return;
    addApp(app->id, app->name);
}

void AppsSettings::remove(const foundation::UUID& id) {
    auto list = profiles();
    std::erase_if(list, [&](const AppProfile& p) { return p.id == id; });
    settings_.appProfiles = std::move(list);
}

void AppsSettings::setOptions(const foundation::UUID& id, const TextOptions& options) {
    auto list = profiles();
    // Only the TextOptions base part is assigned, so the members AppProfile itself declares stay
    // as they were. An unknown id changes no profile.
    for (auto& profile : list)
        if (profile.id == id) static_cast<TextOptions&>(profile) = options;
    settings_.appProfiles = std::move(list);
}

const std::vector<SiteProfile>& WebsitesSettings::profiles() const { return settings_.siteProfiles.get(); }

void WebsitesSettings::openNew() {
    SiteProfile profile;
    // The draft's own id is separate from profile.id, which is the one save() matches on.
    editing_ = SiteDraft{foundation::UUID(), std::move(profile), true};
}

void WebsitesSettings::openEditor(const foundation::UUID& id) {
    const auto& list = profiles();
    auto found = std::find_if(list.begin(), list.end(), [&](const SiteProfile& p) { return p.id == id; });
    if (found == list.end()) return;
    // The draft gets a copy, so edits leave the stored profile alone until save().
    editing_ = SiteDraft{foundation::UUID(), *found, false};
}

void WebsitesSettings::save(SiteProfile profile) {
    const auto domain = SiteProfile::normalizedDomain(profile.domain);
    // A domain that can't be normalised is stored as given.
    if (domain) profile.domain = *domain;
    auto list = profiles();
    auto same = std::find_if(list.begin(), list.end(), [&](const SiteProfile& p) { return p.id == profile.id; });
    // Tried only for an id not in the list. If slack.com is stored under id A and a new profile B
    // normalises to slack.com, B takes over A's entry and id, and the list doesn't grow.
    if (same == list.end() && domain)
        same = std::find_if(list.begin(), list.end(),
                            [&](const SiteProfile& p) { return SiteProfile::normalizedDomain(p.domain) == domain; });
    if (same != list.end()) {
        profile.id = same->id;
        *same = profile;
    } else {
        list.push_back(profile);
    }
    // profile was copied into the list, not moved, because its id is still needed for the
    // selection.
    settings_.siteProfiles = std::move(list);
    selected_ = profile.id;
}

void WebsitesSettings::remove(const std::set<foundation::UUID>& ids) {
    auto list = profiles();
    std::erase_if(list, [&](const SiteProfile& p) { return ids.count(p.id) > 0; });
    settings_.siteProfiles = std::move(list);
    // A selected site that wasn't removed stays selected.
    if (selected_ && ids.count(*selected_)) selected_.reset();
}

std::string WebsitesSettings::shownDomain(const SiteProfile& profile) {
    return SiteProfile::normalizedDomain(profile.domain).value_or(profile.domain);
}

// A shown domain of slack.com gives S; an empty one gives an empty badge, since front() needs at
// least one character.
std::string WebsitesSettings::badge(const SiteProfile& profile) {
    const auto characters = unicode::characters(shownDomain(profile));
    return characters.empty() ? std::string() : unicode::uppercased(characters.front());
}

namespace SiteEditor {

std::string title(bool isNew) { return isNew ? "Add a website" : "Edit website"; }
std::string confirmTitle(bool isNew) { return isNew ? "Add" : "Save"; }
// The same test as in note(), so for text that isn't blank the "Matches" note appears exactly when
// confirming is possible.
bool canConfirm(const std::string& domain) { return SiteProfile::normalizedDomain(domain).has_value(); }

std::string note(const std::string& domain) {
    // Checked first, so an untouched field shows the hint and not the error.
    if (isBlank(domain)) return "Any address from the site works. Subdomains count (acme.slack.com matches slack.com).";
    auto normalized = SiteProfile::normalizedDomain(domain);
    if (!normalized) return "That isn't a website address. Try something like slack.com.";
    return "Matches " + *normalized + " and its subdomains.";
}

}  // namespace SiteEditor

}  // namespace quendra
