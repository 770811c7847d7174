/*
 * Moves word lists between files and the dictionary and words the notice for each outcome. An
 * import reads the file as UTF-8 text, brings it into word-list form, parses it against the
 * current dictionary and returns a copy with the new entries appended. A read without text stands
 * for failure: with a refusal the notice names the cause, without one it gives general advice.
 */
#include "Sources/Quendra/Vocabulary/WordListFile.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Vocabulary/WordList.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quendra {
namespace {

bool looksLikeText(std::string_view bytes) {
    // Bytes from 0x80 up pass, so both UTF-8 and ISO Latin 1 text get through.
    for (unsigned char c : bytes)
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') ||
            c == 0x7F)
            return false;
    return true;
}

}  // namespace

std::string wordAmount(size_t count) { return count == 1 ? "1 word" : std::to_string(count) + " words"; }

WordListRead readWordListFile(const std::filesystem::path& file) {
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) return {};
    // Closes the descriptor on every return below, and also when an allocation throws.
    struct Closer {
        int descriptor;
        ~Closer() { ::close(descriptor); }
    } closer{descriptor};
    struct stat info {};
    // Asks about the open descriptor, not the path, so the checks hold for the very file that is
    // read even if the path is replaced meanwhile.
    if (::fstat(descriptor, &info) != 0) return {};
    if (!S_ISREG(info.st_mode)) return {std::nullopt, "it isn't a regular file"};
    const std::string tooLarge = "it is larger than " + std::to_string(kMaxWordListFileBytes >> 20) + " MB";
    if (std::uintmax_t(info.st_size) > kMaxWordListFileBytes) return {std::nullopt, tooLarge};
    // The size may have grown since: one byte past the limit is as far as a read goes.
    std::string bytes(std::size_t(info.st_size) + 1, '\0');
    std::size_t got = 0;
    for (;;) {
        // The buffer must grow before the read: a read of zero bytes returns 0 and would look like
        // the end of the file. A file of exactly 8 MB leaves the spare byte unfilled and is
        // accepted; once that byte is filled, the file is too large.
        if (got == bytes.size()) {
            if (bytes.size() > kMaxWordListFileBytes) return {std::nullopt, tooLarge};
            bytes.resize(std::min(bytes.size() * 2, kMaxWordListFileBytes + 1));
        }
        const ssize_t n = ::read(descriptor, bytes.data() + got, bytes.size() - got);
        if (n == 0) break;
        if (n < 0) {
            // A signal interrupted the read before any byte came, so it is tried again at the same
            // place.
            if (errno == EINTR) continue;
            return {};
        }
        got += std::size_t(n);
    }
    // Cuts off the unused zero bytes, which looksLikeText would otherwise refuse.
    bytes.resize(got);
    if (!looksLikeText(bytes)) return {};
    if (unicode::isValidUTF8(bytes)) return {bytes, {}};
    // In ISO Latin 1 each byte is one character, so this conversion can take whatever isn't valid
    // UTF-8.
    return {unicode::utf8FromLatin1(bytes), {}};
}

std::string unreadableWordListNotice(const std::string& fileName, const std::string& refusal) {
    if (!refusal.empty()) return "Couldn't read " + fileName + ": " + refusal + ".";
    return "Couldn't read " + fileName + ". Save it as plain text or CSV and try again.";
}

WordListImport importWordList(const std::filesystem::path& file,
                              const std::vector<DictionaryEntry>& dictionary) {
    auto read = readWordListFile(file);
    // Tidying comes before parsing, because parseWordList splits at colons and commas but not at
    // tabs or semicolons.
    if (read.text) read.text = csvToWordList(*read.text);
    return importWordListText(read.text, file.filename().string(), dictionary, read.refusal);
}

WordListImport importWordListText(const std::optional<std::string>& wordListText, const std::string& name,
                                  const std::vector<DictionaryEntry>& dictionary, const std::string& refusal) {
    if (!wordListText) return {dictionary, unreadableWordListNotice(name, refusal)};
    auto parsed = parseWordList(*wordListText, dictionary);
    WordListImport result{dictionary,
                          "Imported " + wordAmount(parsed.entries.size()) + " from " + name};
    result.dictionary.insert(result.dictionary.end(), parsed.entries.begin(), parsed.entries.end());
    // With 2 new words, 2 known ones and 1 overlong line the notice reads "Imported 2 words from
    // words.csv, skipped 2 already in your list, left out 1 line too long."
    if (parsed.skipped > 0)
        result.notice += ", skipped " + std::to_string(parsed.skipped) + " already in your list";
    if (parsed.tooLong > 0) {
        const std::string lines = parsed.tooLong == 1 ? "1 line" : std::to_string(parsed.tooLong) + " lines";
        result.notice += ", left out " + lines + " too long";
    }
    result.notice += ".";
    return result;
}

std::string exportWordList(const std::filesystem::path& file,
                           const std::vector<DictionaryEntry>& dictionary) {
    try {
        // The user's words are theirs alone, as in the side file they come from.
        foundation::writeFileAtomically(file, DictionaryEntry::exportText(dictionary), 0600);
    } catch (const std::exception& error) {
        // A failed write becomes the notice, so the caller tells the outcomes apart by the text
        // alone.
        return std::string("Couldn't save the file: ") + error.what();
    }
    return "Exported " + std::to_string(dictionary.size()) + " words to " +
           file.filename().string() + ".";
}

}  // namespace quendra
