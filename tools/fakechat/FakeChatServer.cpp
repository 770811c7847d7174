/*
 * Answers HTTP requests on the loopback address with replies shaped like those of llama-server or
 * Ollama, and keeps each request it could read. The Reply builders turn text into byte pieces; for
 * each connection, serve reads one request, records it, asks the responder for a Reply, and write
 * sends the pieces as HTTP chunks. When limits.slots is above zero, chat requests first take a
 * slot. The recorded requests, the closed flags and the slot count share one mutex and one
 * condition variable. The polling loops also end when the server stops or its time runs out.
 */
#include "tools/fakechat/FakeChatServer.hpp"

#include "Platform/Foundation/AsciiText.hpp"
#include "tools/loopback/ConnectionThreads.hpp"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace fakechat {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Past either size readRequest gives up, and the connection ends without a reply or a record.
constexpr size_t kLargestHead = 64 * 1024;
constexpr size_t kLargestBody = 1024 * 1024;
constexpr long kCreated = 1766016000;
const char* const kLlamaModel = "qwen2.5-1.5b-instruct-q4_k_m.gguf";
const char* const kOllamaModel = "qwen2.5:1.5b";

// Cuts by bytes alone, so a piece may end inside an event or a UTF-8 character: 10 bytes cut by 4
// give pieces of 4, 4 and 2. A size of zero counts as 1, since the loop would otherwise not
// advance. An empty body gives no pieces.
std::vector<std::string> cut(const std::string& body, size_t bytes) {
    std::vector<std::string> pieces;
    bytes = std::max<size_t>(bytes, 1);
    for (size_t at = 0; at < body.size(); at += bytes) pieces.push_back(body.substr(at, bytes));
    return pieces;
}

// Whole characters, a few at a time, as a model's tokens come.
std::vector<std::string> tokens(const std::string& answer) {
    std::vector<std::string> out;
    std::string token;
    int characters = 0;
    for (size_t i = 0; i < answer.size(); ++i) {
        token += answer[i];
        // In UTF-8 a byte of the form 10xxxxxx continues a character, so a character is counted
        // only at its last byte. "abcdefg" becomes "abc", "def" and "g".
        bool continues = i + 1 < answer.size() && (static_cast<unsigned char>(answer[i + 1]) & 0xc0) == 0x80;
        if (!continues && ++characters == 3) {
            out.push_back(std::move(token));
            token.clear();
            characters = 0;
        }
    }
    if (!token.empty()) out.push_back(std::move(token));
    return out;
}

// The blank line ends a server-sent event. The data goes through dump, so a bare word such as
// [DONE] would come out in quotes; the streams append that line by hand.
std::string event(const json& data) { return "data: " + data.dump() + "\n\n"; }

// A null finishReason becomes JSON null, which marks a chunk that is not the last.
json llamaChunk(json delta, json finishReason) {
    return {{"choices", json::array({{{"finish_reason", finishReason}, {"index", 0}, {"delta", delta}}})},
            {"created", kCreated},
            {"id", "chatcmpl-fake"},
            {"model", kLlamaModel},
            {"system_fingerprint", "b6000-fake"},
            {"object", "chat.completion.chunk"}};
}

// Unlike the llama-server chunks, where only the opening delta has the role, each delta here
// repeats it beside the content.
json ollamaChunk(const std::string& content, json finishReason) {
    return {{"id", "chatcmpl-417"},
            {"object", "chat.completion.chunk"},
            {"created", kCreated},
            {"model", kOllamaModel},
            {"system_fingerprint", "fp_ollama"},
            {"choices", json::array({{{"index", 0},
                                      {"delta", {{"role", "assistant"}, {"content", content}}},
                                      {"finish_reason", finishReason}}})}};
}

// The content of the first message with this role. A body that is not JSON parses to a discarded
// value instead of throwing, and fails the object test, so it gives an empty string.
std::string message(const Request& request, const char* role) {
    json body = json::parse(request.body, nullptr, false);
    if (!body.is_object() || !body["messages"].is_array()) return {};
    for (const auto& entry : body["messages"])
        if (entry.is_object() && entry.value("role", "") == role && entry["content"].is_string())
            return entry["content"].get<std::string>();
    return {};
}

// send may take only part of the bytes, so the rest is offered again until all are gone.
// MSG_NOSIGNAL makes a closed connection an error result here; without it SIGPIPE could end the
// whole process.
bool sendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

const char* reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 307: return "Temporary Redirect";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

}  // namespace

// Inside Reply's members the name json means this function, which is why they spell out
// nlohmann::json for the type.
Reply Reply::json(int status, std::string body) {
    Reply reply;
    reply.status = status;
    reply.pieces.push_back(std::move(body));
    return reply;
}

Reply Reply::llamaModels(const std::string& id) {
    nlohmann::json meta = {{"vocab_type", 2}, {"n_vocab", 151936}, {"n_ctx_train", 32768},
                           {"n_embd", 1536},  {"n_params", 1543714304}, {"size", 1117320736}};
    nlohmann::json list = {
        {"models", nlohmann::json::array({{{"name", id}, {"model", id}, {"type", "model"}, {"capabilities", {"completion"}}}})},
        {"object", "list"},
        {"data", nlohmann::json::array({{{"id", id}, {"object", "model"}, {"created", kCreated}, {"owned_by", "llamacpp"},
                                         {"meta", meta}}})}};
    return json(200, list.dump());
}

Reply Reply::ollamaModels(const std::vector<std::string>& ids) {
    nlohmann::json data = nlohmann::json::array();
    for (const auto& id : ids)
        data.push_back({{"id", id}, {"object", "model"}, {"created", kCreated}, {"owned_by", "library"}});
    return json(200, nlohmann::json{{"object", "list"}, {"data", data}}.dump());
}

Reply Reply::events(const std::string& body, size_t bytes) {
    Reply reply;
    reply.contentType = "text/event-stream";
    reply.pieces = cut(body, bytes);
    return reply;
}

namespace {

// A llama-server stream of these tokens, ended for `finishReason` after `generated` tokens.
Reply llamaTokens(const std::vector<std::string>& pieces, const char* finishReason, size_t generated, size_t bytes) {
    // The stream opens with an event that has the role and null content, so a client must accept a
    // delta without text.
    std::string body = event(llamaChunk({{"role", "assistant"}, {"content", nullptr}}, nullptr));
    for (const auto& token : pieces) body += event(llamaChunk({{"content", token}}, nullptr));
    // Without usage asked for, llama-server counts the tokens in its timings only.
    nlohmann::json last = llamaChunk(nlohmann::json::object(), finishReason);
    // The time grows with the count: 4 generated tokens give 81 ms. The count may exceed the
    // tokens sent, because a token swallowed by a stop string was still generated.
    last["timings"] = {{"cache_n", 0},           {"prompt_n", 310},        {"prompt_ms", 120.5},
                       {"predicted_n", generated}, {"predicted_ms", 20.25 * double(generated)}};
    body += event(last);
    body += "data: [DONE]\n\n";
    return Reply::events(body, bytes);
}

}  // namespace

Reply Reply::llamaStream(const std::string& answer, size_t bytes) {
    auto pieces = tokens(answer);
    return llamaTokens(pieces, "stop", pieces.size(), bytes);
}

// Plays a model that would say `text`, ended by the request's own stop strings and max_tokens. For
// "abcdefgh" with the stop "ef", cut is 4: "abc" is sent whole, "def" is trimmed to "d", and the
// stream ends with "stop" after 2 generated tokens.
Reply Reply::llamaGeneration(const Request& request, const std::string& text, size_t bytes) {
    nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
    std::vector<std::string> stops;
    // Without a max_tokens in the request the limit is never reached.
    size_t most = SIZE_MAX;
    if (body.is_object()) {
        if (body.contains("stop") && body["stop"].is_array())
            for (const auto& stop : body["stop"])
                if (stop.is_string() && !stop.get_ref<const std::string&>().empty()) stops.push_back(stop.get<std::string>());
        if (body.contains("max_tokens") && body["max_tokens"].is_number_unsigned()) most = body["max_tokens"].get<size_t>();
    }
    // The text up to the first stop string, and how many tokens it took to see it.
    size_t cut = text.size();
    // find gives npos, the largest size_t, for a stop that does not occur, so min then leaves cut
    // as it was. With several stops the earliest in the text wins.
    for (const auto& stop : stops) cut = std::min(cut, text.find(stop));
    std::vector<std::string> sent;
    size_t generated = 0, written = 0;
    for (const auto& token : tokens(text)) {
        // Tested before the next token is taken, so "length" is reported only when text remains:
        // three tokens under a limit of 3 end with "stop", under a limit of 2 with "length".
        if (generated == most) return llamaTokens(sent, "length", generated, bytes);
        ++generated;
        if (written + token.size() > cut) {
            // When the stop string begins exactly at a token's edge, nothing of this token is
            // sent, but it is still counted.
            if (written < cut) sent.push_back(token.substr(0, cut - written));
            return llamaTokens(sent, "stop", generated, bytes);
        }
        written += token.size();
        sent.push_back(token);
    }
    return llamaTokens(sent, "stop", generated, bytes);
}

Reply Reply::ollamaStream(const std::string& answer, size_t bytes) {
    std::string body;
    for (const auto& token : tokens(answer)) body += event(ollamaChunk(token, nullptr));
    // The finish reason comes in an event of its own with empty content, after all the text.
    body += event(ollamaChunk("", "stop"));
    body += "data: [DONE]\n\n";
    return events(body, bytes);
}

Reply Reply::stalledStream() {
    // The piece size is far above the event's length, so the event goes out whole before the
    // stall.
    Reply reply = events(event(llamaChunk({{"role", "assistant"}, {"content", nullptr}}, nullptr)), 1 << 20);
    reply.stall = true;
    return reply;
}

// Listens only to be given a port, then closes it, so a connection to the address is refused for
// as long as nothing else takes that port.
std::string refusingAddress() {
    loopback::Listener listener = loopback::listenOnLoopback("fake chat server");
    ::close(listener.fd);
    return "http://127.0.0.1:" + std::to_string(listener.port);
}

std::string systemMessage(const Request& request) { return message(request, "system"); }
std::string userMessage(const Request& request) { return message(request, "user"); }

struct FakeChatServer::Impl {
    Responder responder;
    Limits limits;
    int port = 0;
    // limits.seconds runs from construction and covers the server's whole life, not one request.
    Clock::time_point started = Clock::now();
    std::atomic<bool> stopping{false};
    // Declared before the mutex and the condition variable, so it would be destroyed after them;
    // the destructor therefore joins the threads explicitly while both still exist.
    std::unique_ptr<loopback::ConnectionThreads> threads;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<Request> recorded;
    // One flag per entry of recorded, at the same index; the two grow together under the mutex.
    std::vector<bool> closedEarly;
    size_t busySlots = 0;

    bool expired() const {
        return stopping || Clock::now() - started > std::chrono::duration<double>(limits.seconds);
    }

    // Waits up to `seconds` for the client to close; true when it did (recorded for `index`).
    bool clientClosed(int fd, size_t index, double seconds) {
        auto until = Clock::now() + std::chrono::duration<double>(seconds);
        while (!expired() && Clock::now() < until) {
            // Polling in steps of 20 ms lets the loop notice a stop or the deadline while the
            // client stays silent.
            pollfd waiting{fd, POLLIN, 0};
            if (::poll(&waiting, 1, 20) <= 0) continue;
            char byte;
            if (::recv(fd, &byte, 1, MSG_DONTWAIT) > 0) continue;  // a client sends nothing more; ignore
            noteClosed(index);
            return true;
        }
        return false;
    }

    // Takes the mutex itself, so the caller must not hold it.
    void noteClosed(size_t index) {
        std::lock_guard lock(mutex);
        closedEarly[index] = true;
        changed.notify_all();
    }

    // A write that fails finds the client gone.
    bool send(int fd, size_t index, const std::string& bytes) {
        if (sendAll(fd, bytes)) return true;
        noteClosed(index);
        return false;
    }

    // Reads until the head and as many body bytes as Content-Length names have arrived; no such
    // header means an empty body. Gives nothing on an oversized request, a closed connection, 2
    // seconds of silence or an expired server.
    std::optional<Request> readRequest(int fd) {
        std::string data;
        char buffer[8192];
        size_t headEnd = std::string::npos;
        size_t length = 0;
        for (;;) {
            if (headEnd == std::string::npos) {
                headEnd = data.find("\r\n\r\n");
                if (headEnd != std::string::npos) {
                    std::string head = foundation::asciiLowercased(data.substr(0, headEnd));
                    // The search includes the line break before the name, so it matches only at
                    // the start of a header line. Those characters are 17 long, which is the
                    // offset to the value, and strtoul skips the space before the digits.
                    if (auto at = head.find("\r\ncontent-length:"); at != std::string::npos)
                        length = std::strtoul(head.c_str() + at + 17, nullptr, 10);
                    if (length > kLargestBody) return std::nullopt;
                    // Such a client holds its body back until it is told to go on. This branch
                    // runs once, when the head's end is first found, so the answer is not
                    // repeated.
                    if (head.find("\r\nexpect: 100-continue") != std::string::npos &&
                        !sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n"))
                        return std::nullopt;
                } else if (data.size() > kLargestHead) {
                    return std::nullopt;
                }
            }
            if (headEnd != std::string::npos && data.size() >= headEnd + 4 + length) break;
            pollfd waiting{fd, POLLIN, 0};
            if (::poll(&waiting, 1, 2000) <= 0 || expired()) return std::nullopt;
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return std::nullopt;
            data.append(buffer, static_cast<size_t>(n));
        }
        Request request;
        std::string line = data.substr(0, data.find("\r\n"));
        size_t space = line.find(' ');
        request.method = line.substr(0, space);
        // For "POST /slots HTTP/1.1" the first space is at 4, so the path is the 6 characters from
        // 5 up to the next space.
        request.path = line.substr(space + 1, line.find(' ', space + 1) - space - 1);
        request.body = data.substr(headEnd + 4, length);
        return request;
    }

    // llama-server's slot list, as the slots are now.
    Reply slotList(const Request& request) {
        std::lock_guard lock(mutex);
        if (request.path.find("fail_on_no_slot=1") != std::string::npos && busySlots >= limits.slots)
            return Reply::json(503, R"({"error":{"code":503,"message":"no slot available","type":"unavailable_error"}})");
        json slots = json::array();
        for (size_t slot = 0; slot < limits.slots; ++slot)
            slots.push_back({{"id", slot}, {"n_ctx", 4096}, {"is_processing", slot < busySlots}});
        return Reply::json(200, slots.dump());
    }

    // Waits for a free slot (false when the server stops first) and takes it.
    bool takeSlot() {
        std::unique_lock lock(mutex);
        while (busySlots >= limits.slots) {
            if (expired()) return false;
            // The destructor sets stopping without notifying, so the wait is kept short to see it.
            changed.wait_for(lock, std::chrono::milliseconds(20));
        }
        ++busySlots;
        changed.notify_all();
        return true;
    }

    // Call once for each takeSlot that returned true; the count is unsigned and must not go below
    // zero.
    void freeSlot() {
        std::lock_guard lock(mutex);
        --busySlots;
        changed.notify_all();
    }

    // Reads the prompt for `seconds`, noting a client that hangs up meanwhile; true when it did.
    bool readPrompt(int fd, size_t index, double seconds) {
        auto until = Clock::now() + std::chrono::duration<double>(seconds);
        bool gone = false;
        while (!expired() && Clock::now() < until) {
            // A client that has gone does not shorten the reading: the time is slept out, so its
            // slot stays busy until the prompt would have been read. Polling a closed socket again
            // would return at once and spin.
            if (gone) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            gone = clientClosed(fd, index, 0.02);
        }
        return gone;
    }

    void serve(int fd) {
        auto request = readRequest(fd);
        if (!request) return;
        size_t index;
        {
            // Recorded before any wait for a slot, so waitForRequests also sees requests that are
            // still queued.
            std::lock_guard lock(mutex);
            index = recorded.size();
            recorded.push_back(*request);
            closedEarly.push_back(false);
            changed.notify_all();
        }
        const bool slotted = limits.slots > 0 && request->path.rfind("/v1/chat/completions", 0) == 0;
        // Answered without taking a slot, so the list is available while all are busy. With no
        // slots configured the path goes to the responder like any other.
        if (limits.slots > 0 && request->path.rfind("/slots", 0) == 0) {
            write(fd, index, slotList(*request));
            return;
        }
        if (slotted && !takeSlot()) return;
        // Runs without the mutex held, so the responder may itself call requests().
        Reply reply = responder ? responder(*request) : Reply::json(404, R"({"error":"no responder"})");
        if (!(reply.reading > 0 && readPrompt(fd, index, reply.reading))) write(fd, index, reply);
        if (slotted) freeSlot();
    }

    void write(int fd, size_t index, const Reply& reply) {
        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n" +
                           "Content-Type: " + reply.contentType + "\r\n";
        for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
        head += "Transfer-Encoding: chunked\r\nConnection: close\r\nServer: fakechat\r\n\r\n";
        if (!send(fd, index, head)) return;
        for (size_t i = 0; i < reply.pieces.size(); ++i) {
            // The pause falls between pieces, not before the first, and doubles as the watch for a
            // client that hangs up midstream.
            if (i > 0 && reply.pause > 0 && clientClosed(fd, index, reply.pause)) return;
            const std::string& piece = reply.pieces[i];
            // A chunk of size zero would end the chunked body, so an empty piece is passed over.
            if (piece.empty()) continue;
            char size[20];
            // The chunk size is in hexadecimal: a piece of 26 bytes is announced as 1a.
            std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
            if (!send(fd, index, size + piece + "\r\n")) return;
        }
        if (reply.stall) {
            // No closing chunk is sent, so the client sees an unfinished body until it hangs up or
            // the server expires.
            clientClosed(fd, index, limits.seconds);
            return;
        }
        // Uses sendAll and not send, so a client that leaves once it has every piece is not noted
        // as closing early.
        sendAll(fd, "0\r\n\r\n");
        ::shutdown(fd, SHUT_WR);
    }
};

FakeChatServer::FakeChatServer(Responder responder, Limits limits) : impl_(std::make_unique<Impl>()) {
    impl_->responder = std::move(responder);
    impl_->limits = limits;
    const loopback::Listener listener = loopback::listenOnLoopback("fake chat server");
    impl_->port = listener.port;
    Impl* impl = impl_.get();
    // Created last, because the callbacks read the responder and limits set above. They hold the
    // plain Impl pointer, which stays valid until the destructor has joined the threads.
    impl_->threads = std::make_unique<loopback::ConnectionThreads>(
        listener, [impl](std::size_t accepted) { return !impl->expired() && accepted < impl->limits.connections; },
        [impl](int fd) { impl->serve(fd); }, true);
}

FakeChatServer::~FakeChatServer() {
    // Must come before the join, since it is what ends the waits in the connection threads early.
    impl_->stopping = true;
    impl_->threads->join();
}

std::string FakeChatServer::baseURL() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

std::vector<Request> FakeChatServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->recorded;
}

bool FakeChatServer::waitForRequests(size_t count, double seconds) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, std::chrono::duration<double>(seconds),
                                   [&] { return impl_->recorded.size() >= count; });
}

// The index is the request's place in requests(). One that has not arrived yet is waited for too,
// and false means the time ran out.
bool FakeChatServer::waitForClose(size_t index, double seconds) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, std::chrono::duration<double>(seconds), [&] {
        return index < impl_->closedEarly.size() && impl_->closedEarly[index];
    });
}

}  // namespace fakechat
