/*
 * Feeds the electronic pass tables of inputs with the readings they must give, grouped by mail
 * addresses, by web addresses, domains and IP addresses, and by slash-joined acronyms. An expected
 * `none` means the pass must refuse the text.
 */
#include "TextNorm/tn/en/electronic.hpp"

#include "TextNorm/tn/en/PassCases.hpp"

namespace textnorm::tn::en {
namespace {

using testing::expectAnswers;
using testing::none;

// The domain needs no dot, but exactly one "@" must have text on both sides. The ending "xyz" is
// in upper case here and in lower case in the bare "qzv.xyz" below, so one spelling rule can't
// serve both tables.
TEST(ElectronicPass, ReadsMailAddresses) {
    expectAnswers(electronic::parse, {
        {"john.smith@qzv.com", "john dot smith at qzv dot com"},
        {"first_last@mail.qzv.co.uk", "first underscore last at mail dot qzv dot co dot UK"},
        {"a@b", "a at B"},
        {"user.name+tag@mail.qzv.xyz", "user dot name plus tag at mail dot qzv dot XYZ"},
        {"dev@nvidiadeveloper.com", "dev at nvidiadeveloper dot com"},
        {"me@virazideveloper.qzv.com", "me at VIRAZI developer dot qzv dot com"},
        {"@qzv.com", none},
        {"a@", none},
        {"a@b@c", none},
    });
}

TEST(ElectronicPass, ReadsWebAddressesDomainsAndIpAddresses) {
    expectAnswers(electronic::parse, {
        {"https://www.qzv.com/index.html", "HTTPS colon slash slash WWW dot qzv dot com slash index dot HTML"},
        {"HTTP://QZV.COM", "HTTP colon slash slash qzv dot com"},
        {"file:///a_b", "file colon slash slash slash a underscore b"},
        {"www.doro.com", "WWW dot DORO dot com"},
        {"mail.doro.com", "mail dot doro dot com"},
        {"qzv.co.uk", "qzv dot co dot UK"},
        {"qzv.xyz", "qzv dot xyz"},
        {"my-site2.org/a//b", "my dash site two dot org slash a slash slash b"},
        {"photo.jpg", "photo dot jpeg"},
        {"1.2.3.4", "one dot two dot three dot four"},
        {"999.1.1.1", "nine nine nine dot one dot one dot one"},
        {"1.2.3.4.5", none},
        {"1.2.com", none},
        {"qzv.toolong", none},
        {"qzv.com.", none},
        {"qzv .com", none},
        {"qzv\u00A0.com", none},
    });
}

// Acronyms come out in lower case, and parts with a digit, as in "km/h2", are refused.
TEST(ElectronicPass, ReadsSlashJoinedAcronymsButNotAndOr) {
    expectAnswers(electronic::parse, {
        {"TCP/IP", "tcp slash ip"},
        {"A/B/C", "a slash b slash c"},
        {"and/or", none},
        {"AND/OR", none},
        {"km/h2", none},
        {"ab2/cd3", none},
        {"TCP/ IP", none},
        {"", none},
    });
}

}  // namespace
}  // namespace textnorm::tn::en
