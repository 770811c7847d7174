/*
 * Serves a folder of model files over loopback HTTP, imitating a model hub's listing and download
 * routes, and misbehaves on request. A connection carries one request: its head is parsed and
 * logged, the path's next scripted fault is taken, a reply is composed from the two, and the reply
 * is sent with whatever cuts, delays or silence it asks for. Composing and sending are separate,
 * so a fault either replaces the reply or sets fields that the sender obeys. Connections are
 * served on threads, with a mutex over the request log, the scripts and the count of file replies
 * in progress. The destructor raises a stop flag that the sending and waiting loops check, then
 * joins the threads.
 */
#include "tools/testhub/TestHub.hpp"

#include "Platform/Foundation/AsciiText.hpp"
#include "tools/loopback/ConnectionThreads.hpp"
#include "tools/testhub/TestHubFiles.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace testhub {
namespace fs = std::filesystem;

// The optional text is sent as the Retry-After header; without it the header is left out.
Fault Fault::withStatus(int code, std::optional<std::string> retryAfter) {
    Fault fault = of(Kind::status);
    fault.status = code;
    fault.text = std::move(retryAfter);
    return fault;
}
Fault Fault::trickle(size_t bytesPerChunk, double delaySeconds) {
    Fault fault = of(Kind::trickle);
    fault.bytes = bytesPerChunk;
    fault.delay = delaySeconds;
    return fault;
}
// The full length is still announced, so the client sees a body that ends early. The count is of
// this reply's body bytes, even when the reply starts at a range.
Fault Fault::closeMidBody(size_t bytesSent) {
    Fault fault = of(Kind::closeMidBody);
    fault.bytes = bytesSent;
    return fault;
}
Fault Fault::unknownTotal(size_t announcedLength) {
    Fault fault = of(Kind::unknownTotal);
    fault.bytes = announcedLength;
    return fault;
}
Fault Fault::link(std::string header) {
    Fault fault = of(Kind::link);
    fault.text = std::move(header);
    return fault;
}
Fault Fault::listingBody(std::string json) {
    Fault fault = of(Kind::listingBody);
    fault.text = std::move(json);
    return fault;
}
// Without an announced length the reply has no Content-Length, and its end is marked by closing
// the sending side.
Fault Fault::generated(size_t bytes, std::optional<uint64_t> announcedLength) {
    Fault fault = of(Kind::generated);
    fault.bytes = bytes;
    fault.announced = announcedLength;
    return fault;
}
Fault Fault::withBody(int code, std::string body, std::string contentType) {
    Fault fault = of(Kind::statusBody);
    fault.status = code;
    fault.text = std::move(body);
    fault.contentType = std::move(contentType);
    return fault;
}
// Unlike closeMidBody, the position is counted from the start of the file, so a resumed download
// stalls at the same byte.
Fault Fault::silentAfter(size_t bytesSent) {
    Fault fault = of(Kind::silentAfter);
    fault.bytes = bytesSent;
    return fault;
}
Fault Fault::redirect(std::string location) {
    Fault fault = of(Kind::redirect);
    fault.text = std::move(location);
    return fault;
}

namespace {

// The first byte a "Range: bytes=N-" or "bytes=N-M" header asks for; nothing for any other
// header, which a server ignores and answers whole, as HTTP lets it.
std::optional<size_t> rangeStart(std::string_view range) {
    if (!range.starts_with("bytes=")) return std::nullopt;
    range.remove_prefix(6);
    size_t first = 0;
    const auto [end, error] = std::from_chars(range.data(), range.data() + range.size(), first);
    // A number with no dash after it is refused, and the end is tested before the dash is read.
    // "bytes=100-199" gives 100; "bytes=-500" fails earlier, because an unsigned parse takes no
    // minus sign.
    if (error != std::errc() || end == range.data() || end == range.data() + range.size() || *end != '-')
        return std::nullopt;
    return first;
}

// Everything the sender needs to know about one reply. The defaults describe an ordinary, complete
// 200, so a fault sets just the fields it changes.
struct Reply {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::optional<size_t> announcedLength;  // Content-Length when it differs from the body
    size_t chunk = 0;                       // send the body this many bytes at a time
    double delay = 0;                       // seconds between chunks
    std::optional<size_t> cutAfter;         // close the connection after this many body bytes
    size_t generated = 0;                   // body bytes made while sending, `body` unused
    bool lengthUnannounced = false;         // no Content-Length: the body ends with the connection
    bool silent = false;                    // nothing at all is sent
    std::optional<size_t> silentAfter;      // after this many body bytes nothing more is sent
};

const char* reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Empty parts between separators are kept but a trailing one is not: "/a/b" gives "", "a", "b",
// while "a/" gives "a". An empty text gives no parts, so callers check the count before indexing.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, separator)) parts.push_back(part);
    return parts;
}

// "%XX" escapes of an address path decoded, as a web server does before it looks a path up.
std::string percentDecoded(const std::string& text) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must be present and valid; otherwise the percent sign is copied as it
        // stands, as in "100%" or "%4".
        bool escape = text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 &&
                      hex(text[i + 2]) >= 0;
        if (escape) {
            out.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
            // Skips the two digits, so the result is not decoded a second time: "%2541" becomes
            // "%41".
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

bool sendAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        // send may take fewer bytes than offered, hence the loop. MSG_NOSIGNAL makes a closed
        // connection a failed call instead of a signal that would end the process.
        ssize_t n = ::send(fd, data, length, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

Reply jsonReply(int status, const std::string& body) {
    Reply reply;
    reply.status = status;
    reply.headers.emplace_back("Content-Type", "application/json");
    reply.body = body;
    return reply;
}

}  // namespace

// The state shared by the connection threads and the public methods. The observer has a mutex of
// its own, so a callback runs without holding the one that guards the log and the counters.
struct TestHub::Impl {
    fs::path root;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::unique_ptr<loopback::ConnectionThreads> threads;
    mutable std::mutex mutex;
    std::vector<RecordedRequest> recorded;
    std::map<std::string, std::vector<Fault>> scripts;
    std::map<std::string, size_t> served;  // requests per scripted path since scripting
    size_t pageSize = 1000;
    ETagStyle etagStyle = ETagStyle::strong;
    size_t lfsThreshold = 1 << 20;
    size_t fileRepliesNow = 0, fileRepliesMost = 0;
    std::mutex observerMutex;  // one observer call at a time; guards replyObserver
    std::function<void(const ReplyRecord&)> replyObserver;

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }

    Fault nextFault(const std::string& path) {
        std::lock_guard lock(mutex);
        auto script = scripts.find(path);
        // A path without a script is served normally and not counted.
        if (script == scripts.end()) return Fault::none();
        // Counts on past the script's end, after which requests are served normally: with two
        // faults, the third request gets none.
        size_t index = served[path]++;
        return index < script->second.size() ? script->second[index] : Fault::none();
    }

    void serve(int fd) {
        std::string head;
        char buffer[4096];
        // Reads until the blank line that ends the head. The size limit stops a head that never
        // ends, and a client that sends nothing for two seconds is dropped without a reply.
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
            pollfd waiting{fd, POLLIN, 0};
            if (::poll(&waiting, 1, 2000) <= 0) return;
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            head.append(buffer, static_cast<size_t>(n));
        }
        // Lines are split at the newline and lose their carriage return one by one below.
        auto lines = split(head.substr(0, head.find("\r\n\r\n")), '\n');
        if (lines.empty()) return;
        auto requestLine = split(lines[0].substr(0, lines[0].find('\r')), ' ');
        if (requestLine.size() < 2) return;
        RecordedRequest request;
        request.method = requestLine[0];
        std::string target = requestLine[1];
        size_t question = target.find('?');
        request.path = target.substr(0, question);
        if (question != std::string::npos) request.query = target.substr(question + 1);
        for (size_t i = 1; i < lines.size(); ++i) {
            std::string line = lines[i].substr(0, lines[i].find('\r'));
            size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            // Header names are case-insensitive in HTTP, so they are compared in lower case.
            std::string name = foundation::asciiLowercased(line.substr(0, colon));
            std::string value = line.substr(std::min(line.size(), colon + 1));
            value.erase(0, value.find_first_not_of(' '));
            if (name == "range") request.range = value;
            if (name == "if-range") request.ifRange = value;
            if (name == "authorization") request.authorization = value;
        }
        {
            // Logged before any reply goes out, so a client that has its answer will find its
            // request in the log.
            std::lock_guard lock(mutex);
            recorded.push_back(request);
        }
        // Decided by the path alone, so a missing file or a scripted failure on such a path counts
        // as a file reply as well.
        bool isFile = request.path.find("/resolve/") != std::string::npos;
        if (isFile) {
            std::lock_guard lock(mutex);
            fileRepliesMost = std::max(fileRepliesMost, ++fileRepliesNow);
        }
        const Reply reply = route(request, nextFault(request.path));
        const size_t sent = write(fd, reply, isFile);
        // Called after the reply has been sent, with the general mutex free, so an observer may
        // query the hub. It must not call setReplyObserver, which takes the mutex held here.
        std::lock_guard lock(observerMutex);
        if (replyObserver)
            replyObserver({request.method, request.query.empty() ? request.path : request.path + "?" + request.query,
                           reply.status, sent});
    }

    // A file reply ends with its last byte: that byte goes out under the lock and the count
    // drops before the lock is let go, so a client's next request (which cannot come before that
    // byte) never finds the previous reply still counted.
    class FileReplyEnd {
    public:
        FileReplyEnd(Impl& hub, bool counted) : hub_(hub), counted_(counted) {}
        ~FileReplyEnd() { finish(); }
        // Does nothing for uncounted replies or when the lock is already held, so the sender can
        // call it without checking.
        void lockForLastSend() {
            if (counted_ && !lock_.owns_lock()) lock_ = std::unique_lock(hub_.mutex);
        }
        // Can be called repeatedly: the first call drops the count and clears the flag. The
        // destructor calls it too, which covers the early returns after a failed send.
        void finish() {
            if (!counted_) return;
            if (!lock_.owns_lock()) lock_ = std::unique_lock(hub_.mutex);
            --hub_.fileRepliesNow;
            counted_ = false;
            lock_.unlock();
        }

    private:
        Impl& hub_;
        bool counted_;
        std::unique_lock<std::mutex> lock_;
    };

    // Holds the connection open, sending nothing, until the client closes it or the hub stops.
    void waitForTheClientToGo(int fd) const {
        char byte;
        while (!stopping) {
            pollfd waiting{fd, POLLIN, 0};
            // The 50 ms timeout is how the loop notices that the hub is stopping. Bytes that
            // arrive are discarded; a recv result of 0 means the client has closed.
            const int ready = ::poll(&waiting, 1, 50);
            if (ready < 0 || (ready > 0 && ::recv(fd, &byte, 1, 0) <= 0)) return;
        }
    }

    // Returns the body bytes that went out.
    size_t write(int fd, const Reply& reply, bool countedFile) {
        FileReplyEnd end(*this, countedFile);
        if (reply.silent) {
            // Ends the count first; otherwise a connection held open in silence would count as a
            // file reply in progress for as long as the client waits.
            end.finish();
            waitForTheClientToGo(fd);
            return 0;
        }
        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                           reason(reply.status) + "\r\n";
        for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
        if (!reply.lengthUnannounced)
            head += "Content-Length: " +
                    std::to_string(reply.announcedLength.value_or(reply.body.size())) + "\r\n";
        head += "Connection: close\r\n\r\n";
        if (reply.generated > 0) {
            if (!sendAll(fd, head.data(), head.size())) return 0;
            // One block is sent over and over, so a huge body needs no matching memory. 150000
            // bytes go out as 65536, 65536 and 18928.
            std::string block(64 * 1024, 'q');
            size_t sent = 0;
            while (sent < reply.generated && !stopping) {
                size_t n = std::min(block.size(), reply.generated - sent);
                if (!sendAll(fd, block.data(), n)) return sent;
                sent += n;
            }
            end.finish();
            ::shutdown(fd, SHUT_WR);
            return sent;
        }
        // The smallest of the three bounds wins. A 1000-byte body with cutAfter 100 sends 100
        // bytes, although the head announced 1000.
        size_t limit = std::min({reply.body.size(), reply.cutAfter.value_or(reply.body.size()),
                                 reply.silentAfter.value_or(reply.body.size())});
        // The reply's very last byte goes out under the lock (see FileReplyEnd).
        auto sendPart = [&](const char* data, size_t length, bool last) {
            // Everything but the final byte is sent without the lock, so a slow client doesn't
            // hold up the other threads for the length of the body.
            if (!last || length == 0) return sendAll(fd, data, length);
            if (!sendAll(fd, data, length - 1)) return false;
            end.lockForLastSend();
            return sendAll(fd, data + length - 1, 1);
        };
        // With no body to send, the head's last byte is the last of the reply, so it takes the
        // locked path.
        if (!sendPart(head.data(), head.size(), limit == 0)) return 0;
        // Without a chunk size the body goes out in one piece. When the limit is 0 the loop below
        // doesn't run.
        size_t chunk = reply.chunk ? reply.chunk : limit;
        size_t sent = 0;
        while (sent < limit && !stopping) {
            size_t n = std::min(chunk, limit - sent);
            if (!sendPart(reply.body.data() + sent, n, sent + n == limit)) return sent;
            sent += n;
            // The pause falls between chunks and not after the last one.
            if (reply.delay > 0 && sent < limit)
                std::this_thread::sleep_for(std::chrono::duration<double>(reply.delay));
        }
        end.finish();
        // The connection stays open with the body unfinished, so the client has to rely on its own
        // timeout. In the other case, closing the sending side tells it that the reply is over.
        if (reply.silentAfter) {
            waitForTheClientToGo(fd);
            return sent;
        }
        ::shutdown(fd, SHUT_WR);
        return sent;
    }

    // Faults that replace the whole reply are handled first, before the path is examined, so they
    // work on any path, even one with no file behind it. The remaining kinds are passed on to the
    // listing or file handler.
    Reply route(const RecordedRequest& request, const Fault& fault) {
        if (fault.kind == Fault::Kind::status) {
            Reply reply = jsonReply(fault.status, R"({"error":"scripted failure"})");
            if (fault.text) reply.headers.emplace_back("Retry-After", *fault.text);
            return reply;
        }
        if (fault.kind == Fault::Kind::statusBody) {
            Reply reply;
            reply.status = fault.status;
            reply.headers.emplace_back("Content-Type", fault.contentType);
            reply.body = fault.text.value_or("");
            return reply;
        }
        if (fault.kind == Fault::Kind::silent) {
            Reply reply;
            reply.silent = true;
            return reply;
        }
        if (fault.kind == Fault::Kind::redirect) {
            Reply reply = jsonReply(302, "{}");
            reply.headers.emplace_back("Location", fault.text.value_or("/"));
            return reply;
        }
        // The status and content type look like a normal download, so a client can recognize the
        // page by its content alone.
        if (fault.kind == Fault::Kind::htmlBody) {
            Reply reply;
            reply.headers.emplace_back("Content-Type", "application/octet-stream");
            reply.body = "\n  <!DOCTYPE html><html><body>Too many requests</body></html>";
            return reply;
        }
        if (fault.kind == Fault::Kind::emptyBody) return Reply();
        if (fault.kind == Fault::Kind::generated) {
            Reply reply;
            reply.headers.emplace_back("Content-Type", "application/octet-stream");
            reply.generated = fault.bytes;
            reply.lengthUnannounced = !fault.announced;
            reply.announcedLength = fault.announced;
            return reply;
        }
        if (fault.kind == Fault::Kind::listingBody) return jsonReply(200, fault.text.value_or("[]"));
        auto parts = split(request.path, '/');  // "", owner, name, ...
        // Decoding follows splitting, so an escaped slash stays inside its part and cannot shift
        // the positions tested below.
        for (auto& part : parts) part = percentDecoded(part);
        // "/api/models/owner/name/tree/main/sub" puts "tree" at part 5, the revision at 6 and the
        // folder from 7. The file route "/owner/name/resolve/main/a.bin" has "resolve" at 3 and
        // the file from 5.
        if (parts.size() >= 6 && parts[1] == "api" && parts[2] == "models" && parts[5] == "tree")
            return listing(request, parts, fault);
        if (parts.size() >= 6 && parts[3] == "resolve") return file(request, parts, fault);
        return jsonReply(404, R"({"error":"no such route"})");
    }

    // A listing page. The query's "cursor" (the first entry's index) picks the page and
    // "recursive=true" lists the whole sub-tree; the next page's link carries the other
    // parameters on, as the public hub's links do.
    Reply listing(const RecordedRequest& request, const std::vector<std::string>& parts,
                  const Fault& fault) {
        std::string folder;
        for (size_t i = 7; i < parts.size(); ++i) folder += (folder.empty() ? "" : "/") + parts[i];
        std::string carried;  // the query without its cursor
        size_t cursor = 0;
        bool recursive = false;
        for (const auto& parameter : split(request.query, '&')) {
            const auto equals = parameter.find('=');
            const std::string name = percentDecoded(parameter.substr(0, equals));
            const std::string value = equals == std::string::npos ? "" : percentDecoded(parameter.substr(equals + 1));
            if (name == "cursor") {
                const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), cursor);
                // The whole value must be a number: "12x" stops early and is refused, as is an
                // empty cursor.
                if (error != std::errc() || end != value.data() + value.size() || value.empty())
                    return jsonReply(400, R"({"error":"bad cursor"})");
                continue;
            }
            if (name == "recursive") recursive = value == "true" || value == "1";
            // Parameters are carried on in their original escaped form, so they can go straight
            // into the next link. The cursor was skipped above, and the link adds its own.
            if (!parameter.empty()) carried += parameter + "&";
        }
        auto entries = listingEntries(root / parts[3] / parts[4], folder, lfsThreshold, recursive);
        if (parts.size() < 7 || !entries) return jsonReply(404, R"({"error":"no such folder"})");
        // A cursor beyond the end yields an empty page, not an error.
        cursor = std::min(cursor, entries->size());
        // With 2500 entries and pages of 1000, the cursors are 0, 1000 and 2000; the last page
        // ends at 2500 and gets no link.
        size_t end = std::min(entries->size(), cursor + pageSize);
        std::string body = "[";
        for (size_t i = cursor; i < end; ++i) body += (i > cursor ? "," : "") + (*entries)[i];
        Reply reply = jsonReply(200, body + "]");
        // The scripted header takes the place of the computed one, on the last page too.
        if (fault.kind == Fault::Kind::link)
            reply.headers.emplace_back("Link", fault.text.value_or(""));
        else if (end < entries->size())
            reply.headers.emplace_back("Link", "<" + base() + request.path + "?" + carried + "cursor=" +
                                                   std::to_string(end) + ">; rel=\"next\"");
        return reply;
    }

    Reply file(const RecordedRequest& request, const std::vector<std::string>& parts,
               const Fault& fault) {
        std::string path;
        for (size_t i = 5; i < parts.size(); ++i) path += (path.empty() ? "" : "/") + parts[i];
        fs::path location = root / parts[1] / parts[2] / path;
        // The path is checked before anything is read, so one that fails the check gets the same
        // 404 as a missing file.
        auto bytes = isPlainRelativePath(path) ? readWholeFile(location) : std::nullopt;
        if (!bytes) return jsonReply(404, R"({"error":"no such file"})");
        std::string tag = "\"" + sha256Hex(*bytes) + "\"";
        std::string modified = httpDate(fs::last_write_time(location));
        Reply reply;
        reply.headers.emplace_back("Content-Type", fault.kind == Fault::Kind::htmlContentType
                                                       ? "Text/HTML; charset=utf-8"
                                                       : "application/octet-stream");
        if (etagStyle == ETagStyle::strong) reply.headers.emplace_back("ETag", tag);
        if (etagStyle == ETagStyle::weak) reply.headers.emplace_back("ETag", "W/" + tag);
        reply.headers.emplace_back("Last-Modified", modified);
        reply.headers.emplace_back("Accept-Ranges", "bytes");

        std::optional<size_t> first;
        // If-Range holds when it is absent or equals the date or a strong tag; a weak tag doesn't
        // count. When it fails, the range is ignored and the whole file goes out with status 200,
        // so a client can't join parts of two versions.
        bool validatorHolds = !request.ifRange || *request.ifRange == modified ||
                              (etagStyle == ETagStyle::strong && *request.ifRange == tag);
        if (request.range && validatorHolds) first = rangeStart(*request.range);
        // Answers from byte 0 as a partial reply, whatever range was asked, or even if none was.
        if (fault.kind == Fault::Kind::wrongRange) first = 0;
        // An offset equal to the size is refused as well, since no byte is left to send; for an
        // empty file that includes offset 0.
        if (first && *first >= bytes->size()) {
            Reply refused = jsonReply(416, "{}");
            refused.headers.emplace_back("Content-Range", "bytes */" + std::to_string(bytes->size()));
            return refused;
        }
        // A request for "bytes=0-" gets the whole file with status 200. Starting a 1000-byte file
        // at 400 gives "bytes 400-999/1000".
        if (first && (*first > 0 || fault.kind == Fault::Kind::wrongRange)) {
            reply.status = 206;
            bool unknown = fault.kind == Fault::Kind::unknownTotal;
            reply.headers.emplace_back("Content-Range",
                                       "bytes " + std::to_string(*first) + "-" +
                                           std::to_string(bytes->size() - 1) + "/" +
                                           (unknown ? "*" : std::to_string(bytes->size())));
            reply.body = bytes->substr(*first);
            if (unknown && fault.bytes > 0) reply.announcedLength = fault.bytes;
        } else {
            reply.body = *bytes;
        }
        // Halved before the length is taken, so Content-Length agrees with the shortened body and
        // the loss shows only against the expected size.
        if (fault.kind == Fault::Kind::wrongLength) reply.body.resize(reply.body.size() / 2);
        if (fault.kind == Fault::Kind::trickle) {
            // At least one byte, because a chunk of 0 tells the sender to send everything at once.
            reply.chunk = std::max<size_t>(fault.bytes, 1);
            reply.delay = fault.delay;
        }
        if (fault.kind == Fault::Kind::silentAfter) {  // at that byte of the file, whatever range was asked
            // `first` is read for a 206 alone, where it is known to be set. For a stop at byte
            // 600, a range from 400 sends 200 bytes and one from 700 sends none.
            const size_t start = reply.status == 206 ? *first : 0;
            reply.silentAfter = fault.bytes > start ? fault.bytes - start : 0;
        }
        if (fault.kind == Fault::Kind::closeMidBody) {
            reply.announcedLength = reply.body.size();
            reply.cutAfter = fault.bytes;
        }
        return reply;
    }
};

TestHub::TestHub(fs::path root) : impl_(std::make_unique<Impl>()) {
    impl_->root = std::move(root);
    const loopback::Listener listener = loopback::listenOnLoopback("test hub");
    impl_->port = listener.port;
    // The thread callbacks hold a plain pointer to the implementation. It remains valid because
    // the destructor joins the threads before the implementation is released. The root and port
    // are set before the threads start.
    Impl* impl = impl_.get();
    impl_->threads = std::make_unique<loopback::ConnectionThreads>(
        listener, [impl](std::size_t) { return !impl->stopping; }, [impl](int fd) { impl->serve(fd); });
}

TestHub::~TestHub() {
    // The flag must be raised before joining; otherwise a thread holding a silent connection could
    // keep the join waiting until its client leaves.
    impl_->stopping = true;
    impl_->threads->join();
}

std::string TestHub::baseURL() const { return impl_->base(); }

void TestHub::setPageSize(size_t entries) {
    std::lock_guard lock(impl_->mutex);
    // A page size of 0 would make each next link point back at its own cursor, so a client would
    // follow links without end.
    impl_->pageSize = std::max<size_t>(entries, 1);
}

void TestHub::setETagStyle(ETagStyle style) {
    std::lock_guard lock(impl_->mutex);
    impl_->etagStyle = style;
}

void TestHub::setLfsThreshold(size_t bytes) {
    std::lock_guard lock(impl_->mutex);
    impl_->lfsThreshold = bytes;
}

// Replaces any earlier script for the path and starts counting afresh. The path is matched as it
// appears in the request, still escaped and without the query.
void TestHub::script(const std::string& path, std::vector<Fault> faults) {
    std::lock_guard lock(impl_->mutex);
    impl_->scripts[path] = std::move(faults);
    impl_->served[path] = 0;
}

std::vector<RecordedRequest> TestHub::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->recorded;
}

void TestHub::setReplyObserver(std::function<void(const ReplyRecord&)> observer) {
    std::lock_guard lock(impl_->observerMutex);
    impl_->replyObserver = std::move(observer);
}

// The peak since the hub was created; nothing resets it.
size_t TestHub::maxConcurrentFileReplies() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->fileRepliesMost;
}

std::vector<RecordedRequest> TestHub::requests(const std::string& path) const {
    // Filters a copy taken under the lock, so the lock is not held during the filtering.
    auto all = requests();
    std::erase_if(all, [&](const RecordedRequest& r) { return r.path != path; });
    return all;
}

}  // namespace testhub
