#pragma once
// What a language model's rewrite left out of the dictation that carries content. Pure
// functions; the word tables are built once and shared.
#include <string>
#include <string_view>
#include <vector>

namespace quendra {

// The text in lower case, its typographic apostrophes made straight.
std::string loweredWithStraightApostrophes(std::string_view text);
// Whether a lower-case word is one a cleanup drops or adds freely: a filler ("um", "like"), a
// word of a spoken correction ("no wait", "scratch that") or of a spoken list ("bullet", "first",
// "step"), "and", "a", "the".
bool isFreeWord(const std::string& word);
// The words of the rules text that carry content (no free word, no article, pronoun,
// preposition, conjunction, auxiliary or hedge, no number, unit, day, month or name: the fact
// guard's) which the answer left out, in the order said: "shop" of "...coffee for the shop."
// answered without "for the shop". Words a spoken correction or a restarted phrase took back are
// no loss, nor a word the answer writes in another form ("e-mail", "tickets").
std::vector<std::string> droppedContentWords(std::string_view rules, std::string_view tidied);

}  // namespace quendra
