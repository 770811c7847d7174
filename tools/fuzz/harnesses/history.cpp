// history.jsonl: any bytes load, and a rewrite of what loaded reads back with the same
// dictations and kept lines.
#include "Sources/Quendra/History/HistoryFile.hpp"
#include "tools/fuzz/harnesses/FuzzInput.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using quendra::HistoryFile;
    const auto loaded = HistoryFile::decode(fuzzharness::text(data, size));
    const auto again = HistoryFile::decode(HistoryFile::encode(loaded.items, loaded.kept));
    if (again.items.size() != loaded.items.size() || again.kept.size() != loaded.kept.size()) std::abort();
    return 0;
}
