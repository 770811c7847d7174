#pragma once
// The two support pages of the product's web site: "Get support" and, for a shared log,
// "Online support". Also opened outside Get Help (the Get Help menu command, the support action
// of the previous-version panel).
#include "Platform/Network/URL.hpp"

namespace quendra::GetHelp {

const network::URL& supportPageURL();     // https://<web site>/support/
const network::URL& logSupportPageURL();  // https://<web site>/support/log/

}  // namespace quendra::GetHelp
