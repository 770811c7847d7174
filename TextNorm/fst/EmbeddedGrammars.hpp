#pragma once
// The grammar members linked into the library (the source EmbedGrammars.cmake writes).
#include <cstddef>
#include <span>
#include <string_view>

namespace textnorm::fst {

struct EmbeddedMember {
    std::string_view name;  // "en_classify.fst"
    std::span<const unsigned char> bytes;
};

std::span<const EmbeddedMember> embeddedMembers();

}  // namespace textnorm::fst
