#include "Sources/Quendra/Settings/HotkeyChoice.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>
#include <vector>

namespace quendra {
namespace {

constexpr std::array<int64_t, 9> kModifierCodes{58, 61, 55, 54, 59, 62, 56, 60, 63};
constexpr std::array<int64_t, 24> kKeyCodes{122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111,
                                            105, 107, 113, 106, 64, 79, 80, 90, 102, 104, 114, 110};

const std::array<std::pair<HotkeyChoice, std::string_view>, 8>& legacyWords() {
    static const std::array<std::pair<HotkeyChoice, std::string_view>, 8> words{{
        {HotkeyChoice::modifier(61), "rightOption"}, {HotkeyChoice::modifier(58), "leftOption"},
        {HotkeyChoice::modifier(54), "rightCommand"}, {HotkeyChoice::modifier(62), "rightControl"},
        {HotkeyChoice::modifier(63), "fn"}, {HotkeyChoice::mouse(2), "middleMouse"},
        {HotkeyChoice::mouse(3), "mouse4"}, {HotkeyChoice::mouse(4), "mouse5"},
    }};
    return words;
}

template <size_t N>
bool contains(const std::array<int64_t, N>& codes, int64_t code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

}  // namespace

bool HotkeyChoice::isAllowed(Kind kind, int64_t number) {
    switch (kind) {
    case Kind::modifier: return contains(kModifierCodes, number);
    case Kind::key: return contains(kKeyCodes, number);
    case Kind::mouse: return number >= 2 && number <= 31;
    }
    return false;
}

std::string HotkeyChoice::storageValue() const {
    for (const auto& [choice, word] : legacyWords())
        if (choice == *this) return std::string(word);
    static constexpr std::array<std::string_view, 3> kinds{"modifier:", "key:", "mouse:"};
    return std::string(kinds[static_cast<size_t>(kind)]) + std::to_string(number);
}

std::optional<HotkeyChoice> HotkeyChoice::fromStorageValue(std::string_view text) {
    for (const auto& [choice, word] : legacyWords())
        if (word == text) return choice;
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        size_t colon = std::min(text.find(':', start), text.size());
        if (colon > start) pieces.push_back(text.substr(start, colon - start));
        start = colon + 1;
    }
    if (pieces.size() != 2) return std::nullopt;
    int64_t number = 0;
    auto [end, error] = std::from_chars(pieces[1].data(), pieces[1].data() + pieces[1].size(), number);
    if (error != std::errc() || end != pieces[1].data() + pieces[1].size()) return std::nullopt;
    Kind kind;
    if (pieces[0] == "modifier") kind = Kind::modifier;
    else if (pieces[0] == "key") kind = Kind::key;
    else if (pieces[0] == "mouse") kind = Kind::mouse;
    else return std::nullopt;
    if (!isAllowed(kind, number)) return std::nullopt;
    return HotkeyChoice{kind, number};
}

}  // namespace quendra
