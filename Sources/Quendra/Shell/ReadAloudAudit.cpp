/*
 * Reads a JSON file of texts and prints one compact JSON object per text to standard output.
 * runReadAloudAuditMode does the reading, printing and error reporting, while readAloudAuditLines
 * turns decoded texts into lines and takes the time zone and the current time as parameters, so
 * its output can be pinned.
 */
#include "Sources/Quendra/Shell/ReadAloudAudit.hpp"

#include <chrono>
#include <iostream>
#include <unistd.h>

#include "Platform/Foundation/Calendar/TimeZone.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Platform/Foundation/JSONWriter.hpp"
#include "Sources/Quendra/ReadAloud/SpeechPreparation.hpp"

namespace quendra {

std::vector<std::string> readAloudAuditLines(const Texts& texts, const foundation::TimeZone& timeZone,
                                             foundation::Date now) {
    std::vector<std::string> lines;
    for (size_t index = 0; index < texts.texts.size(); ++index) {
        const std::string& raw = texts.texts[index].raw;
        foundation::JSONWriter writer(foundation::JSONWriter::Layout::compact, foundation::Slashes::plain);
        writer.beginObject();
        writer.key("i").value(int64_t(index));
        // The two calls differ in their second argument alone, so a difference between "off" and
        // "on" comes from that switch.
        writer.key("off").value(ReadAloud::prepareForSpeech(raw, false, false, timeZone, now));
        writer.key("on").value(ReadAloud::prepareForSpeech(raw, true, false, timeZone, now));
        writer.endObject();
        lines.push_back(writer.finish());
    }
    return lines;
}

int runReadAloudAuditMode(const std::vector<std::string>& arguments) {
    Texts texts;
    try {
        // A file of texts to read aloud: 16 MiB is thousands of pages.
        constexpr std::uintmax_t maximumFileBytes = std::uintmax_t{16} << 20;
        // The path is at index 2, so arguments must hold at least three entries. Reading and
        // decoding share the try block: an unreadable file and malformed JSON both end in the
        // message below and status 1.
        texts = Texts::decode(foundation::readFileText(arguments[2], maximumFileBytes));
    } catch (const std::exception& error) {
        foundation::writeAll(STDERR_FILENO, "--read-aloud-audit needs a JSON file of the form "
                                            "{\"texts\":[{\"raw\":\"...\"}]} (" +
                                                unicode::replacingControlCharacters(error.what()) + ")\n");
        return 1;
    }
    // The zone and the time are taken once, before the loop, so the whole corpus is prepared for
    // the same moment.
    for (const auto& line : readAloudAuditLines(texts, foundation::TimeZone::current(), std::chrono::system_clock::now()))
        std::cout << line << '\n';
    std::cout.flush();
    return 0;
}

}  // namespace quendra
