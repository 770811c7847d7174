#pragma once
// The English spoken-to-written passes by name ("itn.money" for itn::en::money::parse), for tools
// that run one pass alone, in the shape of the written-to-spoken table. The cardinal pass is
// listed with the reader the pipeline gives it: the plain one, else the grouped one.
#include "TextNorm/tn/en/passes.hpp"

#include <span>

namespace textnorm::itn::en {

std::span<const tn::en::NamedPass> named_passes();

}  // namespace textnorm::itn::en
