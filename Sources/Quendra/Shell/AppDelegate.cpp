#include "Sources/Quendra/Shell/AppDelegate.hpp"

#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Sources/Quendra/Bar/LivePreviewLanguageFilter.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Commands/SpokenCommand.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"

namespace quendra {
namespace {

template <class... Cases>
struct Overloaded : Cases... {
    using Cases::operator()...;
};
template <class... Cases>
Overloaded(Cases...) -> Overloaded<Cases...>;

}  // namespace

AppDelegate::AppDelegate(Settings& settings, foundation::Executor& mainQueue,
                         const foundation::LanguagePreferences& languages)
    : settings_(settings), mainQueue_(mainQueue), languages_(languages) {}

void AppDelegate::privacyListeningOff(std::string_view source) {
    bool wasOn = settings_.listenTest;
    settings_.listenTest.set(false);
    appLog("privacy: wake phrase listening off (" + std::string(source) + ")" + (wasOn ? "" : "; it was already off"));
}

void AppDelegate::handlePrivacyCommand(std::string candidate, std::set<VoiceCommand> enabledCommands,
                                       std::map<VoiceCommand, std::string> commandPhrases,
                                       std::function<void(std::optional<CommandDone>)> done) {
    mainQueue_.post([this, candidate = std::move(candidate), enabledCommands = std::move(enabledCommands),
                     commandPhrases = std::move(commandPhrases), done = std::move(done)] {
        auto command = SpokenCommand::parse(candidate, enabledCommands, commandPhrases,
                                            SpokenCommand::builtInPrivacyPhrases());
        if (!command || !std::holds_alternative<SpokenCommand::Privacy>(command->value)) {
            done(std::nullopt);
            return;
        }
        privacyListeningOff("voice command");
        done(CommandDone{"privacy", true, "privacy: listening off",
                         "listening is off. Turn it back on from the menu or ⌃⌥L.", false});
    });
}

bool AppDelegate::liveLineFits(std::string_view line) const {
    auto language = shouldShowLiveLine(line, languages_.preferredLanguages());
    if (!language) return true;
    appLog("live preview: kept the line shown, skipped a redo in " + *language);
    return false;
}

std::optional<std::string> AppDelegate::undoReason(const IdleSend::Outcome& outcome) {
    return std::visit(
        Overloaded{
            [](const IdleSend::Send&) -> std::optional<std::string> { return std::nullopt; },
            [](const IdleSend::NoDictation&) -> std::optional<std::string> { return "no dictation to delete yet"; },
            [](const IdleSend::OtherApp&) -> std::optional<std::string> {
                return "another app is in front, not the one the last dictation went into";
            },
            [](const IdleSend::AlreadySent&) -> std::optional<std::string> {
                return "the last dictation was already sent";
            },
            [](const IdleSend::TooOld& old) -> std::optional<std::string> {
                return "the last dictation ended " + std::to_string(old.seconds) + " s ago (more than 2 minutes)";
            },
        },
        outcome);
}

}  // namespace quendra
