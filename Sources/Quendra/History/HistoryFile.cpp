#include "Sources/Quendra/History/HistoryFile.hpp"

#include "Platform/Foundation/FileIO.hpp"

#include <fstream>
#include <nlohmann/json.hpp>

namespace quendra::HistoryFile {

bool hasDictations(const std::filesystem::path& folder) {
    std::ifstream lines(folder / "history.jsonl", std::ios::binary);
    if (lines) {
        char head[4096];
        lines.read(head, sizeof head);
        for (std::streamsize i = 0; i < lines.gcount(); ++i)
            if (head[i] != '\n') return true;
    }
    try {
        auto list = nlohmann::json::parse(foundation::readFileText(folder / "history.json"));
        return list.is_array() && !list.empty();
    } catch (...) {
        return false;
    }
}

}  // namespace quendra::HistoryFile
