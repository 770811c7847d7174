#pragma once
// The JSON side files of the user's lists in the application folder (<Application Support>/
// Quendra). A file is read whole: a missing, unreadable or undecodable file reads as an empty
// list. So that one bad record does not cost the user the whole list, a file that existed but
// could not be read is copied aside (as "<name>.unreadable", numbered when that exists) before
// the next save replaces it, and the application log gets one line. Saves are atomic; a save
// that cannot be encoded or written leaves the file as it was.
#include "Platform/Foundation/JSONWriter.hpp"

#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <set>
#include <string>
#include <vector>

namespace quendra {

class SideFiles {
public:
    explicit SideFiles(std::filesystem::path folder);
    // The application folder, created (with its parents) on the first call.
    static SideFiles& shared();
    static std::filesystem::path appFolder();

    const std::filesystem::path& folder() const noexcept { return folder_; }

    template <class Record>
    std::vector<Record> loadList(const std::string& name) {
        std::vector<Record> list;
        bool whole = readArray(name, [&](const nlohmann::json& item) {
            list.push_back(Record::fromJSON(item));
        });
        if (!whole) list.clear();
        return list;
    }

    // saveJSON for a list of records and for one record.
    template <class Record>
    void saveJSON(const std::vector<Record>& list, const std::string& name) {
        write(name, [&](foundation::JSONWriter& writer) {
            writer.beginArray();
            for (const auto& record : list) record.writeJSON(writer);
            writer.endArray();
        });
    }
    template <class Record>
    void saveJSON(const Record& record, const std::string& name) {
        write(name, [&](foundation::JSONWriter& writer) { record.writeJSON(writer); });
    }

private:
    // Calls `each` for every element of the file's array; false when the file is missing or
    // anything failed (a failure on an existing file marks it to be kept aside).
    bool readArray(const std::string& name, const std::function<void(const nlohmann::json&)>& each);
    void write(const std::string& name, const std::function<void(foundation::JSONWriter&)>& encode);
    void keepAside(const std::string& name);  // under mutex_

    std::filesystem::path folder_;
    std::mutex mutex_;
    std::set<std::string> unreadable_;
};

}  // namespace quendra
