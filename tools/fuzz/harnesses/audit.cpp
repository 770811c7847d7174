// The texts file of `--read-aloud-audit`: it decodes to texts or is refused with the reading
// error, and every text it holds gives its audit line, one line of JSON.
#include "Platform/Foundation/Calendar/TimeZone.hpp"
#include "Platform/Foundation/JSONReading.hpp"
#include "Sources/Quendra/Shell/ReadAloudAudit.hpp"
#include "tools/fuzz/harnesses/FuzzInput.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quendra::Texts texts;
    try {
        texts = quendra::Texts::decode(fuzzharness::text(data, size));
    } catch (const foundation::JSONReadError&) {
        return 0;
    }
    static const auto utc = foundation::TimeZone::utc();
    const auto lines = quendra::readAloudAuditLines(texts, utc, std::chrono::sys_days(std::chrono::year(2026) / 12 / 31));
    if (lines.size() != texts.texts.size()) std::abort();
    for (const auto& line : lines)
        if (line.find('\n') != std::string::npos || nlohmann::json::parse(line, nullptr, false).is_discarded()) std::abort();
    return 0;
}
