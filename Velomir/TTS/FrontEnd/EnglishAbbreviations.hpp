#pragma once
// The abbreviations whose reading English decides by their neighbours, spelled out before the
// text-normalization library's grammars read the rest: a title before a name ("Dr. Lee" is
// Doctor Lee, "St. Paul" Saint Paul, "Ms. Ortiz" Miz Ortiz) and a street designator after a
// street's name or an ordinal ("Elm St." is Elm Street, "Park Dr." Park Drive, "5th Ave." 5th
// Avenue). The designators are the common ones of the postal service's standard suffix
// abbreviations. Also a day with its point or before a date ("Fri." and "Mon, Jan 5", not "the
// Sun."), a building's or a text's part before its number ("Apt. 3B", "Rm 12", "p. 4", "No. 5"),
// a company's form after its capitalized name ("Acme Inc."), a compass point between the house
// number and the street ("42 W. 5th St."), "w/" and "w/o", and "Fwd:" opening a line. A title's
// point goes; a designator's, a day's and a company form's point stays where it also ends the
// sentence. An abbreviation its neighbours do not decide is left as written.
#include <string>
#include <string_view>

namespace velomir {

// The text with those abbreviations read. Never fails; linear in the text's length.
std::string expandingAbbreviationsByContext(std::string_view text);

}  // namespace velomir
