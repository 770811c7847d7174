#include "Platform/Foundation/NameTagger.hpp"

#include "Platform/Foundation/AsciiText.hpp"

namespace foundation {

void ListNameTagger::add(std::string name, NameKind kind) { names_.insert(Entry{std::move(name), kind}); }

std::optional<NameKind> ListNameTagger::nameAt(std::string_view text, size_t offset) const {
    if (offset >= text.size()) return std::nullopt;
    // A word runs to the next space or punctuation of the ASCII range; letters beyond it count.
    size_t end = offset;
    while (end < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[end]);
        if (c < 0x80 && !(foundation::isAsciiAlphanumeric(char(c)) || c == '\'' || c == '-')) break;
        ++end;
    }
    auto found = names_.find(Entry{std::string(text.substr(offset, end - offset)), NameKind::personalName});
    return found == names_.end() ? std::nullopt : std::optional<NameKind>(found->kind);
}

}  // namespace foundation
