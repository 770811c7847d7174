#pragma once
// A text made sayable before it is read: markdown marks go, a link is said as its text, a web
// address as its host, a path as its last part; in the optimized style also chat headers, hashes,
// ids, ISO stamps, handles and code tokens go and clock times are said naturally. Pure; any thread.
#include <string>
#include <string_view>

#include "Platform/Foundation/Dates.hpp"

namespace foundation {
class TimeZone;
}

namespace quendra::ReadAloud {

// `skip` and not `literal`: optimized; `literal`: as written apart from links, paths and markdown
// marks; neither: markup, code tokens and the final tidying only. `timeZone` and `now` decide how
// stamps are said (today's date and the user's own zone go unsaid).
std::string prepareForSpeech(std::string_view text, bool skip, bool literal, const foundation::TimeZone& timeZone,
                             foundation::Date now);

// Whether a token of seven or more letters, digits, "_" and "-" is machine code: a hash or UUID
// (hex digits and hyphens with a letter and a digit), or letters and digits mixed with a digit
// before a letter ("t_6svlp5gg" is code, "Windows11" is not).
bool looksLikeCode(std::string_view token);

}  // namespace quendra::ReadAloud
