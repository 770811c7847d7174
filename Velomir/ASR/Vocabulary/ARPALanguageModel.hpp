#pragma once
// A word-level language model of unigrams and bigrams read from an ARPA back-off file (base-10
// values, fields separated by tabs), kept as natural logarithms. The file is read line by line
// in 64 KiB chunks; a line that is not UTF-8 ends the load (with a warning naming the line),
// malformed data lines are logged and skipped, higher orders ignored.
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
    static ARPAError cannotOpen(const std::string& path);
    Case errorCase() const noexcept { return Case::cannotOpen; }
    const std::string& path() const noexcept { return path_; }

private:
    ARPAError(std::string description, std::string path);
    std::string path_;
};

// The lines of a file, each trimmed of white space and line breaks; nothing at the end, and
// nothing for a line that is not UTF-8.
class ARPALineReader {
public:
    static constexpr std::size_t chunkSize = 65536;
    // Nothing when the file cannot be opened for reading.
    static std::optional<ARPALineReader> open(const std::filesystem::path& file);
    ARPALineReader(ARPALineReader&& other) noexcept;
    ARPALineReader& operator=(ARPALineReader&&) = delete;
    ~ARPALineReader();

    std::optional<std::string> nextLine();
    // Whether the lines ended at one that is not UTF-8 rather than at the end of the file.
    bool stoppedAtMalformedLine() const noexcept { return malformed_; }

private:
    explicit ARPALineReader(int descriptor) : descriptor_(descriptor) {}
    std::optional<std::string> decoded(std::string_view bytes);
    int descriptor_ = -1;
    std::string buffer_;
    bool eof_ = false;
    bool malformed_ = false;
};

struct ARPALanguageModel {
    struct Entry {
        float logProb = 0;
        float backoff = 0;
        bool operator==(const Entry&) const = default;
    };
    static constexpr float unseenLogProb = -23.026f;

    std::unordered_map<std::string, Entry> unigrams;
    std::unordered_map<std::string, std::unordered_map<std::string, Entry>> bigrams;

    // Throws ARPAError (cannotOpen) when the file cannot be opened; nothing else.
    static ARPALanguageModel load(const std::filesystem::path& file);

    // The bigram's log-probability when the model has it, else the previous word's back-off
    // (0 without one) plus the word's unigram log-probability (unseenLogProb when unknown).
    float score(std::string_view word, std::optional<std::string_view> previous = std::nullopt) const;
};

}  // namespace velomir
