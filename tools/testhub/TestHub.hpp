#pragma once
// A stand-in model hub for tests, in the test's own process, on 127.0.0.1 at a port the
// system picks. It serves <root>/<owner>/<name>/ as the repository "owner/name":
//   GET /api/models/<owner>/<name>/tree/<revision>[/<folder>][?recursive=true]
//       one folder's entries (with recursive=true its whole sub-tree), in pages linked by
//       "Link: <...?cursor=N>; rel="next"" that carry the other query parameters on
//   GET /<owner>/<name>/resolve/<revision>/<path>               one file, with Range, If-Range,
//       a strong or weak ETag and Last-Modified
// Percent escapes in a path are decoded before the lookup. A fault script per path (as sent)
// replaces the n-th reply to that path, and every request is recorded.
// The hub reads the files at every request, so a test changes a served file by rewriting it.
// Each reply closes its connection.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testhub {

struct RecordedRequest {
    std::string method, path, query;
    std::optional<std::string> range, ifRange, authorization;
};

struct Fault {
    enum class Kind {
        none,             // the normal reply
        status,           // `status` with a small JSON body, "Retry-After" when `text` is set
        htmlBody,         // 200 with an HTML page as the body
        htmlContentType,  // the normal body served as "Text/HTML; charset=utf-8"
        emptyBody,        // 200 with no body
        wrongLength,      // 200 with only the first half of the file
        wrongRange,       // 206 whose range starts at byte 0 whatever was asked
        trickle,          // the normal reply, `bytes` at a time with `delay` seconds between
        closeMidBody,     // the normal headers, then `bytes` bytes of body and the connection closed
        unknownTotal,     // the normal reply; a 206 gives "*" as the total, and "Content-Length:
                          // `bytes`" when `bytes` is set (the body, then the connection closed)
        link,             // a listing page with `text` as its "Link" header
        redirect,         // 302 to `text`
        listingBody,      // a listing page whose body is `text` (entries no folder holds)
    };
    Kind kind = Kind::none;
    int status = 0;
    std::optional<std::string> text;
    size_t bytes = 0;
    double delay = 0;

    static Fault none() { return {}; }
    static Fault withStatus(int code, std::optional<std::string> retryAfter = std::nullopt);
    static Fault of(Kind kind) {
        Fault fault;
        fault.kind = kind;
        return fault;
    }
    static Fault trickle(size_t bytesPerChunk, double delaySeconds);
    static Fault closeMidBody(size_t bytesSent);
    static Fault unknownTotal(size_t announcedLength = 0);
    static Fault link(std::string header);
    static Fault redirect(std::string location);
    static Fault listingBody(std::string json);
};

enum class ETagStyle { strong, weak, none };

// A reply once it went out: the request's method and target (path and query as sent), the
// status, and the body bytes sent.
struct ReplyRecord {
    std::string method, target;
    int status = 0;
    size_t bytes = 0;
};

class TestHub {
public:
    explicit TestHub(std::filesystem::path root);
    ~TestHub();
    TestHub(const TestHub&) = delete;
    TestHub& operator=(const TestHub&) = delete;

    std::string baseURL() const;  // "http://127.0.0.1:<port>"

    void setPageSize(size_t entries);       // listing entries per page; 1000 at start
    void setETagStyle(ETagStyle style);     // strong at start
    void setLfsThreshold(size_t bytes);     // files this large are listed with "lfs"; 1 MiB
    // The n-th request to `path` (from 1, counted from now) gets faults[n-1]; later ones the
    // normal reply.
    void script(const std::string& path, std::vector<Fault> faults);

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requests(const std::string& path) const;

    // Called after every reply, one call at a time, from the thread that sent it.
    void setReplyObserver(std::function<void(const ReplyRecord&)> observer);

    // The most file replies ("/resolve/") that were being sent at the same time so far.
    size_t maxConcurrentFileReplies() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace testhub
