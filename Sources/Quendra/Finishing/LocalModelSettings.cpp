#include "Sources/Quendra/Finishing/LocalModelSettings.hpp"

#include "Platform/FoundationModels/ChatCompletions.hpp"
#include "Platform/FoundationModels/LocalModelAddress.hpp"
#include "Platform/FoundationModels/LocalServerModel.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Finishing/ServerWarmUp.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"

#include <algorithm>

namespace quendra {
namespace {

constexpr size_t kLongestModelName = 256;

network::URL defaultBase() { return *network::URL::parse(std::string(foundationmodels::kDefaultLocalModelAddress)); }

}  // namespace

std::optional<std::string> modelNameRefusal(std::string_view name) {
    if (name.size() > kLongestModelName) return "The model name is too long.";
    if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
        return "The model name may not hold control characters.";
    return std::nullopt;
}

LocalModelChoice LocalModelChoice::from(std::string_view address, std::string_view modelName) {
    LocalModelChoice choice{defaultBase(), std::string(modelName), {}};
    foundationmodels::LocalModelAddress checked = foundationmodels::checkLocalModelAddress(address);
    if (checked.base) {
        choice.base = *checked.base;
    } else {
        choice.ignored.push_back("language model: localModelURL " +
                                 foundationmodels::chat::excerpt(network::withoutUserInfo(std::string(address))) +
                                 " ignored: " + checked.refusal + " Using " +
                                 std::string(foundationmodels::kDefaultLocalModelAddress) + ".");
    }
    if (auto refusal = modelNameRefusal(modelName)) {
        choice.modelName.clear();
        choice.ignored.push_back("language model: localModelName ignored: " + *refusal +
                                 " Using the server's first model.");
    }
    return choice;
}

LocalModelChoice LocalModelChoice::of(const Settings& settings) {
    return from(settings.localModelURL.get(), settings.localModelName.get());
}

void useLocalModel(const LocalModelChoice& choice) {
    for (const auto& line : choice.ignored) appLog(line);
    foundationmodels::localServerModel().configure(choice.base, choice.modelName);
}

std::string modelUnavailableText(const foundationmodels::LanguageModel& model) {
    return "No language model is available: " + model.description() +
           ". Start a model server on this computer (llama-server with an instruction-tuned GGUF model, or "
           "Ollama) or set its address in Settings, General.";
}

LocalModelLink::LocalModelLink(Settings& settings) : settings_(settings) {
    foundationmodels::localServerModel().setStatusObserver(
        [](const foundationmodels::LocalServerModel::Status& status) { appLog("language model: " + status.description); });
    useLocalModel(LocalModelChoice::of(settings_));
    auto apply = [this](const std::string&) { useLocalModel(LocalModelChoice::of(settings_)); };
    address_ = settings_.localModelURL.subscribe(apply, foundation::Delivery::immediate);
    name_ = settings_.localModelName.subscribe(apply, foundation::Delivery::immediate);
    warmUp_ = std::make_unique<ServerWarmUp>(foundationmodels::localServerModel());
    warmUp_->setWanted(settings_.cleanup.get() != CleanupLevel::literal);
    cleanup_ = settings_.cleanup.subscribe(
        [this](const CleanupLevel& level) { warmUp_->setWanted(level != CleanupLevel::literal); },
        foundation::Delivery::immediate);
}

LocalModelLink::~LocalModelLink() {
    cleanup_.cancel();
    warmUp_.reset();
    foundationmodels::localServerModel().setStatusObserver({});
}

}  // namespace quendra
