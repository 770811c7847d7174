/*
 * Pins what the street address pass answers through its public parse, with one table of texts that
 * must be read and one of near misses that must give nothing.
 */
#include "TextNorm/tn/en/address.hpp"

#include "TextNorm/tn/en/date.hpp"
#include "TextNorm/tn/en/PassCases.hpp"

namespace textnorm::tn::en {
namespace {

using testing::expectAnswers;
using testing::none;

TEST(AddressPass, ReadsStreetAddresses) {
    // Only the upper-case "N" becomes "North", while "n" stays a street word and the street type
    // matches in any case. A comma part that is not read as city, state and ZIP code is kept as
    // written, as with "il" or "Apt 4".
    expectAnswers(address::parse, {
        {"123 Main St", "one twenty three Main Street"},
        {"42 N 5th Ave", "forty two North fifth Avenue"},
        {"1605 Elm St", "sixteen zero five Elm Street"},
        {"0 Main St", "zero Main Street"},
        {"5 N Main St", "five North Main Street"},
        {"5 n main st", "five n main Street"},
        {"7 Old Mill RD", "seven Old Mill Road"},
        {"1600 Elm Blvd, Springfield, IL 62704",
         "sixteen hundred Elm Boulevard, Springfield, Illinois six two seven zero four"},
        {"123 Main St, Springfield, il 62704-1234", "one twenty three Main Street, Springfield, il 62704-1234"},
        {"1600 Pennsylvania Ave, NW", "sixteen hundred Pennsylvania Avenue, NW"},
        {"123 Main St, Apt 4", "one twenty three Main Street, Apt 4"},
    });
    EXPECT_EQ(address::parse("12345 Main St"), date::verbalize_year(12345) + " Main Street");
}

TEST(AddressPass, LeavesOtherShapesAlone) {
    // 4294967296 is 2^32, one more than a 32-bit house number can hold.
    expectAnswers(address::parse, {
        {"123, Main St", none},
        {"10 Main St.", none},
        {"1600 Pennsylvania Ave NW", none},
        {"123 Main St Apt 4", none},
        {"123 Main", none},
        {"123 Main Street", none},
        {"St", none},
        {"4294967296 Main St", none},
        {"12a Main St", none},
        {"", none},
    });
}

}  // namespace
}  // namespace textnorm::tn::en
