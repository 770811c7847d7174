/*
 * Adapts a vocabulary boosting session to the WindowRescorer interface by forwarding each call and
 * copying the session's result into the interface's own Output type.
 */
#include "Velomir/ASR/Streaming/WindowRescorer.hpp"

#include "Velomir/ASR/Vocabulary/VocabularyBoostingSession.hpp"

namespace velomir {
namespace {

class SessionWindowRescorer final : public WindowRescorer {
public:
    explicit SessionWindowRescorer(VocabularyBoostingSession session) : session_(std::move(session)) {}

    std::optional<Output> apply(const std::string& text, const std::vector<TokenTiming>& timings,
                                std::span<const float> samples) const override {
        const auto rescored = session_.apply(text, timings, samples);
        if (!rescored) return std::nullopt;
        Output output{rescored->text, rescored->detectedTerms, {}};
        // Replacements with shouldReplace false are copied too, so a reader of the list has to
        // check the flag.
        for (const auto& replacement : rescored->replacements)
            output.replacements.push_back(
                {replacement.originalWord, replacement.replacementWord, replacement.shouldReplace});
        return output;
    }

private:
    VocabularyBoostingSession session_;
};

}  // namespace

// The session is moved into the rescorer, which owns it for as long as a shared pointer remains.
std::shared_ptr<const WindowRescorer> makeSessionRescorer(VocabularyBoostingSession session) {
    return std::make_shared<const SessionWindowRescorer>(std::move(session));
}

}  // namespace velomir
