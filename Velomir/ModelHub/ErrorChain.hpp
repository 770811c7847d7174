#pragma once
// Looks through a failure and the platform errors it wraps, the way the cache and load code
// tells what kind of failure it is.
#include <exception>
#include <functional>

namespace foundation {
class Error;
}

namespace velomir {

// True when `error` is a foundation::Error for which `test` holds, itself or any error in its
// chain of underlying errors (each visited once).
bool anyErrorInChain(const std::exception_ptr& error,
                     const std::function<bool(const foundation::Error&)>& test);

// True when the failure lies with this machine's files rather than with a server: a POSIX or
// file-write error in the chain, a filesystem error, or a download error that carries one. A
// full disk is such a failure; another source would not mend it.
bool isLocalFileFailure(const std::exception_ptr& error);

// True when no server answered at all: the host not found, no connection, the connection lost
// or timed out (a URL error of that kind in the chain, or a download error that carries one).
// A server's bad answer is not one.
bool isNoAnswerFailure(const std::exception_ptr& error);

}  // namespace velomir
