// "--first-use-check" run as the program, its model sources at a port nobody answers on and no
// sound server: the load's failure ends the check with its one line and status 1.
#include "Sources/Quendra/Shell/testdata/HubProgram.hpp"

#include <gmock/gmock.h>

namespace quendra {
namespace {

using ::testing::MatchesRegex;

class FirstUseCheckProgram : public testing::HubProgramTest {};

TEST_F(FirstUseCheckProgram, ModelSourcesThatDoNotAnswerFailTheCheck) {
    const auto result = run({"--first-use-check"}, {"QUENDRA_MODELS=" + closedHub(),
                                                    "PULSE_SERVER=unix:/nonexistent/quendra-test/native"});
    EXPECT_EQ(result.exitStatus, 1) << result.standardOutput << result.standardError;
    EXPECT_THAT(result.standardOutput,
                MatchesRegex("(.*\n)?first-use-check: speech model failed to load: sounds [0-9]+ ms, Parakeet Ultra "
                             "not loaded \\([^\n]+\\)\n"));
    const auto extra = run({"--first-use-check", "x"});
    EXPECT_EQ(extra.exitStatus, 2);
}

}  // namespace
}  // namespace quendra
