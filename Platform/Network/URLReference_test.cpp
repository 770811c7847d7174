#include "Platform/Network/URLReference.hpp"

#include <gtest/gtest.h>

namespace network {
namespace {

// The examples of RFC 3986 section 5.4, normal and abnormal, against its base address.
TEST(URLReferenceTest, ResolvesTheExamplesOfTheStandard) {
    const URL base = *URL::parse("http://a/b/c/d;p?q");
    const std::pair<const char*, const char*> rows[] = {
        {"g:h", "g:h"},           {"g", "http://a/b/c/g"},       {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"}, {"/g", "http://a/g"},          {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"}, {"g?y", "http://a/b/c/g?y"}, {"#s", "http://a/b/c/d;p?q#s"},
        {"g#s", "http://a/b/c/g#s"}, {"g?y#s", "http://a/b/c/g?y#s"}, {";x", "http://a/b/c/;x"},
        {"g;x", "http://a/b/c/g;x"}, {"g;x?y#s", "http://a/b/c/g;x?y#s"}, {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},    {"./", "http://a/b/c/"},       {"..", "http://a/b/"},
        {"../", "http://a/b/"},    {"../g", "http://a/b/g"},      {"../..", "http://a/"},
        {"../../", "http://a/"},   {"../../g", "http://a/g"},
        {"../../../g", "http://a/g"}, {"../../../../g", "http://a/g"}, {"/./g", "http://a/g"},
        {"/../g", "http://a/g"},   {"g.", "http://a/b/c/g."},     {".g", "http://a/b/c/.g"},
        {"g..", "http://a/b/c/g.."}, {"..g", "http://a/b/c/..g"}, {"./../g", "http://a/b/g"},
        {"./g/.", "http://a/b/c/g/"}, {"g/./h", "http://a/b/c/g/h"}, {"g/../h", "http://a/b/c/h"},
        {"g;x=1/./y", "http://a/b/c/g;x=1/y"}, {"g;x=1/../y", "http://a/b/c/y"},
        {"g?y/./x", "http://a/b/c/g?y/./x"}, {"g?y/../x", "http://a/b/c/g?y/../x"},
        {"g#s/./x", "http://a/b/c/g#s/./x"}, {"g#s/../x", "http://a/b/c/g#s/../x"}, {"http:g", "http:g"},
    };
    for (const auto& [reference, target] : rows) {
        const auto resolved = resolveReference(base, reference);
        ASSERT_TRUE(resolved) << reference;
        EXPECT_EQ(resolved->absoluteString(), target) << reference;
    }
}

TEST(URLReferenceTest, ListingLinksAndMalformedReferences) {
    const URL page = *URL::parse("https://hub.example:8443/api/models/o/m/tree/main?recursive=1");
    const std::pair<const char*, std::optional<std::string>> rows[] = {
        {"?cursor=2", "https://hub.example:8443/api/models/o/m/tree/main?cursor=2"},
        {"/api/models/o/m/tree/main?cursor=2", "https://hub.example:8443/api/models/o/m/tree/main?cursor=2"},
        {"main?cursor=3", "https://hub.example:8443/api/models/o/m/tree/main?cursor=3"},
        {"https://other.example/x", "https://other.example/x"},
        {"bad link", std::nullopt},
        {"?a=%zz", std::nullopt},
        {"//[::1", std::nullopt},
    };
    for (const auto& [reference, target] : rows) {
        const auto resolved = resolveReference(page, reference);
        EXPECT_EQ(resolved ? std::optional(resolved->absoluteString()) : std::nullopt, target) << reference;
    }
}

}  // namespace
}  // namespace network
