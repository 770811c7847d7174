/*
 * Implements a language model that answers from a given formatter, fails, or waits until it is
 * released or cancelled. The model and its sessions hold one Shared state, in which the sessions
 * record prompts and prewarms and through which release() wakes the waiting ones; its mutex guards
 * what changes after construction.
 */
#include "Platform/FoundationModels/LanguageModel.hpp"

#include "Platform/Foundation/Cancellation.hpp"

namespace foundationmodels {
namespace {

// Owns a share of the state, so a session can outlive the model that made it.
class ScriptedSession final : public LanguageModelSession {
public:
    ScriptedSession(std::shared_ptr<ScriptedLanguageModel::Shared> shared, std::string instructions)
        : shared_(std::move(shared)), instructions_(std::move(instructions)) {}

    void prewarm(const std::string&) override {
        std::lock_guard lock(shared_->mutex);
        ++shared_->prewarms;
    }

    Response respond(const std::string& prompt, const GenerationOptions&,
                     const foundation::CancellationToken& token) override {
        {
            std::lock_guard lock(shared_->mutex);
            // Recorded before the cancellation check, so prompts() also lists calls that were
            // cancelled or failed.
            shared_->prompts.push_back(prompt);
        }
        token.throwIfCancelled();
        switch (shared_->behaviour) {
            case ScriptedLanguageModel::Behaviour::fails:
                throw LanguageModelError("The scripted model failed to answer.");
            case ScriptedLanguageModel::Behaviour::slow: {
                auto shared = shared_;
                // Taking the mutex keeps the notification from falling between the waiter's check
                // and its sleep, where it would be lost.
                auto wake = token.onCancel([shared] {
                    std::lock_guard lock(shared->mutex);
                    shared->released.notify_all();
                });
                std::unique_lock lock(shared_->mutex);
                shared_->released.wait(lock, [&] { return shared_->isReleased || token.isCancelled(); });
                // The callback takes this same mutex, so it is let go before the callback is
                // removed.
                lock.unlock();
                token.removeOnCancel(wake);
                token.throwIfCancelled();
                break;
            }
            case ScriptedLanguageModel::Behaviour::answers:
                break;
        }
        return Response::of(shared_->formatter(instructions_, prompt));
    }

private:
    std::shared_ptr<ScriptedLanguageModel::Shared> shared_;
    std::string instructions_;
};

}  // namespace

ScriptedLanguageModel::ScriptedLanguageModel(Formatter formatter, Behaviour behaviour, Availability availability)
    : availability_(availability), shared_(std::make_shared<Shared>()) {
    // Set before a session exists; respond() reads both without the lock.
    shared_->formatter = std::move(formatter);
    shared_->behaviour = behaviour;
}

std::unique_ptr<LanguageModelSession> ScriptedLanguageModel::makeSession(const std::string& instructions) {
    if (availability_ != Availability::available) throw LanguageModelError("The scripted model is unavailable.");
    return std::make_unique<ScriptedSession>(shared_, instructions);
}

void ScriptedLanguageModel::release() {
    std::lock_guard lock(shared_->mutex);
    // Stays set, so later slow calls do not wait.
    shared_->isReleased = true;
    shared_->released.notify_all();
}

std::vector<std::string> ScriptedLanguageModel::prompts() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->prompts;
}

int ScriptedLanguageModel::prewarmCount() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->prewarms;
}

}  // namespace foundationmodels
