/*
 * Loads a word model from an ARPA file and scores words with it. The loader pulls trimmed lines
 * from the reader, remembers the latest section header and stores each data line in the unigram or
 * bigram map that the header selects. The reader returns nothing both at the end and at a line
 * that is not UTF-8, so the loader asks it afterwards which one occurred. Scoring only reads the
 * finished maps.
 */
#include "Velomir/ASR/Vocabulary/ARPALanguageModel.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/Foundation/AppLogger.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velomir {
namespace {

const AppLogger& arpaLogger() {
    static const AppLogger log("ARPALanguageModel");
    return log;
}

// The natural logarithm of 10. A base-10 logarithm times this is the natural one: -1.0 in the file
// becomes -2.3025851.
constexpr float kLn10 = 2.3025851f;

// A field read whole as a C-locale float; nothing with a leading blank, nothing that is not
// finite or lies beyond maximumMagnitude.
std::optional<float> arpaFloat(std::string_view field) {
    if (field.empty() || std::strchr("\t\n\v\f\r ", field.front())) return std::nullopt;
    // std::from_chars takes a minus sign but no plus sign, so "+99" is read as "99".
    if (field.front() == '+') field.remove_prefix(1);
    float value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    // The number must fill the field: "1.5x" stops before the x and is refused. A value outside
    // float's range, such as -1e39, comes back as an error.
    if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
    // std::from_chars accepts "nan" and "inf", so they have to be refused here.
    if (!std::isfinite(value) || std::fabs(value) > ARPALanguageModel::maximumMagnitude) return std::nullopt;
    return value;
}

// Always returns at least one field, which lets callers use front() unchecked; an empty line gives
// one empty field, and two tabs in a row give an empty field between them. The views point into
// the line and must not outlive it.
std::vector<std::string_view> tabFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const auto tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) return fields;
        start = tab + 1;
    }
}

// What a log line shows of a malformed line: its first 120 bytes (never half a character), its
// tabs kept and every other control character replaced, so that none reaches a terminal.
std::string excerpt(std::string_view line) {
    constexpr std::size_t shownBytes = 120;
    std::size_t cut = std::min(line.size(), shownBytes);
    while (cut > 0 && cut < line.size() && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    std::string shown;
    bool first = true;
    // A tab is itself a control character, so the line is split at its tabs and joined again to
    // keep them from being replaced.
    for (const auto field : tabFields(line.substr(0, cut))) {
        shown.append(first ? "" : "\t").append(unicode::replacingControlCharacters(field));
        first = false;
    }
    if (cut < line.size()) shown += "\u2026";
    return shown;
}

// The first few malformed lines in the log, then one line counting the rest.
class MalformedLines {
public:
    explicit MalformedLines(const std::filesystem::path& file) : file_(file) {}
    void skip(std::string_view line) {
        if (++count_ <= ARPALanguageModel::loggedMalformedLines)
            arpaLogger().warning("Skipping malformed ARPA line: " + excerpt(line));
    }
    // Long lines are counted by the reader and never reach skip(), so they get a message of their
    // own.
    void skipLong(std::size_t count) {
        if (count > 0)
            arpaLogger().warning("Skipped " + std::to_string(count) + (count == 1 ? " ARPA line of " : " ARPA lines of ") +
                                 file_.string() + " longer than " +
                                 std::to_string(ARPALineReader::maximumLineBytes) + " bytes");
    }
    // The count of the rest is known only once loading is over, so it is logged on destruction.
    // With 1005 malformed lines, ten are logged singly and this reports 995.
    ~MalformedLines() {
        if (count_ > ARPALanguageModel::loggedMalformedLines)
            arpaLogger().warning("Skipped " + std::to_string(count_ - ARPALanguageModel::loggedMalformedLines) +
                                 (count_ - ARPALanguageModel::loggedMalformedLines == 1 ? " more malformed ARPA line of "
                                                                                         : " more malformed ARPA lines of ") +
                                 file_.string());
    }

private:
    // A reference, so the path must outlive this object; in load() it is the caller's argument.
    const std::filesystem::path& file_;
    std::size_t count_ = 0;
};

}  // namespace

ARPAError::ARPAError(std::string description, std::string path)
    : std::runtime_error(std::move(description)), path_(std::move(path)) {}

ARPAError ARPAError::cannotOpen(const std::string& path, const std::string& reason) {
    return {"Cannot open ARPA file: " + path + (reason.empty() ? "" : " (" + reason + ")"), path};
}

ARPALineReader ARPALineReader::open(const std::filesystem::path& file) {
    // Non-blocking, so a pipe without a writer is examined rather than waited on.
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) throw ARPAError::cannotOpen(file.string());
    // The reader takes the descriptor before the checks, so a throw below closes it through the
    // destructor.
    ARPALineReader reader(descriptor);
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        throw ARPAError::cannotOpen(file.string(), "not a regular file");
    // The size is compared only after the file is known to be regular, since st_size does not tell
    // how much a pipe or device will deliver. Exactly 256 MiB is still accepted.
    if (std::uintmax_t(status.st_size) > maximumFileBytes)
        throw ARPAError::cannotOpen(file.string(), "larger than " + std::to_string(maximumFileBytes >> 20) + " MiB");
    return reader;
}

ARPALineReader::ARPALineReader(ARPALineReader&& other) noexcept
    : descriptor_(other.descriptor_), buffer_(std::move(other.buffer_)), consumed_(other.consumed_),
      scanned_(other.scanned_), skipping_(other.skipping_), eof_(other.eof_), malformed_(other.malformed_),
      lines_(other.lines_), longLines_(other.longLines_) {
    // The source gives up the descriptor, so that it is closed once.
    other.descriptor_ = -1;
}

ARPALineReader::~ARPALineReader() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

std::optional<std::string> ARPALineReader::decoded(std::string_view bytes) {
    if (!unicode::isValidUTF8(bytes)) {
        // This flag is never cleared, so every later nextLine() returns nothing as well.
        malformed_ = true;
        return std::nullopt;
    }
    return unicode::trimmedWhitespace(bytes);
}

// Appends the next chunk; false at the end (a failed read ends the file as its end does). The
// bytes already returned are dropped first, so the buffer never holds more than a line and a
// chunk.
bool ARPALineReader::readChunk() {
    // Both offsets count from the start of the buffer and must move with the erased bytes. Views
    // into the buffer end here too, which is why nextLine() copies a line out before it returns.
    buffer_.erase(0, consumed_);
    scanned_ -= consumed_;
    consumed_ = 0;
    char chunk[chunkSize];
    ssize_t read = 0;
    // A read interrupted by a signal has not failed and is repeated; otherwise the model would be
    // cut short there.
    do read = ::read(descriptor_, chunk, sizeof chunk);
    while (read < 0 && errno == EINTR);
    if (read <= 0) return false;
    buffer_.append(chunk, std::size_t(read));
    return true;
}

std::optional<std::string> ARPALineReader::nextLine() {
    while (!malformed_) {
        // The search resumes where the last one stopped, so a line spread over several chunks is
        // not scanned again from its start.
        const auto feed = buffer_.find('\n', scanned_);
        if (feed != std::string::npos) {
            const auto line = std::string_view(buffer_).substr(consumed_, feed - consumed_);
            consumed_ = scanned_ = feed + 1;
            ++lines_;
            // The flag is needed beside the length: when a skipped line finally ends, the view
            // holds only its last part, which may be short. The length catches a long line that
            // lies complete in the buffer.
            if (skipping_ || line.size() > maximumLineBytes) {
                skipping_ = false;
                ++longLines_;
                continue;
            }
            return decoded(line);
        }
        scanned_ = buffer_.size();
        // A line past the bound is dropped as it is read; only its end is still looked for.
        if (!skipping_ && scanned_ - consumed_ > maximumLineBytes) skipping_ = true;
        // Marking the bytes as consumed lets readChunk() discard them, so even a line of many
        // megabytes does not make the buffer grow.
        if (skipping_) consumed_ = scanned_;
        if (!eof_ && readChunk()) continue;
        eof_ = true;
        // Nothing is left to return, but a long line that ended with the file instead of a line
        // feed has not been counted yet.
        if (consumed_ == buffer_.size()) {
            if (skipping_) {
                skipping_ = false;
                ++lines_;
                ++longLines_;
            }
            return std::nullopt;
        }
        // The last line has no line feed. It is within the length bound, because a longer one
        // would have been consumed as skipped above.
        const auto line = std::string_view(buffer_).substr(consumed_);
        consumed_ = scanned_ = buffer_.size();
        ++lines_;
        return decoded(line);
    }
    return std::nullopt;
}

ARPALanguageModel ARPALanguageModel::load(const std::filesystem::path& file) {
    auto reader = ARPALineReader::open(file);
    ARPALanguageModel model;
    MalformedLines malformed(file);
    std::string section;
    for (;;) {
        const auto line = reader.nextLine();
        if (!line) {
            if (reader.stoppedAtMalformedLine())
                arpaLogger().warning("ARPA line " + std::to_string(reader.linesRead()) + " of " + file.string() +
                                     " is not UTF-8; the model ends before it");
            break;
        }
        if (line->empty() || line->starts_with("\\data\\")) continue;
        if (*line == "\\end\\") break;
        if (line->front() == '\\') {
            // Any other backslash line opens a section, even one that is not stored, such as
            // "\3-grams:"; this keeps its lines out of the bigrams.
            section = *line;
            continue;
        }
        if (line->starts_with("ngram ")) continue;
        const auto fields = tabFields(*line);
        const auto logProb = arpaFloat(fields.front());
        // Every field after the first is measured, the back-off included, because the section has
        // not been considered yet.
        const bool wordTooLong = std::any_of(fields.begin() + 1, fields.end(),
                                             [](std::string_view field) { return field.size() > maximumWordBytes; });
        if (!logProb || wordTooLong) {
            malformed.skip(*line);
            continue;
        }
        // A missing or unreadable back-off counts as 0, which leaves scores unchanged, so the
        // entry is kept.
        const auto backoffAt = [&](std::size_t index) {
            return fields.size() > index ? arpaFloat(fields[index]).value_or(0.0f) * kLn10 : 0.0f;
        };
        // A repeated word or pair replaces the earlier entry. A line with a valid number but too
        // few fields, or in another section, is dropped without a warning.
        if (section == "\\1-grams:" && fields.size() >= 2)
            model.unigrams[std::string(fields[1])] = {*logProb * kLn10, backoffAt(2)};
        else if (section == "\\2-grams:" && fields.size() >= 3)
            model.bigrams[std::string(fields[1])][std::string(fields[2])] = {*logProb * kLn10, backoffAt(3)};
    }
    malformed.skipLong(reader.longLinesSkipped());
    return model;
}

float ARPALanguageModel::score(std::string_view word, std::optional<std::string_view> previous) const {
    const std::string key(word);
    // A known pair is final: its own value is returned and no back-off is added.
    if (previous)
        if (auto first = bigrams.find(std::string(*previous)); first != bigrams.end())
            if (auto entry = first->second.find(key); entry != first->second.end()) return entry->second.logProb;
    float backoff = 0.0f;
    if (previous)
        if (auto entry = unigrams.find(std::string(*previous)); entry != unigrams.end()) backoff = entry->second.backoff;
    const auto entry = unigrams.find(key);
    // With a back-off of -1.1512926 for the previous word, an unknown word scores -1.1512926 -
    // 23.026, about -24.1773.
    return backoff + (entry == unigrams.end() ? unseenLogProb : entry->second.logProb);
}

}  // namespace velomir
