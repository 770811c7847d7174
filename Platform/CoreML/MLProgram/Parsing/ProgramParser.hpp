#pragma once
// Reads the text of an ML program ("model.mil"). Errors are MLModelError (code io) naming the
// line and what was expected there; no input makes the parser crash or recurse without bound.
#include "Platform/CoreML/MLProgram/Parsing/Program.hpp"

#include <string_view>

namespace coreml::mlprogram {

Program parseProgram(std::string_view text);

}  // namespace coreml::mlprogram
