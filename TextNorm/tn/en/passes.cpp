/*
 * Binds each pass name to its parse function in one table fixed at compile time and hands that
 * table out as a read-only view, so a lookup by name is left to the caller.
 */
#include "TextNorm/tn/en/passes.hpp"

#include "TextNorm/tn/en/address.hpp"
#include "TextNorm/tn/en/cardinal.hpp"
#include "TextNorm/tn/en/date.hpp"
#include "TextNorm/tn/en/decimal.hpp"
#include "TextNorm/tn/en/electronic.hpp"
#include "TextNorm/tn/en/flight.hpp"
#include "TextNorm/tn/en/fraction.hpp"
#include "TextNorm/tn/en/math.hpp"
#include "TextNorm/tn/en/measure.hpp"
#include "TextNorm/tn/en/money.hpp"
#include "TextNorm/tn/en/ordinal.hpp"
#include "TextNorm/tn/en/range.hpp"
#include "TextNorm/tn/en/roman.hpp"
#include "TextNorm/tn/en/serial.hpp"
#include "TextNorm/tn/en/telephone.hpp"
#include "TextNorm/tn/en/time.hpp"
#include "TextNorm/tn/en/whitelist.hpp"
#include "TextNorm/tn/en/word.hpp"

#include <array>

namespace textnorm::tn::en {
namespace {

// The row count is part of the type. A row too many fails to compile, but a row too few compiles
// and leaves a last entry with an empty name and a null function pointer, so change 18 together
// with the rows.
constexpr std::array<NamedPass, 18> PASSES = {{
    {"tn.whitelist", whitelist::parse},
    {"tn.math", math::parse},
    {"tn.roman", roman::parse},
    {"tn.money", money::parse},
    {"tn.measure", measure::parse},
    {"tn.address", address::parse},
    {"tn.flight", flight::parse},
    {"tn.date", date::parse},
    {"tn.time", time::parse},
    {"tn.fraction", fraction::parse},
    {"tn.electronic", electronic::parse},
    {"tn.range", range::parse},
    {"tn.telephone", telephone::parse},
    {"tn.ordinal", ordinal::parse},
    {"tn.decimal", decimal::parse},
    {"tn.cardinal", cardinal::parse},
    {"tn.serial", serial::parse},
    {"tn.word", word::parse},
}};

}  // namespace

// The span views an array of static storage, so it stays valid for the whole run.
std::span<const NamedPass> named_passes() { return PASSES; }

}  // namespace textnorm::tn::en
