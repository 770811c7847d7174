#pragma once
// The model server on this computer that the rewrite talks to, as the settings `localModelURL`
// and `localModelName` choose it. Dictated text never leaves the computer: an address that is
// not the loopback's is ignored (with its reason in the log) and llama-server's default,
// http://127.0.0.1:8080, serves instead; a model name that cannot be sent is ignored the same
// way (the server's first model serves). The link of the running application applies the choice
// at launch and after each change of either setting, writes each change of the server's status
// to the log ("language model: qwen2.5:3b at http://127.0.0.1:11434"), and while the cleanup
// level may ask the model, warms the server for it (ServerWarmUp.hpp).
#include "Platform/Foundation/Observers.hpp"
#include "Platform/Network/URL.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace foundationmodels {
class LanguageModel;
}

namespace quendra {

class ServerWarmUp;
class Settings;

struct LocalModelChoice {
    network::URL base;
    std::string modelName;  // empty: the server's first model
    std::vector<std::string> ignored;  // one log line for each setting not taken

    static LocalModelChoice from(std::string_view address, std::string_view modelName);
    static LocalModelChoice of(const Settings& settings);
};

// Why a model name cannot be sent (over 256 bytes, control characters), or nothing.
std::optional<std::string> modelNameRefusal(std::string_view name);

// Points the system's language model at the choice; the ignored settings go to the log.
void useLocalModel(const LocalModelChoice& choice);

// What a command-line mode prints when the model is not available: why, and how to start one.
std::string modelUnavailableText(const foundationmodels::LanguageModel& model);

// The running application's choice, kept in force; main loop.
class LocalModelLink {
public:
    explicit LocalModelLink(Settings& settings);
    ~LocalModelLink();
    LocalModelLink(const LocalModelLink&) = delete;
    LocalModelLink& operator=(const LocalModelLink&) = delete;

private:
    Settings& settings_;
    foundation::Subscription address_, name_, cleanup_;
    std::unique_ptr<ServerWarmUp> warmUp_;
};

}  // namespace quendra
