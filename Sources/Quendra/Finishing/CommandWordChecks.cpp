/*
 * Prefixes a check's name with "command word: " and hands the compared values and the caller's
 * failure count to the SelfTest check for text or bool.
 */
#include "Sources/Quendra/Finishing/CommandWordChecks.hpp"

#include "Sources/Quendra/Basics/SelfTestChecks.hpp"

namespace quendra::CommandWord {

void expect(const std::string& name, const std::string& got, const std::string& want, int& failures) {
    SelfTest::expectString("command word: " + name, got, want, failures);
}

void expect(const std::string& name, bool got, bool want, int& failures) {
    SelfTest::expectBool("command word: " + name, got, want, failures);
}

}  // namespace quendra::CommandWord
