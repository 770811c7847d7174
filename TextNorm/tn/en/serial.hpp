#pragma once
// The pass of short codes and rates made of letters, digits, a few symbols and the separators
// "-" and "/", which stay: "MP3" gives "MP three", "A380" "A three eight zero", "A300" "A three
// hundred", "COVID-19" "COVID-nineteen", "24/7" "twenty four/seven", "#1" "hash one", and a count
// per letter, "5/h", "five per H". Upper-case letters ending in 0, 1 or 2 ("F1", "AB2") are left
// alone.
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::serial {

std::optional<std::string> parse(std::string_view text);

// Appends the words of one piece between separators; false when a character of it has no
// reading (or a number meant as a cardinal exceeds the signed 64-bit range).
bool code_piece_words(std::string_view piece, std::string& output);

}  // namespace textnorm::tn::en::serial
