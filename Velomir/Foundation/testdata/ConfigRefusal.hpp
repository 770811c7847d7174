#pragma once
// A table test of a configuration's validate(): each case breaks one field of a valid
// configuration and names the texts the refusal must carry (the field and its value).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace velomir::testing {

template <typename Config>
struct ConfigRefusalCase {
    std::function<void(Config&)> breakField;
    std::vector<std::string> expectedTexts;
};

// Every case must throw Error (the engine's own) with each expected text in what(); the valid
// configuration itself must pass.
template <typename Error, typename Config>
void expectConfigRefusals(const Config& valid, const std::vector<ConfigRefusalCase<Config>>& cases) {
    EXPECT_NO_THROW(valid.validate());
    for (std::size_t index = 0; index < cases.size(); ++index) {
        SCOPED_TRACE("case " + std::to_string(index));
        Config broken = valid;
        cases[index].breakField(broken);
        try {
            broken.validate();
            ADD_FAILURE() << "validate() accepted the broken field";
        } catch (const Error& error) {
            for (const auto& text : cases[index].expectedTexts) EXPECT_THAT(error.what(), ::testing::HasSubstr(text));
        }
    }
}

}  // namespace velomir::testing
