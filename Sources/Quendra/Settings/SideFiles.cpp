/*
 * Reads, merges and writes the JSON side files beneath the typed templates of the class. Saving a
 * list runs from readText through decode and merge to replace, and ends in saved or failed. The
 * merge works on ids and JSON text alone, so it needs no knowledge of a record's type. The state
 * in lists_ carries what was last seen of a file from one save to the next, and is used under
 * mutex_. saveBeforeQuit gives failed saves a last try.
 */
#include "Sources/Quendra/Settings/SideFiles.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/Folders.hpp"
#include "Sources/Quendra/Basics/AppFileRead.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace quendra {

SideFiles::SideFiles(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::filesystem::path SideFiles::appFolder() {
    // Worked out at every call, as the folders are: a process that moves its home (a test) finds
    // its files in the new one.
    auto path = foundation::Folders::applicationSupport() / "Quendra";
    std::error_code error;
    std::filesystem::create_directories(path, error);  // a failure shows later as no files
    return path;
}

SideFiles& SideFiles::shared() {
    static SideFiles files(appFolder());
    return files;
}

std::optional<std::string> SideFiles::readText(const std::string& name) const {
    // What stands in the list's place and cannot be read (a folder, a pipe, a file past the
    // bound) goes aside, so the save goes on; what can be neither read nor moved stops it.
    auto text = readForLoading(name);
    // Throwing ends the save before anything is replaced; saveJSON catches it and keeps the change
    // for a retry.
    if (!text) throw std::runtime_error(name + " can be neither read nor moved aside");
    return std::move(*text);
}

// A missing file and a broken one both come back with parsed false; they differ in text, which
// only the broken one has, and so only that one counts as dropping something. In a list of three
// whose second element throws, keyed gets two entries and undecoded is 1.
SideFiles::FileState SideFiles::decode(std::optional<std::string> text,
                                       const std::function<Keyed(const nlohmann::json&)>& each) {
    FileState file;
    file.text = std::move(text);
    if (!file.text) return file;
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(*file.text);
    } catch (const nlohmann::json::exception&) {
        return file;
    }
    if (!document.is_array()) return file;
    file.parsed = true;
    for (const auto& item : document) {
        try {
            // An element that throws adds nothing to keyed, which keeps its positions equal to
            // those of the typed records; the indexes from merge are used on both.
            file.keyed.push_back(each(item));
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            ++file.undecoded;  // the others still load; the file is kept aside before it is replaced
        }
    }
    return file;
}

// Unlike for a list, a missing file counts as parsed. The flag is set after the decoding, so a
// throw leaves it false.
SideFiles::FileState SideFiles::decodeRecord(std::optional<std::string> text,
                                             const std::function<void(const nlohmann::json&)>& decode) {
    FileState file;
    file.text = std::move(text);
    try {
        if (file.text) decode(nlohmann::json::parse(*file.text));
        file.parsed = true;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
    }
    return file;
}

// Example: base A, B, C; ours B edited, then A; file A edited elsewhere, B, C, D. B is picked from
// ours, A from the file's index 0, and D from index 3 at the end. C stays out because base knows
// it and ours does not. A record edited on both sides is taken from ours.
std::vector<SideFiles::Pick> SideFiles::merge(const std::vector<Keyed>& base,
                                              const std::vector<Keyed>& ours,
                                              const std::vector<Keyed>& file) {
    using Forms = std::vector<std::string_view>;
    // The views point into the three arguments, which must not change during the merge; the picks
    // returned hold indexes only.
    std::unordered_map<std::string_view, Forms> baseForms, ourForms;
    for (const auto& record : base) baseForms[record.key].push_back(record.form);
    for (const auto& record : ours) ourForms[record.key].push_back(record.form);
    std::unordered_map<std::string_view, std::vector<std::size_t>> inFile;
    for (std::size_t j = 0; j < file.size(); ++j) inFile[file[j].key].push_back(j);

    std::vector<Pick> picks;
    std::unordered_set<std::string_view> placed;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        std::string_view key = ours[i].key;
        auto before = baseForms.find(key);
        // All forms under an id are compared together, in order, so one edited duplicate makes
        // each of them come from ours. When they are unchanged, placed lets the file's versions in
        // only once, however often the id occurs.
        if (before == baseForms.end() || before->second != ourForms[key]) {
            picks.push_back({true, i});  // added or edited here
        } else if (placed.insert(key).second) {
            // Left alone here: the file's version, wherever this list has it.
            if (auto found = inFile.find(key); found != inFile.end())
                for (std::size_t j : found->second) picks.push_back({false, j});
        }
    }
    for (std::size_t j = 0; j < file.size(); ++j)
        if (!baseForms.count(file[j].key) && !ourForms.count(file[j].key))
            picks.push_back({false, j});  // added elsewhere
    return picks;
}

void SideFiles::replace(const std::string& name, const std::string& text, ListState& state,
                        const FileState& current) {
    auto path = folder_ / name;
    // The text last copied is remembered, so a retry over the same unreadable file does not make
    // another copy.
    if (current.dropsSomething() && current.text != state.keptAside) {
        // Without a copy the save would destroy the only trace of the records it could not read.
        std::filesystem::path copy;
        try {
            copy = foundation::copyAside(path, "unreadable");
        } catch (const std::exception& error) {
            throw std::runtime_error(std::string("could not keep the unreadable file aside: ") + error.what());
        }
        // Noted before the write below, which may still fail after the copy was made.
        state.keptAside = current.text;
        std::string what = !current.parsed ? name + " could not be read; kept it as "
                           : current.undecoded == 1
                               ? "1 record of " + name + " could not be read; kept the file as "
                               : std::to_string(current.undecoded) + " records of " + name +
                                     " could not be read; kept the file as ";
        appLog("side files: " + what + copy.filename().string() + " before saving the list again");
    }
    foundation::writeFileAtomically(path, text, 0600);
}

std::optional<std::optional<std::string>> SideFiles::readForLoading(const std::string& name) const {
    AppFileRead read = readAppFile(folder_ / name, kListFileMaximumBytes, name);
    switch (read.outcome) {
    case AppFileRead::Outcome::read:
        return std::optional<std::string>(std::move(read.text));
    case AppFileRead::Outcome::unreadable:
        return std::nullopt;
    case AppFileRead::Outcome::missing:
    case AppFileRead::Outcome::setAside:
        break;
    }
    // Sets the outer optional around an empty inner one: there is no text, but a save may go on.
    // The nullopt above empties the outer one, which stops it.
    return std::optional<std::string>();
}

bool SideFiles::saved(ListState& state, const std::string& name) {
    if (state.failing) appLog("side files: saved " + name + " again, with the changes kept since");
    state.failing = false;
    // Also frees the copy of the list or record that the retry holds.
    state.retry = nullptr;
    state.unsaved.clear();
    return true;
}

void SideFiles::saveBeforeQuit() {
    struct Waiting {
        std::string name;
        std::function<bool(SideFiles&)> retry;
        std::string unsaved;
    };
    std::vector<Waiting> waiting;
    {
        // The waiting saves are copied out and the lock is released before they run, because each
        // retry calls saveJSON, which takes this same non-recursive mutex.
        std::lock_guard guard(mutex_);
        for (const auto& [name, state] : lists_)
            if (state.failing && state.retry) waiting.push_back({name, state.retry, state.unsaved});
    }
    for (const auto& [name, retry, unsaved] : waiting) {
        if (retry(*this)) continue;  // the save logs its success
        // An empty text means the value could not be encoded, so there is nothing to write beside
        // the file.
        if (unsaved.empty()) {
            appLog("side files: couldn't save " + name + " before quitting, and its list could not be written out; "
                   "the change is lost");
            continue;
        }
        try {
            const auto copy = foundation::writeUnsavedCopy(folder_ / name, unsaved);
            appLog("side files: couldn't save " + name + " before quitting; the list is kept in " +
                   copy.filename().string());
        } catch (const std::exception& error) {
            appLog("side files: couldn't save " + name + " before quitting, nor keep the list beside it (" +
                   std::string(error.what()) + "); the change is lost");
        }
    }
}

// Leaves base as it was, so the next save of the list still finds the change when it merges.
// Returns false for the callers to pass on.
bool SideFiles::failed(ListState& state, const std::string& name, const std::string& reason) {
    if (!state.failing)
        appLog("side files: could not save " + name + " (" + reason +
               "); the change is kept for the next save");
    state.failing = true;
    return false;
}

}  // namespace quendra
