#include "TextNorm/tn/en/passes.hpp"

#include "TextNorm/tn/en/cardinal.hpp"
#include "TextNorm/tn/en/date.hpp"
#include "TextNorm/tn/en/decimal.hpp"
#include "TextNorm/tn/en/fraction.hpp"
#include "TextNorm/tn/en/measure.hpp"
#include "TextNorm/tn/en/money.hpp"
#include "TextNorm/tn/en/ordinal.hpp"
#include "TextNorm/tn/en/roman.hpp"
#include "TextNorm/tn/en/time.hpp"

#include <array>

namespace textnorm::tn::en {
namespace {

constexpr std::array<NamedPass, 9> PASSES = {{
    {"tn.roman", roman::parse},
    {"tn.money", money::parse},
    {"tn.measure", measure::parse},
    {"tn.date", date::parse},
    {"tn.time", time::parse},
    {"tn.fraction", fraction::parse},
    {"tn.ordinal", ordinal::parse},
    {"tn.decimal", decimal::parse},
    {"tn.cardinal", cardinal::parse},
}};

}  // namespace

std::span<const NamedPass> named_passes() { return PASSES; }

}  // namespace textnorm::tn::en
