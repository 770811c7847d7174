#pragma once
// The polyphone catalog that ships with the g2pW model (POLYPHONIC_CHARS.txt): one line per
// reading, "<hanzi><tab or space><bopomofo reading>"; blank lines and "#" comments skipped. The
// distinct readings sorted by scalar value are the model's output labels; each character lists
// the labels it may take, in the file's order. Immutable once built.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velomir {

class MandarinPolyphoneCatalog {
public:
    // "POLYPHONIC_CHARS.txt parse error: <reason>".
    class LoadError : public std::runtime_error {
    public:
        static LoadError malformed(const std::string& reason);

    private:
        using std::runtime_error::runtime_error;
    };

    static constexpr std::uintmax_t maximumFileBytes = 4u << 20;

    MandarinPolyphoneCatalog() = default;
    static MandarinPolyphoneCatalog parse(std::string_view text);
    // File errors pass through unchanged, invalid UTF-8 among them.
    static MandarinPolyphoneCatalog load(const std::filesystem::path& file);

    // A bopomofo label with its tone mark (ˊ ˇ ˋ ˙, written last) as a digit; "1" appended when
    // it ends in no mark; the empty label stays empty.
    static std::string toneNumbered(std::string_view label);

    const std::vector<std::string>& chars() const noexcept { return chars_; }
    const std::vector<std::string>& labels() const noexcept { return labels_; }
    const std::unordered_map<std::string, std::vector<int>>& candidatesByChar() const noexcept { return candidates_; }
    const std::unordered_map<std::string, int>& charIndex() const noexcept { return charIndex_; }

    const std::vector<int>* candidates(const std::string& character) const;
    std::optional<std::string> label(long long position) const;
    std::optional<std::string> numberedLabel(long long position) const;

private:
    std::vector<std::string> chars_;
    std::vector<std::string> labels_;
    std::unordered_map<std::string, std::vector<int>> candidates_;
    std::unordered_map<std::string, int> charIndex_;
};

}  // namespace velomir
