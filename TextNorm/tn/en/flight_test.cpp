#include "TextNorm/tn/en/flight.hpp"

#include "TextNorm/tn/en/PassCases.hpp"

namespace textnorm::tn::en {
namespace {

using testing::expectAnswers;
using testing::none;

TEST(FlightPass, ReadsAnAirlinesCodeAndNumberAfterTheWordFlight) {
    expectAnswers(flight::parse, {
        {"flight UA 857", "flight UA eight five seven"},
        {"flight is UA 857", "flight is UA eight five seven"},
        {"Flight: BA 2490", "Flight: BA two four nine zero"},
        {"Flight number LH 400", "Flight number LH four hundred"},
        {"flights was DL 12", "flights was DL twelve"},
        {"flight is UA 1", "flight is UA one"},
        // No flight word first, a word between that names no flight, more than two letters, a
        // number with a leading zero or of five digits, the code and number written together.
        {"UA 857", none},
        {"the flight UA 857", none},
        {"flight to LA 857", none},
        {"flight UAL 857", none},
        {"flight ua 857", none},
        {"flight UA 0857", none},
        {"flight UA 12345", none},
        {"flight UA857", none},
    });
}

}  // namespace
}  // namespace textnorm::tn::en
