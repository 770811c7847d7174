#include "Platform/AppKit/SharedPasteboard.hpp"

#include "Platform/Foundation/Error.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace appkit {
namespace {

using foundation::Error;

constexpr size_t requestLimit = 4096;             // a type name
constexpr size_t answerLimit = 64u * 1024 * 1024;  // a clipboard text

Error problem(const std::string& description) { return Error(foundation::kPOSIXErrorDomain, EINVAL, description); }

void ensurePrivateFolder(const std::filesystem::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw Error::posix(errno, "Could not make the pasteboard folder", folder);
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) throw Error::posix(errno, "Could not read the pasteboard folder", folder);
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 0777) != 0700)
        throw Error(foundation::kPOSIXErrorDomain, EACCES,
                    "The pasteboard folder " + folder.string() + " is not a folder private to this user.", folder);
}

sockaddr_un addressFor(const std::string& name) {
    if (!isValidSharedPasteboardName(name)) throw problem("Not a pasteboard name: \"" + name + "\".");
    const std::string path = (sharedPasteboardFolder() / name).string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) throw problem("The pasteboard name \"" + name + "\" is too long.");
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

bool writeAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t count = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count > 0) sent += static_cast<size_t>(count);
        else if (count < 0 && errno == EINTR) continue;
        else return false;
    }
    return true;
}

// Reads until the peer closes or `limit` bytes; false past the limit or on an error.
bool readAll(int fd, std::string& into, size_t limit, char stopAt = '\0') {
    char block[4096];
    while (true) {
        ssize_t count = ::recv(fd, block, sizeof block, 0);
        if (count == 0) return true;
        if (count < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        into.append(block, static_cast<size_t>(count));
        if (into.size() > limit) return false;
        if (stopAt && into.find(stopAt) != std::string::npos) return true;
    }
}

struct Socket {
    int fd;
    explicit Socket(int descriptor) : fd(descriptor) {}
    ~Socket() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

bool isValidSharedPasteboardName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name[0] != '.' &&
           name.find('\0') == std::string::npos;
}

std::filesystem::path sharedPasteboardFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::filesystem::path folder = runtime && runtime[0] == '/'
                                       ? std::filesystem::path(runtime) / "quendra-pasteboards"
                                       : std::filesystem::path("/tmp") /
                                             ("quendra-pasteboards-" + std::to_string(::geteuid()));
    ensurePrivateFolder(folder);
    return folder;
}

PasteboardServer::PasteboardServer(const std::string& name, Pasteboard& pasteboard) : pasteboard_(pasteboard) {
    const sockaddr_un address = addressFor(name);
    socketPath_ = address.sun_path;
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) throw Error::posix(errno, "Could not make the pasteboard socket");
    ::unlink(socketPath_.c_str());  // a socket left by an earlier owner of this name
    if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0 || ::pipe2(wake_, O_CLOEXEC) != 0) {
        Error error = Error::posix(errno, "Could not serve the pasteboard", socketPath_);
        ::close(listener_);
        throw error;
    }
    thread_ = std::thread([this] { serve(); });
}

PasteboardServer::~PasteboardServer() {
    char stop = 1;
    [[maybe_unused]] ssize_t ignored = ::write(wake_[1], &stop, 1);
    thread_.join();
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
    ::unlink(socketPath_.c_str());
}

void PasteboardServer::serve() {
    while (true) {
        pollfd polls[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(polls, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (polls[1].revents) return;
        if (!(polls[0].revents & POLLIN)) continue;
        Socket connection(::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC));
        if (connection.fd < 0) continue;
        ucred peer{};
        socklen_t length = sizeof peer;
        if (::getsockopt(connection.fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::geteuid())
            continue;  // only this user's processes may read
        answer(connection.fd);
    }
}

// Request: the type and a line feed. Answer: "none\n", or "some <byte count>\n" and the bytes.
void PasteboardServer::answer(int connection) {
    timeval limit{2, 0};  // a peer that stalls holds the other readers back no longer than this
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    std::string request;
    if (!readAll(connection, request, requestLimit, '\n')) return;
    auto end = request.find('\n');
    if (end == std::string::npos) return;
    auto text = pasteboard_.string(request.substr(0, end));
    writeAll(connection, text ? "some " + std::to_string(text->size()) + "\n" + *text : std::string("none\n"));
}

std::optional<std::string> readSharedPasteboardString(const std::string& name, const std::string& type) {
    if (type.empty() || type.find('\n') != std::string::npos || type.size() >= requestLimit)
        throw problem("Not a pasteboard type: \"" + type + "\".");
    const sockaddr_un address = addressFor(name);
    Socket connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (connection.fd < 0) throw Error::posix(errno, "Could not make a socket");
    if (::connect(connection.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        throw Error::posix(errno, "No pasteboard named \"" + name + "\" is shared");
    if (!writeAll(connection.fd, type + "\n")) throw Error::posix(errno, "Could not ask the pasteboard \"" + name + "\"");
    std::string answer;
    if (!readAll(connection.fd, answer, answerLimit + 32))
        throw problem("The pasteboard \"" + name + "\" sent an answer that is too long or broken.");
    if (answer == "none\n") return std::nullopt;
    const auto header = answer.find('\n');
    if (answer.compare(0, 5, "some ") != 0 || header == std::string::npos || header > 25)
        throw problem("The pasteboard \"" + name + "\" sent an answer that is not understood.");
    const std::string count = answer.substr(5, header - 5);
    if (count.empty() || count.size() > 9 || count.find_first_not_of("0123456789") != std::string::npos)
        throw problem("The pasteboard \"" + name + "\" sent an answer that is not understood.");
    const unsigned long long size = std::stoull(count);
    if (size > answerLimit || size != answer.size() - header - 1)
        throw problem("The pasteboard \"" + name + "\" sent " + std::to_string(answer.size() - header - 1) +
                      " bytes where its answer announced " + count + ".");
    return answer.substr(header + 1);
}

}  // namespace appkit
