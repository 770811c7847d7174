/*
 * Checks, under each of a list of national process locales, that header names, schemes and hosts
 * are compared and lower-cased as ASCII.
 */
#include "Platform/Network/HTTPMessage.hpp"

#include "Platform/Foundation/testdata/ProcessLocale.hpp"

#include <gtest/gtest.h>

namespace network {
namespace {

// In tr_TR the C library lower-cases 'I' to a dotless i, so names holding an I must still match.
class HTTPUnderLocale : public ::testing::TestWithParam<const char*> {};

TEST_P(HTTPUnderLocale, HeaderNamesAndHostsIgnoreCaseAsASCII) {
    QUENDRA_UNDER_LOCALE(locale, GetParam());
    HTTPResponse response;
    response.headers.add("If-None-Match", "\"abc\"");
    response.headers.add("X-Linked-Size", "1234567");
    response.headers.add("CONTENT-LENGTH", "1234567");
    EXPECT_EQ(response.headers.value("IF-NONE-MATCH"), "\"abc\"");
    EXPECT_EQ(response.headers.value("x-linked-size"), "1234567");
    EXPECT_EQ(response.expectedContentLength(), 1234567);
    // The dotless i is not an ASCII letter, so this erases nothing and adds a fourth header. The
    // next call does match "X-Linked-Size": it removes that one and appends its own, which leaves
    // the count at four.
    response.headers.set("x-lınked-size", "1");  // dotless i: another name
    response.headers.set("X-LINKED-SIZE", "7");
    EXPECT_EQ(response.headers.value("X-Linked-Size"), "7");
    EXPECT_EQ(response.headers.all().size(), 4u);

    // The scheme and host come back in lower case, while the path keeps its capitals.
    const auto url = URL::parse("HTTPS://HUB.IMAGINE.IO:8443/api/MODELS");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "https");
    EXPECT_EQ(url->host(), "hub.imagine.io");
    EXPECT_EQ(url->port(), 8443);
    EXPECT_EQ(url->path(), "/api/MODELS");
}

INSTANTIATE_TEST_SUITE_P(NationalLocales, HTTPUnderLocale, ::testing::ValuesIn(foundation::testing::kNationalLocales),
                         foundation::testing::localeTestName);

}  // namespace
}  // namespace network
