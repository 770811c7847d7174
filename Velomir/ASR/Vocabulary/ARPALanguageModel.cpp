#include "Velomir/ASR/Vocabulary/ARPALanguageModel.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/Foundation/AppLogger.hpp"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <unistd.h>

namespace velomir {
namespace {

const AppLogger& arpaLogger() {
    static const AppLogger log("ARPALanguageModel");
    return log;
}

constexpr float kLn10 = 2.3025851f;

// A field as the C locale's strtof reads it whole; nothing with a leading blank.
std::optional<float> arpaFloat(const std::string& field) {
    if (field.empty() || std::strchr("\t\n\v\f\r ", field.front())) return std::nullopt;
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    if (cLocale == locale_t(nullptr)) return std::nullopt;
    char* end = nullptr;
    const float value = strtof_l(field.c_str(), &end, cLocale);
    if (end == field.c_str() || *end != '\0') return std::nullopt;
    return value;
}

std::vector<std::string> tabFields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const auto tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

}  // namespace

ARPAError::ARPAError(std::string description, std::string path)
    : std::runtime_error(std::move(description)), path_(std::move(path)) {}

ARPAError ARPAError::cannotOpen(const std::string& path) { return {"Cannot open ARPA file: " + path, path}; }

std::optional<ARPALineReader> ARPALineReader::open(const std::filesystem::path& file) {
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return std::nullopt;
    return ARPALineReader(descriptor);
}

ARPALineReader::ARPALineReader(ARPALineReader&& other) noexcept
    : descriptor_(other.descriptor_), buffer_(std::move(other.buffer_)), eof_(other.eof_), malformed_(other.malformed_) {
    other.descriptor_ = -1;
}

ARPALineReader::~ARPALineReader() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

std::optional<std::string> ARPALineReader::decoded(std::string_view bytes) {
    if (!unicode::isValidUTF8(bytes)) {
        malformed_ = true;
        return std::nullopt;
    }
    return unicode::trimmedWhitespace(bytes);
}

std::optional<std::string> ARPALineReader::nextLine() {
    if (malformed_) return std::nullopt;
    for (;;) {
        if (const auto feed = buffer_.find('\n'); feed != std::string::npos) {
            auto line = decoded(std::string_view(buffer_).substr(0, feed));
            buffer_.erase(0, feed + 1);
            return line;
        }
        if (eof_) {
            if (buffer_.empty()) return std::nullopt;
            auto line = decoded(buffer_);
            buffer_.clear();
            return line;
        }
        char chunk[chunkSize];
        ssize_t read = 0;
        do read = ::read(descriptor_, chunk, sizeof chunk);
        while (read < 0 && errno == EINTR);
        if (read <= 0) eof_ = true;  // a failed read ends the file as its end does
        else buffer_.append(chunk, std::size_t(read));
    }
}

ARPALanguageModel ARPALanguageModel::load(const std::filesystem::path& file) {
    auto reader = ARPALineReader::open(file);
    if (!reader) throw ARPAError::cannotOpen(file.string());
    ARPALanguageModel model;
    std::string section;
    for (std::size_t number = 1;; ++number) {
        const auto line = reader->nextLine();
        if (!line) {
            if (reader->stoppedAtMalformedLine())
                arpaLogger().warning("ARPA line " + std::to_string(number) + " of " + file.string() +
                                     " is not UTF-8; the model ends before it");
            break;
        }
        if (line->empty() || line->starts_with("\\data\\")) continue;
        if (*line == "\\end\\") break;
        if (line->front() == '\\') {
            section = *line;
            continue;
        }
        if (line->starts_with("ngram ")) continue;
        const auto fields = tabFields(*line);
        const auto logProb = arpaFloat(fields.front());
        if (!logProb) {
            arpaLogger().warning("Skipping malformed ARPA line: " + *line);
            continue;
        }
        const auto backoffAt = [&](std::size_t index) {
            return fields.size() > index ? arpaFloat(fields[index]).value_or(0.0f) * kLn10 : 0.0f;
        };
        if (section == "\\1-grams:" && fields.size() >= 2)
            model.unigrams[fields[1]] = {*logProb * kLn10, backoffAt(2)};
        else if (section == "\\2-grams:" && fields.size() >= 3)
            model.bigrams[fields[1]][fields[2]] = {*logProb * kLn10, backoffAt(3)};
    }
    return model;
}

float ARPALanguageModel::score(std::string_view word, std::optional<std::string_view> previous) const {
    const std::string key(word);
    if (previous)
        if (auto first = bigrams.find(std::string(*previous)); first != bigrams.end())
            if (auto entry = first->second.find(key); entry != first->second.end()) return entry->second.logProb;
    float backoff = 0.0f;
    if (previous)
        if (auto entry = unigrams.find(std::string(*previous)); entry != unigrams.end()) backoff = entry->second.backoff;
    const auto entry = unigrams.find(key);
    return backoff + (entry == unigrams.end() ? unseenLogProb : entry->second.logProb);
}

}  // namespace velomir
