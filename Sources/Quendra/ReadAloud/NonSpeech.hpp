#pragma once
// What nobody says aloud, for the optimized reading style: chat header lines above a message,
// commit hashes with their labels, task ids, ISO date-times, long numbers and ids, @handles, the
// reply arrow. Pure; the expressions are compiled once and shared by every thread.
#include <string>
#include <string_view>

namespace quendra::NonSpeech {

// The eight non-speech patterns, each replaced by nothing, in order.
std::string removePatterns(std::string_view text);
// Header lines ("Ana Silva-Reis 04:29:11 JST ↳ replying to @sam") in front of a message, when they
// carry a reply mark, or a stamp with a message number or a hyphenated name; a sentence that merely
// holds a time is never one.
std::string removeHeaders(std::string_view text);
// Labels left without their values at the very end ("hash: hash:"), then commas and spaces that
// stood around removed values.
std::string dropDanglingLabels(std::string_view text);

}  // namespace quendra::NonSpeech
