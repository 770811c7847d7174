/*
 * Walks the text of one JSON object once, from left to right, and records where each top-level key
 * and value starts and ends. One cursor, at_, is shared by all the helpers: members() drives them
 * in the order key, colon, value, delimiter, and cuts each piece out between two cursor positions.
 * Nothing is decoded or copied, so the results are views into the caller's text and must not
 * outlive it. A failed step abandons the scan and gives an empty list, not the members found so
 * far.
 */
#include "Platform/Foundation/JSONMembers.hpp"

#include <cstddef>

namespace foundation {
namespace {

class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    std::vector<WrittenMember> members() {
        std::vector<WrittenMember> found;
        skipBlanks();
        if (!take('{')) return {};
        skipBlanks();
        // The empty object is settled here because the loop below insists on a key.
        if (take('}')) return atEnd() ? found : std::vector<WrittenMember>{};
        for (;;) {
            skipBlanks();
            const size_t keyStart = at_;
            if (!string()) return {};
            const std::string_view key = text_.substr(keyStart, at_ - keyStart);
            skipBlanks();
            if (!take(':')) return {};
            skipBlanks();
            const size_t valueStart = at_;
            if (!value()) return {};
            found.push_back({key, text_.substr(valueStart, at_ - valueStart)});
            skipBlanks();
            // Another key must follow, so a trailing comma as in {"a":1,} gives nothing.
            if (take(',')) continue;
            if (take('}')) return atEnd() ? found : std::vector<WrittenMember>{};
            return {};
        }
    }

private:
    bool atEnd() {
        skipBlanks();
        return at_ == text_.size();
    }
    void skipBlanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }
    bool take(char c) {
        if (at_ >= text_.size() || text_[at_] != c) return false;
        ++at_;
        return true;
    }
    bool string() {
        if (!take('"')) return false;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            // Steps over the escaped character, so \" does not end the literal. After a final
            // backslash at_ lands past the end, which stops the loop and fails the string.
            if (c == '\\') ++at_;
            else if (c == '"') return true;
        }
        return false;
    }
    // A value: a string, an object or array (brackets counted, strings skipped), or a bare word
    // (number, true, false, null) up to the next delimiter.
    bool value() {
        if (at_ >= text_.size()) return false;
        const char first = text_[at_];
        if (first == '"') return string();
        if (first == '{' || first == '[') {
            size_t depth = 0;
            while (at_ < text_.size()) {
                const char c = text_[at_];
                // Strings are skipped whole, so that a bracket inside one is not counted.
                if (c == '"') {
                    if (!string()) return false;
                    continue;
                }
                ++at_;
                // Both kinds of bracket share one count: [1,[2]] takes depth through 1, 2, 1 and
                // 0, where the value ends.
                if (c == '{' || c == '[') ++depth;
                else if ((c == '}' || c == ']') && --depth == 0) return true;
            }
            return false;
        }
        const size_t start = at_;
        while (at_ < text_.size() && std::string_view(",}] \t\n\r").find(text_[at_]) == std::string_view::npos) ++at_;
        // An empty word, as in {"a":}, is no value.
        return at_ > start;
    }

    std::string_view text_;
    size_t at_ = 0;
};

}  // namespace

std::vector<WrittenMember> writtenMembers(std::string_view objectText) { return Scanner(objectText).members(); }

}  // namespace foundation
