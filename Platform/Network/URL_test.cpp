#include "Platform/Network/URL.hpp"

#include <gtest/gtest.h>

namespace network {
namespace {

TEST(URLTest, ParsesAddressesAndRefusesMalformedOnes) {
    struct Row {
        const char* text;
        bool parses;
        const char* scheme;
        const char* host;
        std::optional<int> port;
        const char* path;
    };
    const Row rows[] = {
        {"https://huggingface.co/api/models/a/b", true, "https", "huggingface.co", {}, "/api/models/a/b"},
        {"http://User:Secret@Proxy.Example:3128/x?y=1", true, "http", "proxy.example", 3128, "/x"},
        {"/api/models/a/b", true, "", "", {}, "/api/models/a/b"},
        {"http://[::1]:8080/", true, "http", "[::1]", 8080, "/"},
        {"proxy.example:3128", true, "proxy.example", "", {}, "3128"},
        {"https://hub/a b", false, "", "", {}, ""},
        {"https://hub/a%zz", false, "", "", {}, ""},
        {"https://hub:99999/", false, "", "", {}, ""},
        {"https://hub:12ab/", false, "", "", {}, ""},
        {"", false, "", "", {}, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        auto url = URL::parse(row.text);
        ASSERT_EQ(url.has_value(), row.parses);
        if (!url) continue;
        EXPECT_EQ(url->scheme(), row.scheme);
        EXPECT_EQ(url->host(), row.host);
        EXPECT_EQ(url->port(), row.port);
        EXPECT_EQ(url->path(), row.path);
        EXPECT_EQ(url->absoluteString(), row.text);
    }
}

TEST(URLTest, UserInformationIsCutOutOfTextsWhetherOrNotTheyParse) {
    const std::pair<const char*, const char*> rows[] = {
        {"http://user:pw@proxy:3128", "http://proxy:3128"},
        {"user:p@ss@proxy:3128/path@x", "proxy:3128/path@x"},
        {"http://proxy:3128/a@b", "http://proxy:3128/a@b"},
        {"not an address", "not an address"},
    };
    for (const auto& [text, expected] : rows) EXPECT_EQ(withoutUserInfo(text), expected) << text;
}

TEST(URLTest, LoopbackHosts) {
    EXPECT_TRUE(URL::parse("http://127.0.0.1:1/")->isLoopback());
    EXPECT_TRUE(URL::parse("http://localhost/")->isLoopback());
    EXPECT_FALSE(URL::parse("http://127.example.com/")->isLoopback());
    EXPECT_FALSE(URL::parse("http://10.0.0.1/")->isLoopback());
    EXPECT_FALSE(URL::parse("https://huggingface.co/")->isLoopback());
}

}  // namespace
}  // namespace network

TEST(URLTest, PathEncodingEscapesOnlyWhatAPathMayNotHold) {
    struct Row {
        const char* path;
        const char* encoded;
    };
    for (const Row& row : {Row{"a/b.mlmodelc/weight.bin", "a/b.mlmodelc/weight.bin"},
                           Row{"voices/en us.json", "voices/en%20us.json"},
                           Row{"q?x#y%z", "q%3Fx%23y%25z"},
                           Row{"~keep-._!$&'()*+,;=:@", "~keep-._!$&'()*+,;=:@"},
                           Row{"\xc3\xa9", "%C3%A9"}})
        EXPECT_EQ(network::percentEncodedPath(row.path), row.encoded) << row.path;
}
