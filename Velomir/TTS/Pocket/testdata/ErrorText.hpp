#pragma once
// For tests: what a call throws, as text, so a table of cases can compare messages.
#include "Velomir/TTS/Pocket/PocketTTSError.hpp"

#include <functional>
#include <string>

namespace velomir::testing {

// The what() of the Error the call throws, or "no error".
template <typename Error>
std::string failure(const std::function<void()>& call) {
    try {
        call();
    } catch (const Error& error) {
        return error.what();
    }
    return "no error";
}

// The message of the PocketTTSError the call throws, or "no error".
inline std::string pocketFailure(const std::function<void()>& call) {
    try {
        call();
    } catch (const PocketTTSError& error) {
        return error.message();
    }
    return "no error";
}

}  // namespace velomir::testing
