#pragma once
// A test helper: what a piece of code writes to standard error.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace quendra {

// Runs `body` with standard error sent to a temporary file and gives what was written.
template <class Body>
std::string standardErrorOf(Body body) {
    char path[] = "/tmp/qdr-stderr-XXXXXX";
    int file = ::mkstemp(path);
    int saved = ::dup(STDERR_FILENO);
    ::dup2(file, STDERR_FILENO);
    body();
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    std::string text;
    ::lseek(file, 0, SEEK_SET);
    char buffer[512];
    for (ssize_t n; (n = ::read(file, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    ::close(file);
    ::unlink(path);
    return text;
}

}  // namespace quendra
