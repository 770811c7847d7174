#pragma once
// The language model of this computer on Linux: a model server on the loopback that speaks the
// OpenAI-compatible chat API (llama.cpp's llama-server, Ollama, LM Studio, vLLM). Availability
// comes from its model list: no answer or a refused connection is notEnabled, a server that
// lists no model (or not the one named) is modelNotReady, a listed model is available. The
// answer is reused for a few seconds, so the several asks around one dictation cost one short
// request. A session sends its instructions as the system message and the prompt as the user
// message, streamed, so a cancelled answer is dropped at once and its connection closed;
// prewarm() sends the instructions and the prompt's opening for one token in the background, so
// the server's prompt cache holds them (unless a warm-up of the same instructions still runs). A server may go on reading a prompt whose client is
// gone: after a request was given up on, nothing more is sent (the answer fails at once, a
// warm-up is skipped) until the server says it has a slot free (llama-server's slot list).
// The address is checked by the caller (LocalModelAddress.hpp).
//
// Safe to use from any thread; status observers are called without a lock held.
#include "Platform/FoundationModels/LanguageModel.hpp"
#include "Platform/Network/URL.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace foundationmodels {

class LocalServerModel final : public LanguageModel {
public:
    struct Status {
        Availability availability = Availability::notEnabled;
        std::string model;        // the model the requests name, when available
        std::string description;  // "qwen2.5:3b at http://127.0.0.1:11434", or why there is none
        bool operator==(const Status&) const = default;
    };
    using StatusObserver = std::function<void(const Status&)>;

    // How long an availability answer is reused; how long asking for it may take; how long an
    // answer may go without a byte before it fails.
    static constexpr double kFreshSeconds = 5;
    static constexpr double kProbeSeconds = 1;
    static constexpr double kIdleSeconds = 120;
    // How long asking for a free slot may take; a server that has not answered by then is busy.
    static constexpr double kBusyProbeSeconds = 0.5;

    // `modelName` empty: the first model the server lists.
    explicit LocalServerModel(network::URL base, std::string modelName = {});
    ~LocalServerModel() override;
    LocalServerModel(const LocalServerModel&) = delete;
    LocalServerModel& operator=(const LocalServerModel&) = delete;

    // A new address or model name; the next ask finds the status anew.
    void configure(network::URL base, std::string modelName);
    network::URL base() const;
    std::string modelName() const;

    // The status, asked of the server when the last answer is older than kFreshSeconds (blocks
    // for at most about kProbeSeconds then).
    Status status() const;
    Availability availability() const override { return status().availability; }
    // The last status's description, without asking again ("not asked yet" before the first).
    std::string description() const override;
    // Throws LanguageModelError with the status's description when no model is available.
    std::unique_ptr<LanguageModelSession> makeSession(const std::string& instructions) override;

    // Whether the server works on no request now (llama-server's slot list), asked within
    // kBusyProbeSeconds; nothing when it cannot tell. Blocks for at most about that long.
    std::optional<bool> idle() const;

    // Called with every status that differs from the one before (the first included).
    void setStatusObserver(StatusObserver observer);

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

// The process's model: systemLanguageModel() is this one. At llama-server's default address,
// http://127.0.0.1:8080, with the server's first model, until configured.
LocalServerModel& localServerModel();

}  // namespace foundationmodels
