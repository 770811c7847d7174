#pragma once
// Word-list files: importing one into the dictionary and exporting the dictionary as one, with
// the short notice each outcome shows the user.
#include "Sources/Quendra/Settings/DictionaryEntry.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quendra {

// The most a word-list file may hold.
inline constexpr std::size_t kMaxWordListFileBytes = std::size_t(8) << 20;

struct WordListRead {
    // UTF-8, else ISO Latin 1; nothing when the file cannot be read or is not text at all (a NUL
    // or another control character besides tab and line breaks).
    std::optional<std::string> text;
    // Why the file was refused before it was read: "it isn't a regular file" (a device, a FIFO,
    // a folder), "it is larger than 8 MB"; empty when it was read.
    std::string refusal;
};

// Reads the file when it is a regular file of at most kMaxWordListFileBytes. It is opened
// without waiting (a FIFO with no writer does not hold it up) and never read past the limit,
// whatever its stated size.
WordListRead readWordListFile(const std::filesystem::path& file);

// The notice of a file that could not be imported: its refusal, or the advice for a file that
// is no text.
std::string unreadableWordListNotice(const std::string& fileName, const std::string& refusal);

struct WordListImport {
    std::vector<DictionaryEntry> dictionary;  // the dictionary with the new words at its end
    std::string notice;
};

// The dictionary after importing the file (plain text, CSV, tab- or semicolon-separated);
// a file that is not text leaves it as it is and says so.
WordListImport importWordList(const std::filesystem::path& file,
                              const std::vector<DictionaryEntry>& dictionary);
// The same for a file already read and brought into word-list form (`csvToWordList`); nothing
// stands for a file that could not be read as text, `refusal` for one refused unread.
// `fileName` is what the notice calls it.
WordListImport importWordListText(const std::optional<std::string>& wordListText, const std::string& fileName,
                                  const std::vector<DictionaryEntry>& dictionary, const std::string& refusal = "");

// "1 word", "0 words", "3 words": how the notices count words.
std::string wordAmount(size_t count);

// Writes the whole dictionary as a word list (UTF-8, replaced atomically; a new file is made
// readable by the user alone, an existing one keeps its mode); the notice.
std::string exportWordList(const std::filesystem::path& file,
                           const std::vector<DictionaryEntry>& dictionary);

}  // namespace quendra
