/*
 * Runs an HTTP request to its end on the calling thread, passing body chunks to the caller's
 * handlers on the way. data() gathers those chunks in memory through perform(), which adds host
 * and path to the errors of transfer(), where libcurl is driven. transfer() sets up an easy handle
 * whose callbacks feed a Transfer, then loops over a multi handle until the request ends, idles
 * too long or is cancelled. A callback stops libcurl by returning a short count and leaves the
 * reason in the Transfer's flags. A Waker is what a cancelling thread shares with the loop.
 */
#include "Platform/Network/HTTPSession.hpp"

#include "Platform/Foundation/ByteCountFormatter.hpp"
#include "Platform/Foundation/Error.hpp"

#include <curl/curl.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <memory>
#include <mutex>

namespace network {
namespace {

using Clock = std::chrono::steady_clock;
namespace Code = foundation::URLErrorCode;

// Sessions may be built on several threads at once; call_once makes the others wait until
// libcurl's global set-up has finished.
void initializeCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

foundation::Error urlError(long code, const std::string& text) {
    return foundation::Error(foundation::kURLErrorDomain, code, text);
}

// The suffix is libcurl's own error text, left out when null or empty. CURLE_OPERATION_TIMEDOUT
// covers the connect limit given to libcurl; the idle limit in transfer() reports the same code,
// so callers see one kind of time-out.
foundation::Error errorForCurl(CURLcode result, const char* detail) {
    std::string suffix = detail && *detail ? std::string(" (") + detail + ")" : std::string();
    switch (result) {
    case CURLE_OPERATION_TIMEDOUT:
        return urlError(Code::timedOut, "The request timed out." + suffix);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return urlError(Code::cannotFindHost,
                        "A server with the specified hostname could not be found." + suffix);
    case CURLE_COULDNT_CONNECT:
        return urlError(Code::cannotConnectToHost, "Could not connect to the server." + suffix);
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return urlError(Code::networkConnectionLost, "The network connection was lost." + suffix);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
        return urlError(Code::secureConnectionFailed,
                        "An SSL error has occurred and a secure connection to the server cannot "
                        "be made." + suffix);
    case CURLE_UNSUPPORTED_PROTOCOL:
        return urlError(Code::unsupportedURL, "unsupported URL" + suffix);
    case CURLE_URL_MALFORMAT:
        return urlError(Code::badURL, "bad URL" + suffix);
    case CURLE_TOO_MANY_REDIRECTS:
        return urlError(-1007, "too many HTTP redirects" + suffix);
    default:
        return urlError(Code::badServerResponse,
                        std::string(curl_easy_strerror(result)) + suffix);
    }
}

// Lets another thread wake the transfer loop; outlives the loop's multi handle safely.
struct Waker {
    std::mutex mutex;
    // Guarded by the mutex; null except while transfer() has a live multi handle.
    CURLM* multi = nullptr;
    std::atomic<bool> cancelled{false};
    void wake() {
        // Set before the wake-up, so the woken loop finds it at its next check. Without a multi
        // handle, setting the flag is all that happens.
        cancelled = true;
        std::lock_guard lock(mutex);
        if (multi) curl_multi_wakeup(multi);
    }
};

foundation::Error tooLarge(uint64_t maximum) {
    return urlError(Code::dataLengthExceedsMaximum,
                    "The server's reply is larger than the " +
                        foundation::formatByteCountBinary(maximum) + " (" +
                        std::to_string(maximum) + " bytes) this request takes.");
}

// State of one transfer, changed by libcurl's callbacks on the thread that runs the loop. When
// headerLine() or data() returns false, overLimit or calledOff says why.
struct Transfer {
    const HTTPSession::Handlers* handlers = nullptr;
    uint64_t maximumBodyLength = 0;  // 0: no limit
    uint64_t bodyLength = 0;         // body bytes of the final reply delivered so far
    HTTPResponse block;  // the header block being read
    bool inBlock = false;
    bool delivered = false;  // onResponse ran for the final reply
    bool calledOff = false;
    bool overLimit = false;
    // Starts at construction, so time spent connecting counts towards the idle limit.
    Clock::time_point lastActivity = Clock::now();

    bool followsRedirects = true;

    // Tells whether another header block will follow this one. A 302 without "Location" leads
    // nowhere and is final, as is any redirect when following is off, so followsRedirects must
    // agree with CURLOPT_FOLLOWLOCATION.
    bool isInterim(const HTTPResponse& r) const {
        if (r.statusCode >= 100 && r.statusCode < 200) return true;
        if (!followsRedirects) return false;
        bool redirect = r.statusCode == 301 || r.statusCode == 302 || r.statusCode == 303 ||
                        r.statusCode == 307 || r.statusCode == 308;
        return redirect && r.headers.value("Location").has_value();
    }

    // Takes one header line at a time. A status line starts a fresh block, so the headers of a
    // redirect don't mix with those of the next reply; the empty line closes the block and decides
    // whether the handler sees it.
    bool headerLine(std::string line) {
        lastActivity = Clock::now();
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (line.starts_with("HTTP/")) {
            block = HTTPResponse();
            inBlock = true;
            size_t space = line.find(' ');
            block.statusCode = 0;
            // In "HTTP/1.1 200 OK" the space is at index 8 and parsing stops after 200. A code
            // that can't be read stays 0.
            if (space != std::string::npos)
                std::from_chars(line.data() + space + 1, line.data() + line.size(), block.statusCode);
            return true;
        }
        // Lines outside a block, such as trailers after a chunked body, must not alter the reply
        // already handed out.
        if (!inBlock) return true;
        if (line.empty()) {
            inBlock = false;
            if (isInterim(block)) return true;
            // Checked before onResponse, so a reply announced as too long reaches no handler. An
            // absent length (-1) passes here, and data() counts what really arrives.
            int64_t announced = block.expectedContentLength();
            if (maximumBodyLength > 0 && announced > 0 &&
                static_cast<uint64_t>(announced) > maximumBodyLength)
                return overLimit = true, false;
            delivered = true;
            if (handlers->onResponse && !handlers->onResponse(block)) return calledOff = true, false;
            return true;
        }
        size_t colon = line.find(':');
        if (colon == std::string::npos) return true;
        std::string value = line.substr(colon + 1);
        size_t first = value.find_first_not_of(" \t");
        value = first == std::string::npos ? std::string() : value.substr(first);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
        block.headers.add(line.substr(0, colon), std::move(value));
        return true;
    }

    bool data(const char* bytes, size_t length) {
        lastActivity = Clock::now();
        if (!delivered) return true;
        // Compares with the room left, which can't wrap because bodyLength never passes the limit.
        // With a limit of 1000 and 900 bytes delivered, a chunk of 100 is taken and one of 101 is
        // refused whole.
        if (maximumBodyLength > 0 && length > maximumBodyLength - bodyLength)
            return overLimit = true, false;
        bodyLength += length;
        if (!handlers->onData) return true;
        if (!handlers->onData(bytes, length)) return calledOff = true, false;
        return true;
    }
};

// libcurl treats any count other than size * count as a failure and ends the transfer. The buffer
// has no terminating zero, hence the explicit length.
size_t onHeader(char* buffer, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    return transfer->headerLine(std::string(buffer, size * count)) ? size * count : 0;
}

size_t onBody(char* buffer, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    return transfer->data(buffer, size * count) ? size * count : 0;
}

std::string proxyFor(const SessionConfiguration& configuration, const URL& url) {
    const auto& proxy = url.scheme() == "https" ? configuration.httpsProxy
                        : url.scheme() == "http" ? configuration.httpProxy
                                                 : std::optional<ProxyEndpoint>();
    if (!proxy) return std::string();  // an empty proxy also keeps libcurl off the environment
    return "http://" + proxy->host + ":" + std::to_string(proxy->port);
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

HTTPSession::HTTPSession(SessionConfiguration configuration)
    : configuration_(std::move(configuration)) {
    initializeCurlOnce();
}

HTTPResponse HTTPSession::perform(const HTTPRequest& request, const Handlers& handlers,
                                  const foundation::CancellationToken& cancellation) const {
    try {
        return transfer(request, handlers, cancellation);
    } catch (const foundation::Error& error) {
        // A failure says where it happened: which host, which file.
        if (error.domain() != foundation::kURLErrorDomain || error.code() == Code::cancelled) throw;
        // The place comes from the request, so after a redirect the text still names the address
        // first asked for.
        const URL& url = request.url;
        const std::string where = url.host() + (url.port() ? ":" + std::to_string(*url.port()) : "") + url.path();
        throw foundation::Error(error.domain(), error.code(), std::string(error.what()) + " (" + where + ")",
                                error.filePath(), error.underlying());
    }
}

HTTPResponse HTTPSession::transfer(const HTTPRequest& request, const Handlers& handlers,
                                   const foundation::CancellationToken& cancellation) const {
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) throw urlError(Code::badServerResponse, "could not start a transfer");
    Transfer transfer;
    transfer.handlers = &handlers;
    transfer.maximumBodyLength = request.maximumBodyLength;
    transfer.followsRedirects = request.followsRedirects;
    char errorText[CURL_ERROR_SIZE] = {};
    std::string proxy = proxyFor(configuration_, request.url);

    std::unique_ptr<curl_slist, ListDeleter> headerList;
    for (const auto& [name, value] : request.headers.all()) {
        // libcurl sends "Name;" as a header with an empty value, whereas "Name:" removes the
        // header, which is the form used for "Expect:" below.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        // The append returns the list's head, so ownership leaves the smart pointer for the call
        // and comes back with the result.
        headerList.reset(curl_slist_append(headerList.release(), line.c_str()));
    }
    // No "Expect: 100-continue" wait before a body: servers that never answer it would cost
    // a second per request.
    if (request.body) headerList.reset(curl_slist_append(headerList.release(), "Expect:"));
    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, request.url.absoluteString().c_str());
    // libcurl keeps this pointer without copying the list, so headerList has to outlive the
    // transfer.
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(e, CURLOPT_PROXY, proxy.c_str());
    // Keeps libcurl from using signals for its time-outs, which act on the whole process and don't
    // suit transfers on several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, request.followsRedirects ? 1L : 0L);
    if (request.body) {
        // The size is given because a body may hold zero bytes, where libcurl would otherwise take
        // it to end. CURLOPT_POSTFIELDS makes this a POST and does not copy, so the request's body
        // must stay unchanged until the call returns.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.body->data());
    }
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(e, CURLOPT_UNRESTRICTED_AUTH, 0L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // A "Location" may name any scheme; one outside this list ends in CURLE_UNSUPPORTED_PROTOCOL
    // instead of, say, opening a local file.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
    if (request.timeoutInterval > 0)
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(request.timeoutInterval * 1000));

    // Shared with the cancel callback, so the Waker lives as long as either side still holds it.
    auto waker = std::make_shared<Waker>();
    CURLM* multi = curl_multi_init();
    {
        std::lock_guard lock(waker->mutex);
        waker->multi = multi;
    }
    curl_multi_add_handle(multi, e);
    uint64_t cancelId = cancellation.onCancel([waker] { waker->wake(); });

    auto idleLimit = std::chrono::duration<double>(request.timeoutInterval);
    bool timedOut = false, cancelled = false;
    CURLcode result = CURLE_OK;
    for (;;) {
        if ((cancelled = waker->cancelled)) break;
        int running = 0;
        curl_multi_perform(multi, &running);
        if (!running) {
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &queued))
                if (message->msg == CURLMSG_DONE) result = message->data.result;
            break;
        }
        // Measured after curl_multi_perform, so bytes that came in during this round have already
        // moved lastActivity.
        if (request.timeoutInterval > 0 && Clock::now() - transfer.lastActivity > idleLimit) {
            timedOut = true;
            break;
        }
        // Returns on network activity, on a wake-up or after 50 ms; that cap bounds how late the
        // idle limit is noticed when nothing arrives.
        curl_multi_poll(multi, nullptr, 0, 50, nullptr);
    }
    // The order matters: the callback is removed and the pointer cleared under the mutex before
    // the multi handle is freed. A wake() already holding the mutex finishes first, and a later
    // one finds null.
    cancellation.removeOnCancel(cancelId);
    {
        std::lock_guard lock(waker->mutex);
        waker->multi = nullptr;
    }
    curl_multi_remove_handle(multi, e);
    curl_multi_cleanup(multi);

    // The flags come before libcurl's result: a stop asked for by a callback also shows up there
    // as a write error, which errorForCurl() would turn into badServerResponse.
    if (transfer.overLimit) throw tooLarge(request.maximumBodyLength);
    if (cancelled || transfer.calledOff)
        throw urlError(Code::cancelled, "cancelled");
    if (timedOut) throw urlError(Code::timedOut, "The request timed out.");
    if (result != CURLE_OK) throw errorForCurl(result, errorText);
    if (!transfer.delivered)
        throw urlError(Code::badServerResponse, "The server sent no complete reply.");
    HTTPResponse response = transfer.block;
    char* effective = nullptr;
    curl_easy_getinfo(e, CURLINFO_EFFECTIVE_URL, &effective);
    if (effective)
        if (auto url = URL::parse(effective)) response.url = *url;
    // Used when libcurl gives no effective address or one that URL::parse refuses.
    if (response.url.absoluteString().empty()) response.url = request.url;
    return response;
}

// Works on a copy of the request so that the limit can be replaced; a maximumLength of 0 means no
// limit. If perform() throws, the bytes gathered so far are dropped.
std::pair<std::vector<uint8_t>, HTTPResponse> HTTPSession::data(const HTTPRequest& original,
                                                                uint64_t maximumLength) const {
    HTTPRequest request = original;
    request.maximumBodyLength = maximumLength;
    std::vector<uint8_t> body;
    Handlers handlers;
    handlers.onData = [&](const char* bytes, size_t length) {
        body.insert(body.end(), bytes, bytes + length);
        return true;
    };
    HTTPResponse response = perform(request, handlers, foundation::CancellationToken::current());
    return {std::move(body), std::move(response)};
}

}  // namespace network
