#pragma once
// A set of file names relative to a repository folder ("/" separates sub-folders; a name ending
// in ".mlmodelc" is a compiled model folder).
#include <set>
#include <string>

namespace velomir::ModelNames {

using NameSet = std::set<std::string>;

}  // namespace velomir::ModelNames
