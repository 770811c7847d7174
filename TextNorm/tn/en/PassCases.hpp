#pragma once
// For the passes' tests: a table of written texts and the answers a pass must give them.
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::testing {

struct PassCase {
    std::string_view written;
    std::optional<std::string_view> spoken;  // nothing: the pass must not answer
};
inline constexpr std::nullopt_t none = std::nullopt;

template <typename Parse>
void expectAnswers(Parse parse, std::initializer_list<PassCase> cases) {
    for (const auto& c : cases) {
        const std::optional<std::string> expected = c.spoken ? std::optional<std::string>(*c.spoken) : std::nullopt;
        EXPECT_EQ(parse(c.written), expected) << "written: '" << c.written << "'";
    }
}

}  // namespace textnorm::tn::en::testing
