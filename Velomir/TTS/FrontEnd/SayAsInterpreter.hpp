#pragma once
// English readings of a short written text as an SSML say-as element asks for them: characters
// ("characters", "spell-out"), a cardinal ("cardinal", "number"), an ordinal, a year, digits, a
// date (with a format such as "mdy" or "dmy"), a clock time or a duration ("time"), a telephone
// number or a fraction. A text a reading cannot use comes back as it was given (trimmed of tabs
// and blanks; the year reading and an unknown kind give back the content untrimmed), except the
// digits and telephone readings, which give the empty text when there is no ASCII digit.
#include <optional>
#include <string>
#include <string_view>

namespace velomir::SayAsInterpreter {

// The words to speak in place of `content`; the kind's letter case and surrounding blanks do
// not matter. Never fails; safe from any thread.
std::string interpret(std::string_view content, std::string_view interpretAs,
                      std::optional<std::string_view> format = std::nullopt);

}  // namespace velomir::SayAsInterpreter
