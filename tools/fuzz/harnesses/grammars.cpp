// The text-normalization library's two doors: a grammar file from outside (the developer
// driver's --grammar-dir and `tn apply`: gzip, then an OpenFst transducer) and the text
// nemo_tn_fst normalizes. The first byte picks the door; a text is kept short (the grammars cost
// about a third of a millisecond a byte, far more under the sanitizers), and is cut into pieces
// with a small bound so that the piecewise road is taken too.
#include "TextNorm/fst/engine.hpp"
#include "TextNorm/fst/driver.hpp"
#include "TextNorm/fst/mod.hpp"
#include "TextNorm/fst/normalizers.hpp"
#include "TextNorm/lib/textnorm.h"
#include "Platform/Unicode/UnicodeText.hpp"
#include "tools/fuzz/harnesses/FuzzInput.hpp"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = fuzzharness::familyInput(data, size, 3);
    if (!input) return 0;
    const auto rest = input->text();
    switch (input->reader) {
        case 0:
            try {
                const auto grammar = textnorm::fst::readGrammarMember({input->data, input->size});
                (void)textnorm::fst::apply_grammar(*grammar, "12 apples");
            } catch (const textnorm::fst::GrammarFileError&) {
            }
            break;
        case 1: {
            const std::string text(rest.substr(0, 160));
            nemo_free_string(nemo_tn_fst(text.c_str(), "en"));
            break;
        }
        case 2: {
            const std::string text(rest.substr(0, 160));
            if (!unicode::isValidUTF8(text)) break;
            const auto& english = *textnorm::fst::normalizerFor("en");
            const textnorm::fst::LoadedGrammars grammars{textnorm::fst::grammar(english.classify),
                                                         textnorm::fst::grammar(english.verbalize),
                                                         &textnorm::fst::grammar(*english.postprocess), english.joiner};
            (void)textnorm::fst::normalize_in_pieces(grammars, text, 24);
            break;
        }
    }
    return 0;
}
