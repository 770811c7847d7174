#include "Platform/FoundationModels/LocalServerModel.hpp"

#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/FoundationModels/LocalModelAddress.hpp"
#include "Platform/FoundationModels/LocalServerRequests.hpp"
#include "Platform/Network/HTTPSession.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace foundationmodels {

using Clock = std::chrono::steady_clock;

struct LocalServerModel::Shared {
    network::HTTPSession http;  // no proxy: the requests go to the loopback only

    mutable std::mutex lock;
    network::URL base;
    std::string modelName;
    long generation = 0;  // counts configurations, so an answer about an old address is dropped
    std::optional<Status> last;
    bool fresh = false;
    Clock::time_point askedAt;
    StatusObserver observer;

    std::mutex asking;  // one question to the server at a time; the others take its answer

    // A request this process gave up on (closing its connection) may still hold the server, which
    // goes on reading its prompt: until the server says it has a slot free, no new request is sent.
    std::atomic<bool> gaveUp{false};

    // True when a request may go to the server at `at` now: nothing was given up on, or the
    // server has a free slot again, or it cannot tell (it has no slot list).
    bool serverFree(const network::URL& at) {
        if (!gaveUp) return true;
        if (hasIdleSlot(http, at, kBusyProbeSeconds) == false) return false;
        gaveUp = false;
        return true;
    }

    // Sends one streamed request, noting a request given up on (cancelled while it ran). The note
    // is taken when the cancel comes, on the cancelling thread, not when the request's thread
    // unwinds: the caller may ask again before that thread has noticed.
    Response stream(const network::URL& at, const chat::Request& request, const foundation::CancellationToken& token) {
        struct GiveUpNote {
            const foundation::CancellationToken& token;
            uint64_t id;
            ~GiveUpNote() { token.removeOnCancel(id); }
        } note{token, token.onCancel([this] { gaveUp = true; })};
        return streamAnswer(http, at, request, token, kIdleSeconds);
    }

    // The instructions of the warm-ups under way, so that a second one of the same waits for none.
    std::mutex warmingLock;
    std::multiset<std::string> warming;

    // A warm-up's place among those under way while it lasts; `first` when no other of the same
    // instructions runs.
    struct Warming {
        Warming(Shared& shared, const std::string& instructions) : shared(shared) {
            std::lock_guard guard(shared.warmingLock);
            first = !shared.warming.contains(instructions);
            at = shared.warming.insert(instructions);
        }
        ~Warming() {
            std::lock_guard guard(shared.warmingLock);
            shared.warming.erase(at);
        }
        Warming(const Warming&) = delete;
        Warming& operator=(const Warming&) = delete;
        Shared& shared;
        std::multiset<std::string>::iterator at;
        bool first = false;
    };

    bool isFresh() const { return last && fresh && Clock::now() - askedAt < std::chrono::duration<double>(kFreshSeconds); }

    // A failed answer makes the next ask go to the server again.
    void forgetStatus() {
        std::lock_guard guard(lock);
        fresh = false;
    }
};

namespace {

LocalServerModel::Status statusOf(const ServerListing& listing, const network::URL& base, const std::string& wanted) {
    const std::string& address = base.absoluteString();
    switch (listing.outcome) {
    case ServerListing::Outcome::noAnswer:
        return {Availability::notEnabled, {}, listing.problem};
    case ServerListing::Outcome::notAModelServer:
        return {Availability::modelNotReady, {}, "the server at " + address + " " + listing.problem};
    case ServerListing::Outcome::models:
        break;
    }
    if (listing.models.empty()) return {Availability::modelNotReady, {}, "the model server at " + address + " lists no model"};
    if (wanted.empty()) return {Availability::available, listing.models.front(), listing.models.front() + " at " + address};
    if (std::find(listing.models.begin(), listing.models.end(), wanted) != listing.models.end())
        return {Availability::available, wanted, wanted + " at " + address};
    std::string listed;
    for (size_t i = 0; i < listing.models.size() && i < 5; ++i) listed += (i ? ", " : "") + listing.models[i];
    if (listing.models.size() > 5) listed += ", ...";
    return {Availability::modelNotReady, {},
            "the model server at " + address + " has no model named " + wanted + " (it has " + listed + ")"};
}

class LocalServerSession final : public LanguageModelSession {
public:
    LocalServerSession(std::shared_ptr<LocalServerModel::Shared> shared, network::URL base, std::string model,
                       std::string instructions)
        : shared_(std::move(shared)), base_(std::move(base)), model_(std::move(model)),
          instructions_(std::move(instructions)) {}

    ~LocalServerSession() override {
        warmUpToken_.cancel();
        if (warmUp_.joinable()) warmUp_.join();
    }

    // The server reads the instructions and the prompt's opening once and keeps them for the
    // answer that follows. Nothing is sent while a request given up on may still hold it, nor
    // while a warm-up of the same instructions still runs: the server would read them twice, in
    // two slots, ahead of the answer.
    void prewarm(const std::string& promptPrefix) override {
        if (warmUp_.joinable()) return;
        chat::Request request{model_, instructions_, promptPrefix, 0, 1, {}};
        warmUp_ = std::thread([shared = shared_, base = base_, request, token = warmUpToken_] {
            try {
                // A warm-up ended early (its session dropped) leaves the server no more to read than
                // the request that follows it: it is not one given up on.
                if (shared->serverFree(base)) {
                    LocalServerModel::Shared::Warming warming(*shared, request.instructions);
                    if (warming.first)
                        streamAnswer(shared->http, base, request, token, LocalServerModel::kIdleSeconds);
                }
            } catch (...) {
                // A warm-up that fails costs nothing: the answer makes its own request.
            }
        });
    }

    Response respond(const std::string& prompt, const GenerationOptions& options,
                     const foundation::CancellationToken& token) override {
        if (!shared_->serverFree(base_))
            throw LanguageModelError("The model server at " + base_.absoluteString() +
                                     " is still reading a request given up on.");
        try {
            return shared_->stream(base_,
                                   {model_, instructions_, prompt, options.temperature, options.maximumResponseTokens,
                                    options.stopSequences},
                                   token);
        } catch (const LanguageModelError&) {
            shared_->forgetStatus();
            throw;
        }
    }

private:
    std::shared_ptr<LocalServerModel::Shared> shared_;
    network::URL base_;
    std::string model_;
    std::string instructions_;
    foundation::CancellationToken warmUpToken_;
    std::thread warmUp_;
};

}  // namespace

LocalServerModel::LocalServerModel(network::URL base, std::string modelName) : shared_(std::make_shared<Shared>()) {
    shared_->base = std::move(base);
    shared_->modelName = std::move(modelName);
}

LocalServerModel::~LocalServerModel() = default;

void LocalServerModel::configure(network::URL base, std::string modelName) {
    std::lock_guard guard(shared_->lock);
    if (shared_->base == base && shared_->modelName == modelName) return;
    shared_->base = std::move(base);
    shared_->modelName = std::move(modelName);
    ++shared_->generation;
    shared_->fresh = false;
}

network::URL LocalServerModel::base() const {
    std::lock_guard guard(shared_->lock);
    return shared_->base;
}

std::string LocalServerModel::modelName() const {
    std::lock_guard guard(shared_->lock);
    return shared_->modelName;
}

LocalServerModel::Status LocalServerModel::status() const {
    {
        std::lock_guard guard(shared_->lock);
        if (shared_->isFresh()) return *shared_->last;
    }
    std::lock_guard asking(shared_->asking);
    network::URL base;
    std::string wanted;
    long generation = 0;
    {
        std::lock_guard guard(shared_->lock);
        if (shared_->isFresh()) return *shared_->last;  // asked while this call waited
        base = shared_->base;
        wanted = shared_->modelName;
        generation = shared_->generation;
    }
    Status found = statusOf(listModels(shared_->http, base, kProbeSeconds), base, wanted);
    StatusObserver observer;
    {
        std::lock_guard guard(shared_->lock);
        if (generation != shared_->generation) return found;
        if (!shared_->last || *shared_->last != found) observer = shared_->observer;
        shared_->last = found;
        shared_->fresh = true;
        shared_->askedAt = Clock::now();
    }
    if (observer) observer(found);
    return found;
}

std::string LocalServerModel::description() const {
    std::lock_guard guard(shared_->lock);
    if (shared_->last) return shared_->last->description;
    return "the model server at " + shared_->base.absoluteString() + " was not asked yet";
}

std::unique_ptr<LanguageModelSession> LocalServerModel::makeSession(const std::string& instructions) {
    Status now = status();
    if (now.availability != Availability::available) throw LanguageModelError("No language model: " + now.description + ".");
    return std::make_unique<LocalServerSession>(shared_, base(), now.model, instructions);
}

std::optional<bool> LocalServerModel::idle() const { return isIdle(shared_->http, base(), kBusyProbeSeconds); }

void LocalServerModel::setStatusObserver(StatusObserver observer) {
    std::lock_guard guard(shared_->lock);
    shared_->observer = std::move(observer);
}

LocalServerModel& localServerModel() {
    static LocalServerModel model(*network::URL::parse(std::string(kDefaultLocalModelAddress)));
    return model;
}

LanguageModel& systemLanguageModel() { return localServerModel(); }

}  // namespace foundationmodels
