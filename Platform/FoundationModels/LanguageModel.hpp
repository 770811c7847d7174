#pragma once
// The on-device language model used for the cleanup rewrite: whether one is available, a
// session with instructions, prewarming, and a blocking respond that honours cancellation. On
// Linux the system's model is a model server on this computer that speaks the OpenAI-compatible
// chat API (LocalServerModel.hpp). ScriptedLanguageModel stands in for tests.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace foundation {
class CancellationToken;
}

namespace foundationmodels {

enum class Availability { available, deviceNotEligible, notEnabled, modelNotReady };

struct GenerationOptions {
    double temperature = 0;
    std::optional<int> maximumResponseTokens;  // none: the model's own bound
    std::vector<std::string> stopSequences;    // the answer ends before the first of these
};

// A model's answer and how it ended.
struct Response {
    std::string content;
    bool reachedMaximumTokens = false;  // cut at the options' bound: not the whole answer
    std::optional<int> tokenCount;      // the answer's tokens, when the model counts them
    bool operator==(const Response&) const = default;

    static Response of(std::string content) {  // a whole answer, its tokens not counted
        Response response;
        response.content = std::move(content);
        return response;
    }
};

class LanguageModelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class LanguageModelSession {
public:
    virtual ~LanguageModelSession() = default;
    // Gets the model ready for the session's instructions and a prompt that opens with
    // `promptPrefix` (may be empty); returns at once.
    virtual void prewarm(const std::string& promptPrefix) = 0;
    // Blocks until the answer is there; throws LanguageModelError, or foundation's
    // CancellationError when the token is cancelled first.
    virtual Response respond(const std::string& prompt, const GenerationOptions& options,
                             const foundation::CancellationToken& token) = 0;
};

class LanguageModel {
public:
    virtual ~LanguageModel() = default;
    virtual Availability availability() const = 0;
    virtual std::unique_ptr<LanguageModelSession> makeSession(const std::string& instructions) = 0;
    // Which model answers, or why none does, in a few words for logs and reports (as of the
    // latest availability).
    virtual std::string description() const = 0;
};

// The model of this computer: the local model server (LocalServerModel.hpp's
// localServerModel()), at llama-server's default address until it is configured.
LanguageModel& systemLanguageModel();

// Answers with `formatter(instructions, prompt)`. The slow variant holds each answer until
// release() or cancellation (so time limits are tested without waiting); the failing one throws.
class ScriptedLanguageModel final : public LanguageModel {
public:
    enum class Behaviour { answers, slow, fails };
    using Formatter = std::function<std::string(const std::string& instructions, const std::string& prompt)>;

    explicit ScriptedLanguageModel(Formatter formatter, Behaviour behaviour = Behaviour::answers,
                                   Availability availability = Availability::available);
    Availability availability() const override { return availability_; }
    std::unique_ptr<LanguageModelSession> makeSession(const std::string& instructions) override;
    std::string description() const override {
        return availability_ == Availability::available ? "a scripted model" : "the scripted model is unavailable";
    }

    void release();  // lets the slow answers through
    std::vector<std::string> prompts() const;
    int prewarmCount() const;

    struct Shared {
        Formatter formatter;
        Behaviour behaviour;
        mutable std::mutex mutex;
        std::condition_variable released;
        bool isReleased = false;
        std::vector<std::string> prompts;
        int prewarms = 0;
    };

private:
    Availability availability_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace foundationmodels
