#pragma once
// The telephone pass: one whole telephone number written with separators, its digits read one
// by one and each group closed by a comma pause ("+1 (555) 123-4567": "plus one, five five five,
// one two three, four five six seven"), or an upper-case part code joined by hyphens, its
// numbers read as cardinals ("SKU-4512-B": "SKU four thousand five hundred twelve, B").
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::tn::en::telephone {

std::optional<std::string> parse(std::string_view text);

// The runs of ASCII digits, closed at a space, "(", ")", "-" or "."; other characters are
// skipped without closing a run.
std::vector<std::string> digit_groups(std::string_view text);

}  // namespace textnorm::tn::en::telephone
