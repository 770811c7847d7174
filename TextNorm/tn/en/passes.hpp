#pragma once
// The English written-to-spoken passes by name ("tn.money" for tn::en::money::parse), for tools
// that run one pass alone. Every pass takes a whole text and gives its spoken form or nothing.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace textnorm::tn::en {

struct NamedPass {
    std::string_view name;
    std::optional<std::string> (*parse)(std::string_view text);
};

std::span<const NamedPass> named_passes();

}  // namespace textnorm::tn::en
