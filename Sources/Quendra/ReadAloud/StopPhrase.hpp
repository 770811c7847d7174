#pragma once
// The stop phrase heard while a text is read ("power stop", "PowerStop", "tower stop"), and whether
// it is only the reading voice heard back saying those words itself. Pure apart from reading the
// command word in force.
#include <optional>
#include <string>
#include <string_view>

namespace quendra::ReadAloud {

// The stop phrase at the end of what was heard, as heard (its words joined by spaces, or the one
// run-together word), when the words before "stop" are the wake phrase or the command word or
// sound like them; trailing "please" and "now" are passed over.
std::optional<std::string> stopCommand(std::string_view heard, std::string_view wakePhrase);

// Whether `phrase` stands in the text being read near the read position (a UTF-16 offset; from
// 400 units before it to 150 after; no position: anywhere), so the microphone heard the reading.
bool isEcho(std::string_view phrase, std::string_view text, std::optional<long> position);

}  // namespace quendra::ReadAloud
