#pragma once
// The members of a JSON object as they are written in its text, for keeping members a reader
// does not know byte for byte when it writes the object again.
#include <string_view>
#include <vector>

namespace foundation {

struct WrittenMember {
    std::string_view key;    // the key's string literal, quotes and escapes as written
    std::string_view value;  // the value's text as written, without the blanks around it
};

// The top-level members of `objectText`, in order; nothing when the text is not one JSON
// object (the text is only scanned, so give it text a parser has accepted).
std::vector<WrittenMember> writtenMembers(std::string_view objectText);

}  // namespace foundation
