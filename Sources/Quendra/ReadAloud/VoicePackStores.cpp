// The voice pack stores by engine name, and the size of what lies on disk.
#include "Sources/Quendra/ReadAloud/KokoroPacks.hpp"
#include "Sources/Quendra/ReadAloud/PocketPacks.hpp"

#include <map>
#include <memory>
#include <stdexcept>

namespace quendra {

namespace fs = std::filesystem;

// The table is built on the first call and kept until the program ends, so the returned reference
// stays valid and callers share one store per engine. A name that is not in the table throws.
const VoicePackStore& voicePackStore(const std::string& engine) {
    static const std::map<std::string, std::shared_ptr<const VoicePackStore>, std::less<>> stores{
        {"pocket", std::make_shared<PocketPacks>()},
        {"kokoro", std::make_shared<KokoroPacks>()},
    };
    const auto found = stores.find(engine);
    if (found == stores.end()) throw std::out_of_range("no voice packs for " + engine);
    return *found->second;
}

std::optional<std::int64_t> sizeOnDisk(const fs::path& path) {
    std::error_code error;
    const auto status = fs::status(path, error);
    // A missing path gives nullopt rather than 0, so a caller can tell "not there" from "empty".
    if (error || !fs::exists(status)) return std::nullopt;
    if (fs::is_regular_file(status)) return static_cast<std::int64_t>(fs::file_size(path, error));
    std::int64_t total = 0;
    // When opening or advancing the iterator fails, the loop ends and the total holds what was
    // added up to then.
    for (fs::recursive_directory_iterator it(path, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error)) total += static_cast<std::int64_t>(it->file_size(error));
    return total;
}

}  // namespace quendra
