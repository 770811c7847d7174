#pragma once
// Spoken e-mail addresses, web addresses and dotted names as written: "jo at ab dot c" is written
// "jo@ab.c", "h t t p s colon slash slash ab dot c" "https://ab.c", "w w w dot ab dot c"
// "www.ab.c", "ab dot c" "ab.c". Words are joined without spaces and keep their case; a spelled
// letter takes the word after it ("x ray" gives "xray"); a stop word such as "is" ends the address
// and the rest is copied ("ab dot cd is great" gives "ab.cd is great").
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::en {
namespace electronic {

std::optional<std::string> parse(std::string_view text);
// The pass over a span of a sentence: only when the address is the whole span, with no stop word
// and no two plain words side by side in it ("send it to jo at ab dot cd please" is no address;
// its span "jo at ab dot cd" is one).
std::optional<std::string> parse_span(std::string_view text);

}  // namespace electronic

// The characters spoken words of a host name or path stand for; possibly empty.
std::string address_part(std::string_view text);

}  // namespace textnorm::itn::en
