#pragma once
// A word-level language model of unigrams and bigrams read from an ARPA back-off file (base-10
// values, fields separated by tabs), kept as natural logarithms. The file is read once, line by
// line in 64 KiB chunks; a line that is not UTF-8 ends the load (with a warning naming the line),
// malformed data lines are skipped (the first ten logged, then one line counting the rest),
// higher orders ignored. Outside input is bounded: only a regular file of at most 256 MiB is
// read, a line longer than 4096 bytes or a word longer than 512 is malformed, and so is a value
// that is not finite or beyond 1000 in magnitude.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velomir {

class ARPAError : public std::runtime_error {
public:
    enum class Case { cannotOpen };
    // "Cannot open ARPA file: <path>", then " (<reason>)" when one is given ("not a regular
    // file", "larger than 256 MiB").
    static ARPAError cannotOpen(const std::string& path, const std::string& reason = {});
    Case errorCase() const noexcept { return Case::cannotOpen; }
    const std::string& path() const noexcept { return path_; }

private:
    ARPAError(std::string description, std::string path);
    std::string path_;
};

// The lines of a file, each trimmed of white space and line breaks; nothing at the end, and
// nothing for a line that is not UTF-8. A line longer than maximumLineBytes is skipped whole
// without being kept, and counted.
class ARPALineReader {
public:
    static constexpr std::size_t chunkSize = 65536;
    static constexpr std::size_t maximumLineBytes = 4096;
    static constexpr std::uintmax_t maximumFileBytes = std::uintmax_t{256} << 20;
    // Throws ARPAError (cannotOpen) when the file cannot be opened for reading, is not a
    // regular file (a pipe is examined, never waited on) or holds more than maximumFileBytes.
    static ARPALineReader open(const std::filesystem::path& file);
    ARPALineReader(ARPALineReader&& other) noexcept;
    ARPALineReader& operator=(ARPALineReader&&) = delete;
    ~ARPALineReader();

    std::optional<std::string> nextLine();
    // Whether the lines ended at one that is not UTF-8 rather than at the end of the file.
    bool stoppedAtMalformedLine() const noexcept { return malformed_; }
    // The lines so far, the skipped long ones included.
    std::size_t linesRead() const noexcept { return lines_; }
    std::size_t longLinesSkipped() const noexcept { return longLines_; }

private:
    explicit ARPALineReader(int descriptor) : descriptor_(descriptor) {}
    std::optional<std::string> decoded(std::string_view bytes);
    bool readChunk();
    int descriptor_ = -1;
    std::string buffer_;
    std::size_t consumed_ = 0;  // bytes of buffer_ already returned
    std::size_t scanned_ = 0;   // bytes of buffer_ known to hold no line feed
    bool skipping_ = false;     // within a long line, up to its line feed
    bool eof_ = false;
    bool malformed_ = false;
    std::size_t lines_ = 0;
    std::size_t longLines_ = 0;
};

struct ARPALanguageModel {
    struct Entry {
        float logProb = 0;
        float backoff = 0;
        bool operator==(const Entry&) const = default;
    };
    static constexpr float unseenLogProb = -23.026f;
    static constexpr std::size_t maximumWordBytes = 512;
    static constexpr float maximumMagnitude = 1000;  // of a base-10 value in the file
    static constexpr std::size_t loggedMalformedLines = 10;

    std::unordered_map<std::string, Entry> unigrams;
    std::unordered_map<std::string, std::unordered_map<std::string, Entry>> bigrams;

    // Throws ARPAError (cannotOpen) when the file cannot be opened or read (ARPALineReader::open);
    // nothing else.
    static ARPALanguageModel load(const std::filesystem::path& file);

    // The bigram's log-probability when the model has it, else the previous word's back-off
    // (0 without one) plus the word's unigram log-probability (unseenLogProb when unknown).
    float score(std::string_view word, std::optional<std::string_view> previous = std::nullopt) const;
};

}  // namespace velomir
