#pragma once
// The wake phrase as the menu and the microphone texts quote it.
#include <string>
#include <string_view>

namespace quendra::StatusMenu {

// The phrase trimmed of blanks and tabs (line breaks stay), lower-cased, inside curly double
// quotes; an empty phrase quotes the default wake phrase of `commandWord` ("hey quenny" for the
// pet name, else the word).
std::string quotedWakePhrase(std::string_view phrase, std::string_view commandWord);

}  // namespace quendra::StatusMenu
