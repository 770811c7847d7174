#include "TextNorm/fst/engine.hpp"

#include "TextNorm/fst/OpenFst.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

namespace textnorm::fst {

std::optional<std::string> apply_grammar(const openfst::Grammar& grammar, std::string_view text) {
    const auto output = openfst::bestOutput(grammar, text);
    if (!output || output->empty()) return std::nullopt;
    if (unicode::isValidUTF8(*output)) return output;
    return unicode::utf8(unicode::codePoints(*output));
}

}  // namespace textnorm::fst
