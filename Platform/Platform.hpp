#pragma once
// The platform layer's whole public interface.
#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/Foundation/Dates.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/Folders.hpp"
#include "Platform/Foundation/Process.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/SystemLog.hpp"
#include "Platform/Foundation/UUID.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/NaturalLanguage/Regex.hpp"
#include "Platform/NaturalLanguage/UnicodeText.hpp"
