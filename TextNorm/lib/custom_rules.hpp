#pragma once
// The user's replacement rules of the spoken-to-written direction: a spoken key ("my company")
// and the written value it stands for ("AcMe Corp"). One list for the whole process, empty at
// first and never stored; keys are kept lower-cased and otherwise as given (white space too),
// values exactly as given, in the order first added. A lookup matches a whole trimmed piece of
// text, in any letter case, and is tried before every built-in pass.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::custom_rules {

// Adds the rule, or gives an existing key its new value in place.
void add_rule(std::string_view key, std::string_view value);
// Whether a rule with that key was there.
bool remove_rule(std::string_view key);
void clear_rules();
std::uint64_t rule_count();
// The value of the rule whose key is the text, lower-cased and trimmed.
std::optional<std::string> parse(std::string_view text);

}  // namespace textnorm::custom_rules
