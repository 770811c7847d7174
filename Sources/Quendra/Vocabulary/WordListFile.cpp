#include "Sources/Quendra/Vocabulary/WordListFile.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Vocabulary/WordList.hpp"

#include <exception>

namespace quendra {
namespace {

bool looksLikeText(std::string_view bytes) {
    for (unsigned char c : bytes)
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') ||
            c == 0x7F)
            return false;
    return true;
}

}  // namespace

std::string wordAmount(size_t count) { return count == 1 ? "1 word" : std::to_string(count) + " words"; }

std::optional<std::string> readWordListFile(const std::filesystem::path& file) {
    std::string bytes;
    try {
        bytes = foundation::readFileText(file);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!looksLikeText(bytes)) return std::nullopt;
    if (unicode::isValidUTF8(bytes)) return bytes;
    return unicode::utf8FromLatin1(bytes);
}

WordListImport importWordList(const std::filesystem::path& file,
                              const std::vector<DictionaryEntry>& dictionary) {
    auto text = readWordListFile(file);
    if (text) text = csvToWordList(*text);
    return importWordListText(text, file.filename().string(), dictionary);
}

WordListImport importWordListText(const std::optional<std::string>& wordListText, const std::string& name,
                                  const std::vector<DictionaryEntry>& dictionary) {
    if (!wordListText)
        return {dictionary,
                "Couldn't read " + name + ". Save it as plain text or CSV and try again."};
    auto parsed = parseWordList(*wordListText, dictionary);
    WordListImport result{dictionary,
                          "Imported " + wordAmount(parsed.entries.size()) + " from " + name};
    result.dictionary.insert(result.dictionary.end(), parsed.entries.begin(), parsed.entries.end());
    if (parsed.skipped > 0)
        result.notice += ", skipped " + std::to_string(parsed.skipped) + " already in your list";
    result.notice += ".";
    return result;
}

std::string exportWordList(const std::filesystem::path& file,
                           const std::vector<DictionaryEntry>& dictionary) {
    try {
        // The user's words are theirs alone, as in the side file they come from.
        foundation::writeFileAtomically(file, DictionaryEntry::exportText(dictionary), 0600);
    } catch (const std::exception& error) {
        return std::string("Couldn't save the file: ") + error.what();
    }
    return "Exported " + std::to_string(dictionary.size()) + " words to " +
           file.filename().string() + ".";
}

}  // namespace quendra
