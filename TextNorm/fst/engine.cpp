/*
 * Both entry points differ only in the search they call; one helper turns the bytes either one
 * finds into the caller's answer.
 */
#include "TextNorm/fst/engine.hpp"

#include "TextNorm/fst/OpenFst.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

namespace textnorm::fst {

namespace {

std::optional<std::string> grammarOutputAsText(const std::optional<std::string>& output) {
    if (!output || output->empty()) return std::nullopt;
    // Well-formed output goes back untouched; only malformed bytes take the round trip through
    // code points.
    if (unicode::isValidUTF8(*output)) return output;
    return unicode::utf8(unicode::codePoints(*output));
}

}  // namespace

std::optional<std::string> apply_grammar(const openfst::Grammar& grammar, std::string_view text) {
    return grammarOutputAsText(openfst::bestOutput(grammar, text));
}

std::optional<std::string> apply_grammar_remembering(const openfst::Grammar& grammar, std::string_view text) {
    return grammarOutputAsText(openfst::rememberedBestOutput(grammar, text));
}

}  // namespace textnorm::fst
