#include "Platform/AppKit/MenuItemKey.hpp"

#include "Platform/AppKit/KeyText.hpp"

namespace appkit {
namespace {

bool isAsciiLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

char lowered(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Where `key` (one letter or digit) stands in `title`: the start of a word first, else anywhere.
// Bytes of other characters never equal an ASCII one in UTF-8, so the search is by byte.
std::optional<std::size_t> accessKeyIn(const std::string& title, const std::string& key) {
    if (key.size() != 1 || !isAsciiLetterOrDigit(key[0])) return std::nullopt;
    const char wanted = lowered(key[0]);
    std::optional<std::size_t> anywhere;
    for (std::size_t at = 0; at < title.size(); ++at) {
        if (lowered(title[at]) != wanted) continue;
        if (at == 0 || !isAsciiLetterOrDigit(title[at - 1])) return at;
        if (!anywhere) anywhere = at;
    }
    return anywhere;
}

}  // namespace

MenuItemKey menuItemKey(const MenuItem& item, MenuPlace place) {
    if (item.keyEquivalent.empty()) return {};
    if (place == MenuPlace::window || item.keyIsGlobal)
        return {KeyText::menuKey(item.keyEquivalent, item.keyEquivalentModifiers), std::nullopt};
    return {{}, accessKeyIn(item.title, item.keyEquivalent)};
}

}  // namespace appkit
