#pragma once
// `quendra --check-update`: asks the update service for its newest release and prints one line,
// "this build <v>; newest <v or none published>; up to date" or "...; update available: <url>".
// Status 0 whatever the answer; a transport failure or a reply other than 200 prints its reason
// on standard error and gives 1. The settings file is left as it is (the install number sent,
// when one is first made, lasts for the run).
#include <string>
#include <vector>

namespace quendra {

int runCheckUpdateMode(const std::vector<std::string>& arguments);

}  // namespace quendra
