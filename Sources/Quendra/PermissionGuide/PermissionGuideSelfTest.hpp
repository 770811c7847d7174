#pragma once
// The permission guide's self-test suite ("permission guide: "): the texts of both guides per
// system version, the panes' addresses and names, the done notice's life on a simulated clock,
// the model, and the still and animated pictures. It opens no settings and shows no panel.
namespace quendra::PermissionGuideChecks {

// True when every check passed; ends with "All permission guide checks passed" or
// "<n> permission guide check(s) failed".
bool selfTest();

}  // namespace quendra::PermissionGuideChecks
