#pragma once
// The read requests that always count, whatever the user's read phrase is ("read it out", "say
// last post", ...). Hearing them is ReadAloud/ReadPhrase's; the practice verdicts need the list
// as well, so it lives here, below both.
#include <string>
#include <vector>

namespace quendra::ReadAloud {

const std::vector<std::string>& builtInReadPhrases();

}  // namespace quendra::ReadAloud
