#pragma once
// The speech package's log on the driver's standard error, in the package's console line
// format. The package mirrors warnings and above itself; this sink adds the lines below them
// (informational and notice lines, and debug lines when asked) in place of the system log.
namespace velomirdev {

void showPackageLogOnConsole(bool withDebugLines);
// True after showPackageLogOnConsole(true): the driver runs with --debug, which a group may
// take as its engine's debug mode as well.
bool packageDebugLinesShown();

}  // namespace velomirdev
