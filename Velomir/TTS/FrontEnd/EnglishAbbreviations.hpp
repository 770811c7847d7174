#pragma once
// The abbreviations whose reading English decides by their neighbours, spelled out before the
// text-normalization library's grammars read the rest: a title before a name ("Dr. Lee" is
// Doctor Lee, "St. Paul" Saint Paul, "Ms. Ortiz" Miz Ortiz) and a street designator after a
// street's name or an ordinal ("Elm St." is Elm Street, "Park Dr." Park Drive, "5th Ave." 5th
// Avenue). The designators are the common ones of the postal service's standard suffix
// abbreviations. A title's point goes; a designator's point stays where it also ends the
// sentence. An abbreviation neither neighbour decides is left as written.
#include <string>
#include <string_view>

namespace velomir {

// The text with those abbreviations read. Never fails; linear in the text's length.
std::string expandingAbbreviationsByContext(std::string_view text);

}  // namespace velomir
