#pragma once
// The LuxTTS G2P's aux file from the hand-made tables of this folder and espeak-ng: the
// phrases and the flag sets as the tables give them, the homographs' readings (each read by
// espeak-ng in a frame that selects it, such as "to record" and "the record", or written out
// where espeak-ng has one reading only), and the names of the letters a to z.
#include "tools/luxttsdata/LexiconBuilder.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace luxttsdata {

// One line of the heteronym table: the word, the reading's tag ("verb", "past" or "noun") and
// its source: a frame of words whose last is read (the word itself or a respelling), or an
// IPA reading between slashes.
struct HeteronymReading {
    std::string word, tag, source;
    std::size_t line = 0;
};

// Tab-separated lines; blank lines and lines starting with "#" are skipped. Throws
// std::runtime_error naming the line when a line is malformed, a tag is unknown, or a word has
// fewer than two readings.
std::vector<HeteronymReading> parseHeteronyms(std::string_view table);

// The words the lexicon must hold for the tables to be read: the flag sets' words and the
// words of the phrases and the homographs, in lower case.
std::vector<std::string> tableWords(std::string_view tablesJSON, const std::vector<HeteronymReading>& heteronyms);

// The aux file's text. Throws std::runtime_error when a frame's reading does not end in the
// word, or when a word's readings all come out the same.
std::string auxJSON(std::string_view tablesJSON, const std::vector<HeteronymReading>& heteronyms,
                    const ReadingSources& sources, SymbolMapper& symbols);

}  // namespace luxttsdata
