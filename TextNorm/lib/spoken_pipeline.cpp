#include "TextNorm/lib/spoken_pipeline.hpp"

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
#include "TextNorm/lib/custom_rules.hpp"

#include <array>
#include <optional>

namespace textnorm {
namespace {

using SpokenPass = std::optional<std::string> (*)(std::string_view);

std::optional<std::string> plainCardinal(std::string_view text) { return itn::en::cardinal::parse(text, itn::en::words_to_number); }

constexpr std::array<SpokenPass, 14> WHOLE_TEXT_PASSES = {
    custom_rules::parse,         itn::en::whitelist::parse, itn::en::punctuation::parse, itn::en::word::parse,
    itn::en::time::parse,        itn::en::date::parse,      itn::en::money::parse,       itn::en::measure::parse,
    itn::en::decimal::parse,     itn::en::telephone::parse, itn::en::electronic::parse,  itn::en::fraction::parse,
    itn::en::ordinal::parse,     plainCardinal,
};

}  // namespace

std::string itn_normalize(std::string_view text) {
    const std::string trimmed = itn::en::trimmedText(text);
    for (const SpokenPass pass : WHOLE_TEXT_PASSES)
        if (auto written = pass(trimmed)) return *written;
    return trimmed;
}

}  // namespace textnorm
