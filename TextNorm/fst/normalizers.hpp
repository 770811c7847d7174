#pragma once
// The seven languages' normalizers over their grammars: de, en, es, fr, hi, ja, zh. English and
// Hindi have a postprocess grammar; Japanese and Chinese join their spoken pieces without spaces.
#include "TextNorm/fst/driver.hpp"

#include <string>
#include <string_view>

namespace textnorm::fst {

// The normalizer of a language code ("en", lower case only), or nullptr.
const GrammarNormalizer* normalizerFor(std::string_view code);

namespace de { std::string normalize(std::string_view text); }
namespace en { std::string normalize(std::string_view text); }
namespace es { std::string normalize(std::string_view text); }
namespace fr { std::string normalize(std::string_view text); }
namespace hi { std::string normalize(std::string_view text); }
namespace ja { std::string normalize(std::string_view text); }
namespace zh { std::string normalize(std::string_view text); }

}  // namespace textnorm::fst
