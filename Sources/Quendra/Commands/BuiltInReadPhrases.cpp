/*
 * Holds the fixed read requests in one list, built on the first call and returned by reference.
 */
#include "Sources/Quendra/Commands/BuiltInReadPhrases.hpp"

namespace quendra::ReadAloud {

const std::vector<std::string>& builtInReadPhrases() {
    // Keep entries in lower case, without punctuation and with single blanks: the practice verdict
    // compares them unchanged with heard text in that form.
    static const std::vector<std::string> phrases{
        "read it out", "read it out loud", "read it aloud", "read that out", "read that out loud",
        "read that aloud", "read this out", "read this out loud", "read this aloud", "read aloud",
        "read out loud", "read out the response", "read out the reply", "read the response", "read the reply",
        "read me the response", "read me the reply", "say last", "read last", "say last post",
        "say the last post", "read last post", "read the last post", "read the latest post"};
    return phrases;
}

}  // namespace quendra::ReadAloud
