#include "Sources/Quendra/Shell/ParagraphBenchModes.hpp"

#include <unistd.h>

#include <cctype>

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/FoundationModels/LanguageModel.hpp"
#include "Sources/Quendra/Finishing/Cleaner.hpp"
#include "Sources/Quendra/Shell/CommandLineSupport.hpp"
#include "Sources/Quendra/Shell/ParagraphDemo.hpp"


namespace quendra::ParagraphBench {
namespace {

// True when the modes can measure: a test formatter stands in, or the model is there.
bool modelAvailable() {
    if (Cleaner::hasTestFormatter() ||
        foundationmodels::systemLanguageModel().availability() == foundationmodels::Availability::available)
        return true;
    foundation::writeAll(STDOUT_FILENO, "Apple's on-device model is not available on this Mac.\n");
    return false;
}

int measuringNotBuilt(const std::string& option) {
    foundation::writeAll(STDERR_FILENO, option + ": measuring with an on-device model is not built in this version.\n");
    return 1;
}

}  // namespace

std::optional<long> countArgument(const std::string& word) {
    size_t start = !word.empty() && (word[0] == '+' || word[0] == '-') ? 1 : 0;
    if (start == word.size() || word.size() - start > 9) return std::nullopt;
    for (size_t index = start; index < word.size(); ++index)
        if (!std::isdigit(static_cast<unsigned char>(word[index]))) return std::nullopt;
    long value = std::stol(word.substr(start));
    if (word[0] == '-' && value != 0) return std::nullopt;
    return value;
}

int runParagraphBenchMode(const std::vector<std::string>&) {
    if (!modelAvailable()) return 0;
    return measuringNotBuilt("--paragraph-bench");
}

int runCorrectionBenchMode(const std::vector<std::string>&) {
    if (!modelAvailable()) return 0;
    return measuringNotBuilt("--correction-bench");
}

int runParagraphDemoMode(const std::vector<std::string>& arguments) {
    double speed = 1.0;
    if (arguments.size() >= 3)
        if (auto read = doubleFromWholeText(arguments[2])) speed = *read;
    demo(speed, [](const std::string& text) { foundation::writeAll(STDOUT_FILENO, text); });
    return 0;
}

}  // namespace quendra::ParagraphBench
