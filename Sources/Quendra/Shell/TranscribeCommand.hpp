#pragma once
// "--transcribe <file> [--speakers] [--format ...] [--output <file or folder>] [--verbose]":
// one file to a transcript on standard output or in a file; progress and timings on standard
// error. Agents are taught to call it, so its messages and exit statuses are an interface.
#include "Sources/Quendra/Transcription/TranscriptFormat.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quendra {

struct Transcript;

struct TranscribeRequest {
    std::filesystem::path input;  // absolute
    TranscriptFormat format = TranscriptFormat::text;
    std::optional<std::filesystem::path> output;
    bool speakers = false;
    bool verbose = false;
};

// The request, or the failure message; checked in the order format, input, output.
std::variant<TranscribeRequest, std::string> parseTranscribeArguments(const std::vector<std::string>& arguments);

// "audio=..s total=..s (..x real time) words=.. speakers=..\n"
std::string transcriptionSummaryLine(const Transcript& transcript);

// Writes the text atomically; the failure message when it could not be saved.
std::optional<std::string> saveTranscript(const std::string& text, const std::filesystem::path& output);

// The mode's body; returns 0 on success and ends the process with status 1 on any failure.
int runTranscribeMode(const std::vector<std::string>& arguments);

}  // namespace quendra
