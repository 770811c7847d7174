/*
 * Parses the polyphone list into numbered labels and, for each character, the label numbers it may
 * take. Label numbers are positions in the sorted set of distinct readings, so they are known only
 * once the last line is read. parse therefore collects pairs first and resolves them to numbers in
 * a second pass. The lookups afterwards only read, and answer an unknown character or position
 * with null or nothing instead of throwing.
 */
#include "Velomir/TTS/Mandarin/MandarinPolyphoneCatalog.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <set>

namespace velomir {

MandarinPolyphoneCatalog::LoadError MandarinPolyphoneCatalog::LoadError::malformed(const std::string& reason) {
    return LoadError("POLYPHONIC_CHARS.txt parse error: " + reason);
}

MandarinPolyphoneCatalog MandarinPolyphoneCatalog::parse(std::string_view text) {
    MandarinPolyphoneCatalog catalog;
    std::vector<std::pair<std::string, std::string>> readings;  // (character, reading) in file order
    std::set<std::string> distinct;
    std::size_t from = 0;
    // With <=, a text ending in a line break gives one more, empty line, which is skipped. At the
    // last line `end` is text.size(), so `from` becomes one past it and the loop stops.
    while (from <= text.size()) {
        const std::size_t end = std::min(text.find_first_of("\r\n", from), text.size());
        const std::string line = unicode::trimmedSpaces(text.substr(from, end - from));
        // Moved on before the `continue` below; otherwise a blank or comment line would be read
        // for ever. "\r\n" counts as two breaks with an empty line between them.
        from = end + 1;
        // The empty test has to come first, as front() needs a character. The line is already
        // trimmed, so an indented # also starts a comment.
        if (line.empty() || line.front() == '#') continue;
        const std::size_t separator = line.find_first_of(" \t");
        if (separator == std::string::npos)
            throw LoadError::malformed("expected '<hanzi><sep><bopomofo>', got '" + line + "'");
        const std::string field = line.substr(0, separator);
        const auto characters = unicode::characters(field);
        if (characters.size() != 1) throw LoadError::malformed("expected single hanzi in column 1, got '" + field + "'");
        // Further separators stay in front of the reading and are trimmed here, so two tabs work
        // like one. This trim also removes U+2028, which the trim of the line leaves in place.
        const std::string reading = unicode::trimmedWhitespace(std::string_view(line).substr(separator + 1));
        if (reading.empty()) throw LoadError::malformed("empty bopomofo for '" + characters[0] + "'");
        if (!catalog.charIndex_.contains(characters[0])) {
            // The index is the size before push_back, so chars_[charIndex_[c]] is c again; the
            // order is that of first appearance.
            catalog.charIndex_.emplace(characters[0], int(catalog.chars_.size()));
            catalog.chars_.push_back(characters[0]);
        }
        distinct.insert(reading);
        readings.emplace_back(characters[0], reading);
    }
    // std::set orders UTF-8 bytewise, which is the order of the scalar values.
    catalog.labels_.assign(distinct.begin(), distinct.end());
    std::unordered_map<std::string, int> position;
    for (std::size_t i = 0; i < catalog.labels_.size(); ++i) position.emplace(catalog.labels_[i], int(i));
    for (const auto& [character, reading] : readings) {
        auto& list = catalog.candidates_[character];
        const int label = position.at(reading);
        // A repeated line adds nothing. If 行 is listed with ㄒㄧㄥˊ, ㄏㄤˊ and ㄒㄧㄥˊ again, and these
        // sort to labels 1 and 0, its list is {1, 0}.
        if (std::find(list.begin(), list.end(), label) == list.end()) list.push_back(label);
    }
    return catalog;
}

MandarinPolyphoneCatalog MandarinPolyphoneCatalog::load(const std::filesystem::path& file) {
    const auto text = foundation::readFileText(file, maximumFileBytes);
    // Checked before parsing, which splits the text into characters and quotes parts of it in its
    // errors.
    if (!unicode::isValidUTF8(text)) throw std::runtime_error(file.string() + " is not UTF-8 text");
    return parse(text);
}

std::string MandarinPolyphoneCatalog::toneNumbered(std::string_view label) {
    if (label.empty()) return {};
    static const std::pair<std::string_view, char> marks[] = {{"ˊ", '2'}, {"ˇ", '3'}, {"ˋ", '4'}, {"˙", '5'}};
    // Only a mark at the very end counts, and all its bytes are cut: ㄏㄤˊ becomes ㄏㄤ2, while ˙ㄇㄚ
    // keeps its leading mark and gets 1.
    for (const auto& [mark, digit] : marks)
        if (label.ends_with(mark)) return std::string(label.substr(0, label.size() - mark.size())) + digit;
    return std::string(label) + '1';
}

// The pointer refers into this catalog's own map, so it must not be used after the catalog is
// gone.
const std::vector<int>* MandarinPolyphoneCatalog::candidates(const std::string& character) const {
    const auto found = candidates_.find(character);
    return found == candidates_.end() ? nullptr : &found->second;
}

std::optional<std::string> MandarinPolyphoneCatalog::label(long long position) const {
    // The signed parameter lets a negative position be refused before the cast, which would turn
    // it into a huge index. With four labels, 0 to 3 are accepted.
    if (position < 0 || position >= (long long)labels_.size()) return std::nullopt;
    return labels_[std::size_t(position)];
}

std::optional<std::string> MandarinPolyphoneCatalog::numberedLabel(long long position) const {
    const auto found = label(position);
    if (!found) return std::nullopt;
    return toneNumbered(*found);
}

}  // namespace velomir
