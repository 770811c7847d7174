#pragma once
// The three SSML elements a synthesis text may carry: <phoneme ph="..." [alphabet="..."]>word</phoneme>,
// <sub alias="...">text</sub> and <say-as interpret-as="..." [format="..."]>text</say-as>. Names
// of elements and attributes in any letter case, values in double or single quotes; an element
// is recognized only with attribute text after its name and no "<" in its content, and without
// its required attribute it is not recognized at all (it stays in the text as written).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velomir {

struct SSMLParsedTag {
    struct Phoneme {
        std::string alphabet;  // "ipa" when the element names none
        std::string ph;
        std::string content;
        bool operator==(const Phoneme&) const = default;
    };
    struct Sub {
        std::string alias;
        std::string content;
        bool operator==(const Sub&) const = default;
    };
    struct SayAs {
        std::string interpretAs;
        std::optional<std::string> format;
        std::string content;
        bool operator==(const SayAs&) const = default;
    };
    using TagType = std::variant<Phoneme, Sub, SayAs>;

    TagType type;
    // The whole element, from the "<" of its opening tag to the ">" of its closing tag: byte
    // offsets into the parsed text, end exclusive.
    std::size_t start = 0;
    std::size_t end = 0;
    bool operator==(const SSMLParsedTag&) const = default;
};

namespace SSMLTagParser {

// The recognized elements of `text`, the last one first (elements never overlap).
std::vector<SSMLParsedTag> parseTags(std::string_view text);
// The value of attribute `name` in the attribute text of an opening tag (`ph="h ə" alphabet='ipa'`),
// its name in any letter case; nothing when it is not there.
std::optional<std::string> attributeValue(std::string_view name, std::string_view attributeText);

}  // namespace SSMLTagParser

}  // namespace velomir
