#pragma once
// The spacing a tokenizing normalizer leaves around brackets and quotes, made readable: every
// token of the spoken text stands apart, so a bracket or a straight double quote read as a token
// of its own stands between spaces ("( one ) Hello", "\" test \"."). This puts an opening bracket
// against the word after it and a closing one against the word before it; of the straight double
// quotes that stand alone (or with marks such as "." written after them), the first, third, ...
// open and the others close. A quote or bracket written against a word is left as it is, and so
// is every other space.
#include <string>
#include <string_view>

namespace textnorm::fst {

std::string with_brackets_and_quotes_attached(std::string_view spoken);

}  // namespace textnorm::fst
