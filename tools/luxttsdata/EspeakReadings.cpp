/*
 * Gets IPA readings from espeak-ng through its library, for running text, and through its
 * command-line program, for a batch of separate words. Both ways end in tidiedReading, so their
 * results can be compared and mapped alike. The library must be initialized and given its voice
 * before a text is read, which the constructor of RunningReader sees to.
 */
#include "tools/luxttsdata/EspeakReadings.hpp"

#include "Platform/Foundation/Process.hpp"

#include <espeak-ng/speak_lib.h>

#include <stdexcept>

namespace luxttsdata {

RunningReader::RunningReader() {
    // With espeakINITIALIZE_DONT_EXIT a failed load comes back as a negative value; without it the
    // library may end the process.
    if (espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT) < 0)
        throw std::runtime_error("espeak-ng cannot load its data (is espeak-ng-data installed?)");
    if (espeak_SetVoiceByName("en-us") != EE_OK) {
        // The destructor does not run for an object whose constructor throws, so the library is
        // shut down here.
        espeak_Terminate();
        throw std::runtime_error("espeak-ng has no en-us voice");
    }
}

RunningReader::~RunningReader() { espeak_Terminate(); }

std::string RunningReader::read(std::string_view text) const {
    // The library needs a null-terminated text, and position points into this copy until the loop
    // ends.
    const std::string terminated(text);
    const void* position = terminated.c_str();
    std::string phonemes;
    // One clause per call; the library moves `position` on and sets it to null at the end.
    while (position != nullptr) {
        const char* clause = espeak_TextToPhonemes(&position, espeakCHARS_UTF8, espeakPHONEMES_IPA);
        if (clause == nullptr) break;
        if (!phonemes.empty()) phonemes += ' ';
        phonemes += clause;
    }
    return tidiedReading(phonemes);
}

std::vector<std::string> clauseFinalReadings(const std::filesystem::path& program,
                                             const std::vector<std::string>& words) {
    // No words means no process is started.
    if (words.empty()) return {};
    foundation::ProcessOptions options;
    options.standardInput.emplace();
    // The full stop closes the clause, and the line feed keeps each word apart.
    for (const auto& word : words) options.standardInput->append(word).append(".\n");
    const auto result = foundation::runProcess({program.string(), "-q", "--ipa", "-v", "en-us"}, options);
    if (!result.succeeded())
        throw std::runtime_error(program.string() + " failed (status " + std::to_string(result.exitStatus) +
                                "): " + result.standardError);
    std::vector<std::string> readings;
    std::size_t start = 0;
    const auto& output = result.standardOutput;
    while (start < output.size()) {
        const auto end = output.find('\n', start);
        const auto line = std::string_view(output).substr(start, end == std::string::npos ? end : end - start);
        readings.push_back(tidiedReading(line));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // Readings belong to words by position alone, so one line more or less would give the words
    // after it the wrong sounds.
    if (readings.size() != words.size())
        throw std::runtime_error(program.string() + " gave " + std::to_string(readings.size()) + " lines for " +
                                std::to_string(words.size()) + " words");
    return readings;
}

// A blank is only remembered when seen and is written before the next kept character, so blanks at
// the start and end vanish: "  (fr)ʃˈɑːtoʊ(en)  ɪz \n" becomes "ʃˈɑːtoʊ ɪz".
std::string tidiedReading(std::string_view reading) {
    std::string tidied;
    bool blank = false;
    for (std::size_t i = 0; i < reading.size(); ++i) {
        const char c = reading[i];
        if (c == '(') {
            const auto close = reading.find(')', i);
            // An opening bracket that is never closed is kept as an ordinary character.
            if (close != std::string_view::npos) {
                i = close;
                continue;
            }
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            blank = !tidied.empty();
            continue;
        }
        if (blank) tidied += ' ';
        blank = false;
        tidied += c;
    }
    return tidied;
}

}  // namespace luxttsdata
