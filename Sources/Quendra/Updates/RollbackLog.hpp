#pragma once
// Every line the previous-version feature writes to the application log begins "rollback: ".
#include "Sources/Quendra/Basics/AppLog.hpp"

#include <string>

namespace quendra {

inline void rollbackLog(const std::string& message) { appLog("rollback: " + message); }

}  // namespace quendra
