#pragma once
// The previous-version suite of the self-test mode (also `quendra --selftest-rollback`): the
// service's replies and the offer rule, the section's and sheets' texts, the failure sentences,
// the progress line, the last install steps, signatures, the list's address, the skip rule, the
// in-place rule and the helper script. QUENDRA_ROLLBACK_RED=1 makes one check fail on purpose.
namespace quendra::SelfTest {

bool rollbackChecks();

}  // namespace quendra::SelfTest
