#pragma once
// logind's LidClosed, read from the system bus. Only inside a Qt application (the bus
// connection needs one); none without one, without a system bus or logind, or when logind does
// not have the property.
#include <optional>

namespace qtdesktop {

std::optional<bool> logindLidClosed();

}  // namespace qtdesktop
