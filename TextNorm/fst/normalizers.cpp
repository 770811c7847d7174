/*
 * Sets up one constant GrammarNormalizer per language and offers it in two ways: by language code
 * through normalizerFor, or through a normalize function in the language's own namespace. Both
 * ways reach the same object, so they share one configuration.
 */
#include "TextNorm/fst/normalizers.hpp"

#include <array>
#include <utility>

namespace textnorm::fst {
namespace {

using enum GrammarMember;

// std::nullopt stands where a language has no postprocess grammar.
constexpr GrammarNormalizer german{deClassify, deVerbalize, std::nullopt, " "};
constexpr GrammarNormalizer english{enClassify, enVerbalize, enPostprocess, " "};
constexpr GrammarNormalizer spanish{esClassify, esVerbalize, std::nullopt, " "};
constexpr GrammarNormalizer french{frClassify, frVerbalize, std::nullopt, " "};
constexpr GrammarNormalizer hindi{hiClassify, hiVerbalize, hiPostprocess, " "};
// The empty string in place of " " is what joins the spoken pieces without spaces.
constexpr GrammarNormalizer japanese{jaClassify, jaVerbalize, std::nullopt, "", true};
constexpr GrammarNormalizer chinese{zhClassify, zhVerbalize, std::nullopt, "", true};

constexpr std::array<std::pair<std::string_view, const GrammarNormalizer*>, 7> byCode = {{
    {"de", &german}, {"en", &english}, {"es", &spanish}, {"fr", &french},
    {"hi", &hindi}, {"ja", &japanese}, {"zh", &chinese},
}};

}  // namespace

// Compares the whole code exactly, so "EN" or "en-US" gives nullptr. The result points to a
// constant that lives as long as the program, and the caller must not delete it.
const GrammarNormalizer* normalizerFor(std::string_view code) {
    for (const auto& [name, normalizer] : byCode)
        if (name == code) return normalizer;
    return nullptr;
}

namespace de { std::string normalize(std::string_view text) { return german.normalize(text); } }
namespace en { std::string normalize(std::string_view text) { return english.normalize(text); } }
namespace es { std::string normalize(std::string_view text) { return spanish.normalize(text); } }
namespace fr { std::string normalize(std::string_view text) { return french.normalize(text); } }
namespace hi { std::string normalize(std::string_view text) { return hindi.normalize(text); } }
namespace ja { std::string normalize(std::string_view text) { return japanese.normalize(text); } }
namespace zh { std::string normalize(std::string_view text) { return chinese.normalize(text); } }

}  // namespace textnorm::fst
