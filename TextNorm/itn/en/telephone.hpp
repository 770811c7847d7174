#pragma once
// Digit strings spoken digit by digit, as written: telephone numbers grouped by their length
// ("five five five one two three four" is written "555-1234", ten digits "202-555-1234", "plus
// forty four two zero seven …" "+44 207-…"), dotted numbers ("one nine two dot one six eight dot
// zero dot one" "192.168.0.1"), social security numbers ("ssn one two … nine" "ssn is
// 123-45-6789") and codes of spelled letters and numbers ("u s b three" "USB 3", "one two three
// a b c" "123abc"). A telephone number is read only when every word of the text is a number word
// ("double" and "triple" included); a text with other words is none.
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::en {
namespace telephone {

std::optional<std::string> parse(std::string_view text);
// A number said after "plus", digit by digit, with its country code and a national number of
// seven digits or more ("plus one four one five …" "+1 415-555-0123"); nothing for any other
// text. The sentence road reads telephone numbers only in this form, where "plus" says what the
// digits are.
std::optional<std::string> parse_international(std::string_view text);

}  // namespace telephone

// A spoken telephone number, lower-case and trimmed, grouped by its digit count, with its country
// code after "plus".
std::optional<std::string> format_phone_number(std::string_view text);
// The digits spoken words say ("double five" 55, "twenty three" 23); nothing for no digits or a
// word that says none.
std::optional<std::string> spoken_digits(std::string_view text);
bool is_tens_word(std::string_view word);
bool is_teen_word(std::string_view word);
// Whether spelled letters make an acronym written in capitals ("usb", "cpu"), and how it is
// written ("USB").
bool is_upper_acronym(std::string_view letters);
std::string upper_acronym(std::string_view letters);

}  // namespace textnorm::itn::en
