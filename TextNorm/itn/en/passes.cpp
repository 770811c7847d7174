/*
 * Lists the spoken-to-written passes in a constant table that pairs each name with its parse
 * function, and hands the table out as a span.
 */
#include "TextNorm/itn/en/passes.hpp"

#include "TextNorm/itn/en/cardinal.hpp"
#include "TextNorm/itn/en/date.hpp"
#include "TextNorm/itn/en/decimal.hpp"
#include "TextNorm/itn/en/electronic.hpp"
#include "TextNorm/itn/en/fraction.hpp"
#include "TextNorm/itn/en/measure.hpp"
#include "TextNorm/itn/en/money.hpp"
#include "TextNorm/itn/en/ordinal.hpp"
#include "TextNorm/itn/en/punctuation.hpp"
#include "TextNorm/itn/en/telephone.hpp"
#include "TextNorm/itn/en/time.hpp"
#include "TextNorm/itn/en/whitelist.hpp"
#include "TextNorm/itn/en/word.hpp"

#include <array>

namespace textnorm::itn::en {
namespace {

// cardinal::parse also takes the number reader, so this wrapper fixes that argument to give it the
// one-argument shape of the other entries.
std::optional<std::string> plainCardinal(std::string_view text) { return cardinal::parse(text, words_to_number_or_groups); }

// The size is written out: an entry added without raising it does not compile.
constexpr std::array<tn::en::NamedPass, 13> SPOKEN_PASSES = {{
    {"itn.whitelist", whitelist::parse},
    {"itn.punctuation", punctuation::parse},
    {"itn.money", money::parse},
    {"itn.measure", measure::parse},
    {"itn.telephone", telephone::parse},
    {"itn.electronic", electronic::parse},
    {"itn.time", time::parse},
    {"itn.date", date::parse},
    {"itn.decimal", decimal::parse},
    {"itn.fraction", fraction::parse},
    {"itn.ordinal", ordinal::parse},
    {"itn.word", word::parse},
    {"itn.cardinal", plainCardinal},
}};

}  // namespace

// The span stays valid for the whole run, because the table has static storage.
std::span<const tn::en::NamedPass> named_passes() { return SPOKEN_PASSES; }

}  // namespace textnorm::itn::en
