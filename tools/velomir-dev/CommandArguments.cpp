/*
 * Parses a command's words by using them up. The constructor marks each word as an option or a
 * positional, the reading methods remove what they return, and finish() refuses whatever is left.
 * Options must be read before positionals, because until values() claims it, the 5 in "--rate 5"
 * looks like a positional.
 */
#include "tools/velomir-dev/CommandArguments.hpp"

#include <charconv>
#include <cmath>

namespace commandline {
namespace {

bool looksLikeOption(std::string_view word) {
    if (word.size() < 2 || word[0] != '-') return false;
    if (word[1] == '-') return word.size() > 2;
    // "-5" and "-.5" count as plain words, so a negative number can follow an option as its value.
    // A lone "-" is a plain word too.
    return !(word[1] >= '0' && word[1] <= '9') && word[1] != '.';
}

// The shortest text that reads back as `value`, whatever the process locale.
std::string shortestNumberText(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

}  // namespace

CommandArguments::CommandArguments(std::vector<std::string> words) {
    bool optionsEnded = false;
    for (auto& word : words) {
        if (!optionsEnded && word == "--") {
            optionsEnded = true;
            continue;
        }
        // Decided before the move below empties the word. After "--", even a word like "--x" is
        // positional.
        const bool option = !optionsEnded && looksLikeOption(word);
        words_.push_back({std::move(word), option});
    }
}

std::optional<std::size_t> CommandArguments::find(std::string_view name, std::size_t start) const {
    for (std::size_t index = start; index < words_.size(); ++index) {
        const auto& word = words_[index];
        if (!word.isOption) continue;
        const std::string_view text = word.text;
        // For --rate this matches "--rate" and "--rate=5" but not "--rates", where an "s" stands
        // in place of the "=".
        if (text == name || (text.starts_with(name) && text.size() > name.size() && text[name.size()] == '='))
            return index;
    }
    return std::nullopt;
}

bool CommandArguments::flag(std::string_view name) {
    bool given = false;
    // Runs until no use is left, so a repeated flag is accepted and finish() does not meet it
    // again.
    while (const auto index = find(name)) {
        if (words_[*index].text != name) throw UsageError("the option " + std::string(name) + " takes no value");
        words_.erase(words_.begin() + static_cast<std::ptrdiff_t>(*index));
        given = true;
    }
    return given;
}

std::vector<std::string> CommandArguments::values(std::string_view name) {
    std::vector<std::string> found;
    while (const auto index = find(name)) {
        const auto at = words_.begin() + static_cast<std::ptrdiff_t>(*index);
        // find() matched, so a longer text must be "name=value". "--out=" gives an empty value and
        // does not take the next word.
        if (at->text.size() > name.size()) {
            found.push_back(at->text.substr(name.size() + 1));
            words_.erase(at);
            continue;
        }
        if (*index + 1 >= words_.size() || words_[*index + 1].isOption)
            throw UsageError("the option " + std::string(name) + " needs a value");
        found.push_back(words_[*index + 1].text);
        words_.erase(at, at + 2);
    }
    return found;
}

std::optional<std::string> CommandArguments::value(std::string_view name) {
    auto found = values(name);
    if (found.empty()) return std::nullopt;
    // When an option is repeated the last use wins: "--n 1 --n=2" gives 2, and both are removed.
    return found.back();
}

double numberOption(const std::string& text, std::string_view name, double lowest, double highest) {
    double parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // The finite test is needed for "nan", which would pass both range comparisons. The bounds
    // themselves are allowed.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed) || parsed < lowest ||
        parsed > highest)
        throw UsageError("the option " + std::string(name) + " takes a number from " + shortestNumberText(lowest) +
                         " to " + shortestNumberText(highest) + ", not '" + text + "'");
    return parsed;
}

std::optional<std::string> CommandArguments::optionalPositional() {
    for (auto at = words_.begin(); at != words_.end(); ++at) {
        if (at->isOption) continue;
        // The text is moved out first, as erase destroys the word and invalidates the iterator.
        std::string text = std::move(at->text);
        words_.erase(at);
        return text;
    }
    return std::nullopt;
}

std::string CommandArguments::positional(std::string_view what) {
    auto word = optionalPositional();
    if (!word) throw UsageError("missing " + std::string(what));
    return *word;
}

void CommandArguments::finish() const {
    // Options are reported first, so "--sped 5" is refused as an unknown option and not for the
    // stray 5.
    for (const auto& word : words_)
        if (word.isOption) throw UsageError("unknown option " + word.text.substr(0, word.text.find('=')));
    if (!words_.empty()) throw UsageError("unexpected argument '" + words_.front().text + "'");
}

}  // namespace commandline
