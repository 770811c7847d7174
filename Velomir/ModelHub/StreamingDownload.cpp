/*
 * Streams one HTTP reply into a partial file and turns each way it can end into one result or one
 * exception. streamDownload runs a delegate whose receive opens and positions the file once the
 * headers arrive, whose append writes each chunk, and whose complete closes the file. The
 * transport handlers, the caller's cancellation and the watchdog's ticks share one TransferState
 * under its mutex. They record the cause there and stop the transfer through transferToken or a
 * false return, and run then reads the recorded causes in a fixed order to choose what to throw.
 */
#include "Velomir/ModelHub/StreamingDownload.hpp"

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/DownloadError.hpp"
#include "Velomir/ModelHub/DownloadLog.hpp"
#include "Velomir/ModelHub/HubReplies.hpp"
#include "Velomir/ModelHub/HubSession.hpp"

#include <cerrno>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <limits>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace velomir {
namespace {

const AppLogger& streamingDownloadLogger() { return downloadLogger(); }

// Every transfer's watchdog ticks on this one queue.
foundation::SerialQueue& watchdogQueue() {
    static foundation::SerialQueue queue("com.velomir.download.stall-watchdog");
    return queue;
}

// The whole text must be a number that fits: "200" gives 200, while "", "*", "12a" and an
// overflowing value give nothing.
std::optional<int64_t> parseInteger(std::string_view text) {
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// "bytes <first>-<last>/<total>": the first byte, and the total when it is a number.
struct ContentRange {
    std::optional<int64_t> first, total;
};

ContentRange parseContentRange(const std::string& header) {
    ContentRange range;
    std::string_view text(header);
    while (text.ends_with("/")) text.remove_suffix(1);
    size_t slash = text.rfind('/');
    range.total = parseInteger(slash == std::string_view::npos ? text : text.substr(slash + 1));
    if (text.starts_with("bytes ")) {
        std::string_view span = text.substr(6);
        range.first = parseInteger(span.substr(0, span.find('-')));
    }
    return range;
}

// Everything that changes during one transfer, under `mutex`.
struct TransferState {
    std::mutex mutex;
    int fd = -1;
    // Counts the resumed part too, so it is the size of the partial file and not of this reply's
    // body.
    int64_t bytesWritten = 0;
    // Stays -1 while the size of the whole file is unknown.
    int64_t expectedTotal = -1;
    // Also holds a failure to open, seek or cut the file, not just a failed write.
    std::exception_ptr writeError;
    // Set by complete; a watchdog tick that finds it set schedules no further one.
    bool finished = false;
    int64_t bytesAtWindowStart = 0;
    bool stalled = false;
    bool cancelled = false;
    bool rangeMismatch = false;
    bool tooLong = false;  // the body would pass the largest size the file may have
    bool refused = false;  // a reply outside 200 to 299: its body's start is kept, not written
    std::vector<uint8_t> refusalBody;
    foundation::CancellationToken transferToken;  // calls the transfer off
};

class StreamingDownloadDelegate {
public:
    StreamingDownloadDelegate(std::filesystem::path destination, const StreamDownloadOptions& o)
        : destination_(std::move(destination)), options_(o),
          state_(std::make_shared<TransferState>()) {}

    StreamedReply run(const network::HTTPRequest& request) {
        auto caller = foundation::CancellationToken::current();
        std::weak_ptr<TransferState> weak = state_;
        // The callback holds the state weakly, so a registration on the caller's token does not
        // keep a finished transfer's state alive.
        uint64_t cancelId = caller.onCancel([weak] {
            if (auto state = weak.lock()) cancel(*state);
        });
        // Runs on every way out of run, exceptions included. It is declared before the lock guards
        // below, which are therefore released first; complete locks the same mutex and would
        // deadlock otherwise.
        struct Cleanup {
            StreamingDownloadDelegate* self;
            foundation::CancellationToken caller;
            uint64_t id;
            ~Cleanup() {
                caller.removeOnCancel(id);
                self->complete();
            }
        } cleanup{this, caller, cancelId};
        {
            std::lock_guard lock(state_->mutex);
            if (state_->cancelled) {
                state_->finished = true;
                throw foundation::CancellationError();
            }
        }
        // Started before the request, so time spent waiting for a connection or for the headers
        // counts towards a stall as well.
        startWatchdog();
        network::HTTPSession session(
            options_.configuration.value_or(hubSession().configuration()));
        network::HTTPSession::Handlers handlers;
        handlers.onResponse = [this](const network::HTTPResponse& r) { return receive(r); };
        handlers.onData = [this](const char* bytes, size_t n) { return append(bytes, n); };
        std::exception_ptr transportError;
        std::optional<network::HTTPResponse> response;
        try {
            response = session.perform(request, handlers, state_->transferToken);
        } catch (...) {
            // Held back and not rethrown at once: stopping the transfer for a stall or a write
            // error can also surface here as a transport error, and the state knows the real
            // cause.
            transportError = std::current_exception();
        }
        // Must come before the lock below, since complete takes the same non-recursive mutex.
        complete();
        std::lock_guard lock(state_->mutex);
        // The recorded causes are tested before the transport error, which may be just their
        // consequence. When several are set, the first in this order is the one the caller sees.
        if (state_->stalled)
            throw DownloadError::stalled(options_.path, options_.stallWindow, hubName(request.url));
        if (state_->writeError) std::rethrow_exception(state_->writeError);
        if (state_->tooLong)
            throw DownloadError::invalidArtifact(
                options_.path, "size mismatch (expected " + std::to_string(options_.maximumSize) +
                                   " bytes, the server sent more)");
        if (state_->rangeMismatch) throw ResumeRangeMismatch();
        if (transportError) std::rethrow_exception(transportError);
        return {*response, std::move(state_->refusalBody)};
    }

private:
    static void cancel(TransferState& state) {
        {
            std::lock_guard lock(state.mutex);
            state.cancelled = true;
        }
        // Cancelled after the lock is released, so that nothing the token runs in response can
        // meet a mutex this thread still holds.
        state.transferToken.cancel();
    }

    bool receive(const network::HTTPResponse& response) {
        // Called for refused replies too, and before the mutex is taken, so the handler cannot
        // block on it.
        if (options_.onResponse) options_.onResponse(response);
        int status = response.statusCode;
        if (status < 200 || status > 299) {  // no file: the body's start is kept for the message
            std::lock_guard lock(state_->mutex);
            state_->refused = true;
            return true;
        }
        // Never through a link, and never waiting on a pipe: only a regular file is written.
        int fd = ::open(destination_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
        struct stat opened {};
        // Stays 0 for a 2xx reply other than 206: its body is taken as the file from the start,
        // and whatever the partial file held is cut away below.
        int64_t base = 0;
        std::exception_ptr failure;
        if (fd < 0) {
            failure = std::make_exception_ptr(
                foundation::Error::posix(errno, "cannot open the partial file", destination_));
        } else if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            failure = std::make_exception_ptr(
                foundation::Error::posix(EINVAL, "the partial file is not a regular file", destination_));
        } else if (status == 206) {
            // Also leaves the write position at the end, where the body is to continue. With 1000
            // bytes on disk and a resumeOffset of 1000, "bytes 1000-4999/5000" is accepted; "bytes
            // 0-4999/5000" is a mismatch, and so is a missing range.
            off_t end = ::lseek(fd, 0, SEEK_END);
            auto range = parseContentRange(response.headers.value("Content-Range").value_or(""));
            if (end < 0) {
                failure = std::make_exception_ptr(
                    foundation::Error::posix(errno, "cannot seek the partial file", destination_));
            } else if (!range.first || *range.first != end || end != options_.resumeOffset) {
                ::close(fd);
                std::lock_guard lock(state_->mutex);
                state_->rangeMismatch = true;
                return false;
            }
            base = options_.resumeOffset;
        } else if (::ftruncate(fd, 0) != 0) {
            failure = std::make_exception_ptr(
                foundation::Error::posix(errno, "cannot cut the partial file", destination_));
        }
        std::lock_guard lock(state_->mutex);
        if (failure) {
            // The state does not own the descriptor yet, so complete would not close it. From the
            // assignment to state_->fd onwards complete does.
            if (fd >= 0) ::close(fd);
            state_->writeError = failure;
            return false;
        }
        auto range = parseContentRange(response.headers.value("Content-Range").value_or(""));
        int64_t length = response.expectedContentLength();
        state_->fd = fd;
        state_->bytesWritten = base;
        // A length that cannot be added to the resumed part leaves the total unknown.
        bool addable = length >= 0 && length <= std::numeric_limits<int64_t>::max() - base;
        // The range's total wins. Without one, a base of 1000 and a length of 4000 give 5000; an
        // unknown total of -1 passes the size test below, and append then enforces the limit as
        // bytes arrive.
        state_->expectedTotal = range.total ? *range.total : addable ? base + length : -1;
        if (options_.maximumSize > 0 && state_->expectedTotal > options_.maximumSize)
            return !(state_->tooLong = true);
        return true;
    }

    bool append(const char* bytes, size_t length) {
        int64_t written = 0, expected = -1;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->refused) {
                auto& kept = state_->refusalBody;
                // The inner min keeps the unsigned subtraction from wrapping. Once kFirstLineBytes
                // are kept, further chunks add nothing but the transfer still runs to its end, so
                // the reply can be returned.
                kept.insert(kept.end(), bytes, bytes + std::min(length, kFirstLineBytes - std::min(kFirstLineBytes, kept.size())));
                return true;
            }
            if (state_->fd < 0 || state_->writeError) return !state_->writeError;
            // Compares with the room left instead of adding, which could overflow. With a maximum
            // of 100 and 90 written, a chunk of 10 passes and one of 11 is refused whole, before
            // any of it is written.
            if (options_.maximumSize > 0 &&
                (state_->bytesWritten > options_.maximumSize ||
                 static_cast<int64_t>(length) > options_.maximumSize - state_->bytesWritten))
                return !(state_->tooLong = true);
            size_t done = 0;
            // A write may take fewer bytes than asked, so the rest is offered again. An
            // interrupted call is repeated, and a result of 0 is reported as a full disk, since
            // errno says nothing then.
            while (done < length) {
                ssize_t n = ::write(state_->fd, bytes + done, length - done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    state_->writeError = std::make_exception_ptr(foundation::Error::posix(
                        n < 0 ? errno : ENOSPC, "cannot write the partial file", destination_));
                    state_->cancelled = true;
                    return false;
                }
                done += static_cast<size_t>(n);
            }
            state_->bytesWritten += static_cast<int64_t>(length);
            written = state_->bytesWritten;
            expected = state_->expectedTotal;
        }
        // Called with copies taken under the lock but after its release, so a slow handler holds
        // up neither the watchdog nor a cancellation.
        if (options_.onProgress) options_.onProgress(written, expected);
        return true;
    }

    void startWatchdog() {
        if (options_.minStallBytes < 1 || options_.stallWindow <= 0) return;
        scheduleTick(state_, options_.minStallBytes, options_.stallWindow, options_.path);
    }

    // One stall test per window on the shared queue; the state is reached weakly, so a tick
    // after the transfer ended does nothing.
    static void scheduleTick(std::weak_ptr<TransferState> weak, int64_t minimum, double window,
                             std::string path) {
        // The values are copied because a tick may fire after the delegate and its options are
        // gone. With a minimum of 1000 bytes, a window that brought 1500 schedules the next test,
        // and one that brought 400 ends the transfer as stalled.
        watchdogQueue().asyncAfter(window, [weak, minimum, window, path] {
            auto state = weak.lock();
            if (!state) return;
            {
                std::lock_guard lock(state->mutex);
                if (state->finished || state->stalled) return;
                int64_t progress = state->bytesWritten - state->bytesAtWindowStart;
                state->bytesAtWindowStart = state->bytesWritten;
                if (progress >= minimum) {
                    scheduleTick(weak, minimum, window, path);
                    return;
                }
                state->stalled = true;
            }
            streamingDownloadLogger().warning("Download of " + path + " stalled (<" + std::to_string(minimum) +
                             " bytes in " +
                             std::to_string(static_cast<long long>(std::trunc(window))) +
                             "s); cancelling for retry.");
            // Ends the blocking perform call; run then finds the stalled flag and throws the stall
            // error.
            state->transferToken.cancel();
        });
    }

    // Closes the file and stops the watchdog; runs once however the transfer ended.
    void complete() {
        // A normal run gets here twice, directly and through Cleanup. Resetting fd to -1 keeps the
        // second call from closing a descriptor number that has since been given to another file.
        std::lock_guard lock(state_->mutex);
        state_->finished = true;
        if (state_->fd >= 0) ::close(state_->fd);
        state_->fd = -1;
    }

    std::filesystem::path destination_;
    // A reference, so the options must outlive the delegate; streamDownload ensures it by
    // finishing the run before it returns.
    const StreamDownloadOptions& options_;
    std::shared_ptr<TransferState> state_;
};

}  // namespace

StreamedReply streamDownload(const network::HTTPRequest& request, const std::filesystem::path& to,
                             const StreamDownloadOptions& options) {
    StreamingDownloadDelegate delegate(to, options);
    return delegate.run(request);
}

}  // namespace velomir
