#pragma once
// `quendra --read-aloud-audit <file>`: for every text of a Texts file, one JSON line with its
// index and its spoken form with the non-speech rewriting off and on, so a change to the
// rewriting can be read over a corpus from a terminal.
#include <string>
#include <vector>

#include "Platform/Foundation/Dates.hpp"
#include "Sources/Quendra/Shell/Texts.hpp"

namespace foundation {
class TimeZone;
}

namespace quendra {

// {"i":0,"off":"...","on":"..."}: keys sorted, "/" written plainly.
std::vector<std::string> readAloudAuditLines(const Texts& texts, const foundation::TimeZone& timeZone,
                                             foundation::Date now);
int runReadAloudAuditMode(const std::vector<std::string>& arguments);

}  // namespace quendra
