/*
 * Turns the heteronym table and the G2P tables' JSON into the aux file's text. parseHeteronyms
 * checks the table's form line by line; its entries then go to tableWords, which collects words,
 * and to auxJSON, which asks the reading sources for sounds and passes them through the symbol
 * mapper. Checks that need the sounds themselves are made in auxJSON, not while parsing. The
 * mapper is shared by reference, so its counts cover the phrases, homographs and letters together.
 */
#include "tools/luxttsdata/AuxBuilder.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

namespace luxttsdata {
namespace {

using nlohmann::json;

// Splits at spaces only; a run of spaces gives no empty pieces, since a piece is kept only when
// end lies past start.
std::vector<std::string> blankSeparated(std::string_view text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = std::min(text.find(' ', start), text.size());
        if (end > start) pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// Changes ASCII capitals only, so the bytes of UTF-8 letters stay as they are.
std::string lowerCase(std::string word) {
    for (auto& c : word)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return word;
}

// A source between slashes is mapped as written, without asking espeak-ng. Otherwise the whole
// frame is read and its last word taken: "the live" read as "ðə lˈaɪv" gives "lˈaɪv".
std::string heteronymReading(const HeteronymReading& entry, const ReadingSources& sources, SymbolMapper& symbols) {
    if (entry.source.size() > 2 && entry.source.front() == '/' && entry.source.back() == '/')
        return symbols.map(entry.source.substr(1, entry.source.size() - 2));
    const auto frame = blankSeparated(entry.source);
    const auto reading = blankSeparated(sources.running(entry.source));
    // The last piece is the wanted word only if espeak-ng kept the words apart. "of the read" read
    // as "ʌvðə ɹˈiːd" has 2 pieces for 3 words and is refused.
    if (reading.size() != frame.size())
        throw std::runtime_error("heteronyms line " + std::to_string(entry.line) + ": espeak-ng reads \"" +
                                 entry.source + "\" as " + std::to_string(reading.size()) + " words");
    return symbols.map(reading.back());
}

const json& member(const json& tables, const char* name) {
    const auto found = tables.find(name);
    if (found == tables.end() || !found->is_object())
        throw std::runtime_error(std::string("the G2P tables have no object \"") + name + "\"");
    return *found;
}

}  // namespace

std::vector<HeteronymReading> parseHeteronyms(std::string_view table) {
    std::vector<HeteronymReading> entries;
    std::map<std::string, std::size_t> readings;
    std::size_t start = 0, line = 0;
    while (start < table.size()) {
        const auto end = std::min(table.find('\n', start), table.size());
        const auto text = table.substr(start, end - start);
        start = end + 1;
        // Counted before the skip below, so reported numbers match the lines of the table with its
        // comments and blanks.
        ++line;
        if (text.empty() || text.front() == '#') continue;
        const auto firstTab = text.find('\t');
        const auto secondTab = firstTab == std::string_view::npos ? firstTab : text.find('\t', firstTab + 1);
        // Exactly two tabs pass: fewer leave secondTab at npos, and a third is found by the second
        // search.
        if (secondTab == std::string_view::npos || text.find('\t', secondTab + 1) != std::string_view::npos)
            throw std::runtime_error("heteronyms line " + std::to_string(line) + ": not word, tag and source");
        HeteronymReading entry{std::string(text.substr(0, firstTab)),
                               std::string(text.substr(firstTab + 1, secondTab - firstTab - 1)),
                               std::string(text.substr(secondTab + 1)), line};
        if (entry.tag != "verb" && entry.tag != "past" && entry.tag != "noun")
            throw std::runtime_error("heteronyms line " + std::to_string(line) + ": unknown tag " + entry.tag);
        if (entry.word.empty() || entry.source.empty())
            throw std::runtime_error("heteronyms line " + std::to_string(line) + ": empty word or source");
        ++readings[entry.word];
        entries.push_back(std::move(entry));
    }
    // Only lines are counted here; whether the readings differ is known once auxJSON has them.
    for (const auto& [word, count] : readings)
        if (count < 2) throw std::runtime_error("heteronym \"" + word + "\" has one reading only");
    return entries;
}

std::vector<std::string> tableWords(std::string_view tablesJSON, const std::vector<HeteronymReading>& heteronyms) {
    const auto tables = json::parse(tablesJSON);
    // The set makes each word appear once and in sorted order.
    std::set<std::string> words;
    for (const auto& [name, set] : member(tables, "flag_sets").items())
        for (const auto& word : set) words.insert(lowerCase(word.get<std::string>()));
    for (const auto& [phrase, entry] : member(tables, "phrases").items())
        for (const auto& word : blankSeparated(phrase)) words.insert(lowerCase(word));
    for (const auto& entry : heteronyms) words.insert(lowerCase(entry.word));
    return {words.begin(), words.end()};
}

std::string auxJSON(std::string_view tablesJSON, const std::vector<HeteronymReading>& heteronyms,
                    const ReadingSources& sources, SymbolMapper& symbols) {
    const auto tables = json::parse(tablesJSON);
    json aux = json::object();
    json phrases = json::object();
    for (const auto& [phrase, entry] : member(tables, "phrases").items()) {
        json mapped = json::object();
        // Only strings are readings to map; other values, such as the flags array, are copied
        // unchanged.
        for (const auto& [name, value] : entry.items())
            mapped[name] = value.is_string() ? json(symbols.map(value.get<std::string>())) : value;
        phrases[phrase] = std::move(mapped);
    }
    aux["phrases"] = std::move(phrases);

    json homographs = json::object();
    // The nested objects come into being at the first entry of a word. The word keeps its case
    // here, unlike in tableWords.
    for (const auto& entry : heteronyms) homographs[entry.word][entry.tag] = heteronymReading(entry, sources, symbols);
    for (const auto& [word, readings] : homographs.items()) {
        std::set<std::string> distinct;
        for (const auto& reading : readings) distinct.insert(reading.get<std::string>());
        // The compared readings are already mapped, so two that differ only in symbols the mapper
        // makes equal count as one. There is at least one reading for each word, so begin() can be
        // read.
        if (distinct.size() < 2)
            throw std::runtime_error("heteronym \"" + word + "\": every reading is " + *distinct.begin());
    }
    aux["homographs"] = std::move(homographs);
    aux["flag_sets"] = member(tables, "flag_sets");

    std::vector<std::string> letters;
    for (char letter = 'a'; letter <= 'z'; ++letter) letters.emplace_back(1, letter);
    // All 26 letters go in one call, and the answers are matched to them by position; at() throws
    // if the list is too short.
    const auto names = sources.clauseFinal(letters);
    json letterNames = json::object();
    for (std::size_t i = 0; i < letters.size(); ++i) letterNames[letters[i]] = symbols.map(names.at(i));
    aux["letters"] = std::move(letterNames);
    return aux.dump(1, ' ', false) + "\n";
}

}  // namespace luxttsdata
